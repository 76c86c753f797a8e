/*
 * Checks Form1's tables as plain data, with no window opened: the conversion to pixels, the focus
 * order, and where the controls and the closing notice lie. Each test reads the constant tables
 * afresh, so their order does not matter.
 */
#include "form1_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace brenvale {
namespace {

TEST(Form1LayoutTest, TwipsBecomePixelsAtTheWindowsDpi) {
  EXPECT_EQ(TwipsToPixels(10815, 96), 721);
  EXPECT_EQ(TwipsToPixels(5700, 96), 380);
  EXPECT_EQ(TwipsToPixels(375, 96), 25);
  EXPECT_EQ(TwipsToPixels(255, 96), 17);
  // Exactly 1081.5 pixels: the half added before the division, 720 of 1440, takes it up to 1082.
  EXPECT_EQ(TwipsToPixels(10815, 144), 1082);
  EXPECT_EQ(TwipsToPixels(2655, 192), 354);
}

TEST(Form1LayoutTest, FocusWalksTheButtonsTheOptionAndThenTheTextBox) {
  std::vector<const ControlLayout*> focusable;
  for (const ControlLayout& control : Form1Description().controls) {
    if (TakesFocus(control)) {
      focusable.push_back(&control);
    }
  }
  // The table is not in focus order: Text1 stands second in it but has tabIndex 7, after the
  // buttons and the option with 0 to 3.
  std::sort(focusable.begin(), focusable.end(),
            [](auto* a, auto* b) { return a->tabIndex < b->tabIndex; });
  std::vector<std::string_view> names;
  names.reserve(focusable.size());
  for (const ControlLayout* control : focusable) {
    names.push_back(control->name);
  }
  EXPECT_EQ(names, (std::vector<std::string_view>{"Command1", "Option1", "Command2", "Command3",
                                                  "Text1"}));
}

TEST(Form1LayoutTest, EveryControlLiesInsideTheClientArea) {
  const FormDescription& form = Form1Description();
  for (const auto& controls : {form.controls, ClosingNotice()}) {
    for (const ControlLayout& c : controls) {
      EXPECT_LE(c.left + c.width, form.clientWidth) << c.name;
      EXPECT_LE(c.top + c.height, form.clientHeight) << c.name;
    }
  }
  EXPECT_EQ(Form1Control("Text1").maxLength, 0);  // no limit of its own: a paste stays whole
}

// The closing notice lies where the form has nothing, so that it covers
// none of the controls that stay, greyed, beside it.
TEST(Form1LayoutTest, TheClosingNoticeCoversNoControlOfTheForm) {
  // Strict comparisons, so controls that only touch do not overlap. Command3 and Command4 share
  // their left edge and width, and only the height parts them: Command3 ends at 3240 + 975 = 4215,
  // above Command4's top at 4680.
  const auto overlap = [](const ControlLayout& a, const ControlLayout& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
  };
  for (const ControlLayout& notice : ClosingNotice()) {
    for (const ControlLayout& control : Form1Description().controls) {
      EXPECT_FALSE(overlap(notice, control)) << notice.name << " over " << control.name;
    }
  }
  EXPECT_EQ(Form1Control("Command4").caption, u"Interrompi");
}

}  // namespace
}  // namespace brenvale
