// The helper's boxes as the system shows them: in three parts, and closed
// by Enter and by Esc, a question answered No by both.
#include "setup_prompts.h"

#include <gtest/gtest.h>

#include "message_box_watcher.h"
#include "system_message.h"

namespace brenvale::com4_setup {
namespace {

const PortReport kReport{"COM4 non è stata assegnata alla scheda: la scheda non è più collegata.",
                         "Collegala e avvia di nuovo Brenvale.",
                         "Dispositivo: USB\\VID_2341&PID_0043\\BRENVALE"};

TEST(SetupPromptsTest, EachBoxShowsItsThreePartsAndEnterAndEscCloseIt) {
  MessageBoxPrompts prompts;
  for (const WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_ESCAPE}}) {
    SCOPED_TRACE(key);
    for (const bool done : {true, false}) {
      const auto shown = testing::AnswerMessageBoxes(
          nullptr, [&] { done ? prompts.Done(kReport) : prompts.Refused(kReport); }, key);
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].title, L"Brenvale");
      EXPECT_EQ(shown[0].instruction, WideFromUtf8(kReport.problem));
      EXPECT_EQ(shown[0].content, WideFromUtf8(kReport.action));
      EXPECT_EQ(shown[0].expanded, WideFromUtf8(kReport.details));
      EXPECT_EQ(shown[0].buttons, (std::vector<std::wstring>{L"Mostra i dettagli", L"Chiudi"}));
    }
    bool answer = true;
    const auto asked = testing::AnswerMessageBoxes(
        nullptr, [&] { answer = prompts.Ask(kReport); }, key);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].buttons, (std::vector<std::wstring>{L"Mostra i dettagli", L"Sì", L"No"}));
    EXPECT_FALSE(answer);
  }
}

}  // namespace
}  // namespace brenvale::com4_setup
