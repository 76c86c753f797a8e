#include "form1_window.h"

#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <vector>

#include "graphical_button.h"

namespace brenvale {
namespace {

// Qt scales logical pixels to the screen, so the layout is held at 96 DPI.
constexpr int kLogicalDpi = 96;

int Px(int twips) { return TwipsToPixels(twips, kLogicalDpi); }

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QColor ToQColor(Rgb rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

// The form's family where it is installed, else the nearest in width, found
// once: a font that names missing families makes Qt search fontconfig's
// fallbacks for each of them, for every size. Where none is there, the
// form's name, and fontconfig's stand-in, of other widths, draws.
struct FormFace {
  QString family;
  bool standIn = false;
};

FormFace FindFormFace(const FormDescription& form) {
  const QStringList candidates{ToQString(form.fontFamily), QStringLiteral("Microsoft Sans Serif"),
                               QStringLiteral("Liberation Sans"), QStringLiteral("Arial")};
  // The installed families as they are, without asking fontconfig to
  // resolve aliases, which hasFamily() does.
  const QStringList installed = QFontDatabase::families();
  for (const QString& family : candidates) {
    if (installed.contains(family, Qt::CaseInsensitive)) {
      return {family, false};
    }
  }
  return {candidates.front(), true};
}

QFont FormFont(const FormDescription& form, const QString& family, double points) {
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  font.setBold(form.boldFont);
  font.setPointSizeF(points);
  return font;
}

void Paint(QWidget* widget, Rgb rgb) {
  QPalette palette = widget->palette();
  palette.setColor(widget->backgroundRole(), ToQColor(rgb));
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// Whether the control's text shows whole in its box as it is drawn, across
// and down: a label on one line, a button's caption wrapped word by word
// within its face, an option's text beside its mark. The line edit scrolls
// what is typed.
struct TextFit {
  bool across = true;
  bool down = true;
};

TextFit FitOf(const QWidget* control) {
  const QFontMetrics metrics = control->fontMetrics();
  if (const auto* label = qobject_cast<const QLabel*>(control)) {
    const QRect box = label->contentsRect();
    return {metrics.horizontalAdvance(label->text()) <= box.width(),
            metrics.height() <= box.height()};
  }
  if (qobject_cast<const QRadioButton*>(control) != nullptr) {
    const QSize needed = control->sizeHint();
    return {needed.width() <= control->width(), needed.height() <= control->height()};
  }
  if (const auto* button = qobject_cast<const QPushButton*>(control)) {
    const QRect face = GraphicalButton::CaptionRect(button->rect());
    const QRect text =
        metrics.boundingRect(face, Qt::AlignCenter | Qt::TextWordWrap, button->text());
    return {text.left() >= face.left() && text.right() <= face.right(),
            text.top() >= face.top() && text.bottom() <= face.bottom()};
  }
  return {};
}

// A stand-in face of other measures than the form's would cut texts at the
// form's sizes. A line taller than its box takes a smaller size of the face;
// a text wider than its box is drawn narrower, as little as it must.
void FitText(QWidget* control) {
  QFont font = control->font();
  const double smallest = font.pointSizeF() / 2;
  int stretch = 100;
  for (TextFit fit = FitOf(control); !fit.across || !fit.down; fit = FitOf(control)) {
    if (!fit.down && font.pointSizeF() > smallest) {
      font.setPointSizeF(font.pointSizeF() - 0.25);
    } else if (!fit.across && stretch > 50) {
      stretch -= 2;
      font.setStretch(stretch);
    } else {
      return;  // as near as the face comes
    }
    control->setFont(font);
  }
}

// Screen readers take a plain top-level widget for a pane; Form1 is the
// program's window, and says so.
QAccessibleInterface* Form1Accessible(const QString&, QObject* object) {
  auto* window = dynamic_cast<Form1Window*>(object);
  return window != nullptr ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

}  // namespace

Form1Window::Form1Window(std::unique_ptr<SerialBackend> serialPorts)
    : mscomm1_(std::move(serialPorts)),
      handlers_(*this, mscomm1_, messages_, [this] { close(); }),
      closing_(mscomm1_, ClosingView()) {
  static const bool accessible = (QAccessible::installFactory(Form1Accessible), true);
  (void)accessible;
  const FormDescription& form = Form1Description();
  setObjectName(QString::fromUtf8(form.name.data(), static_cast<qsizetype>(form.name.size())));
  setWindowTitle(ToQString(form.caption));
  Paint(this, form.background);
  setFixedSize(Px(form.clientWidth), Px(form.clientHeight));
  // The controls take the window's font unless theirs is of another size.
  const FormFace face = FindFormFace(form);
  const QFont common = FormFont(form, face.family, Form1Control("Command1").fontPoints);
  setFont(common);
  AddControls(form.controls, face.family, face.standIn, common.pointSizeF());
  AddControls(ClosingNotice(), face.family, face.standIn, common.pointSizeF());
  for (const ControlLayout& layout : ClosingNotice()) {
    Control(layout.name)->hide();
  }
  // A label that names a control is its buddy, whose text screen readers
  // give as the control's name.
  for (const ControlLayout& layout : form.controls) {
    if (!layout.names.empty()) {
      static_cast<QLabel*>(Control(layout.name))->setBuddy(Control(layout.names));
    }
  }
  // The button that gives up the last values is read with the line that
  // tells of them.
  Control("Command4")->setAccessibleDescription(static_cast<QLabel*>(Control("Label4"))->text());
  closingLook_ = new QTimer(this);
  closingLook_->setSingleShot(true);
  connect(closingLook_, &QTimer::timeout, this, [this] { closing_.Look(); });
  WireEvents();
  SetTabOrder();
}

void Form1Window::AddControls(std::span<const ControlLayout> layouts, const QString& family,
                              bool standIn, double commonPoints) {
  const FormDescription& form = Form1Description();
  for (const ControlLayout& layout : layouts) {
    if (QWidget* control = MakeControl(layout)) {
      control->setObjectName(
          QString::fromUtf8(layout.name.data(), static_cast<qsizetype>(layout.name.size())));
      control->setGeometry(Px(layout.left), Px(layout.top), Px(layout.width), Px(layout.height));
      if (layout.fontPoints != commonPoints) {
        control->setFont(FormFont(form, family, layout.fontPoints));
      }
      if (standIn) {
        FitText(control);
      }
      controls_[layout.name] = control;
    }
  }
}

Form1Window::~Form1Window() = default;

QWidget* Form1Window::MakeControl(const ControlLayout& layout) {
  const QString caption = ToQString(layout.caption);
  switch (layout.kind) {
    case ControlKind::kLabel: {
      auto* label = new QLabel(caption, this);
      label->setTextFormat(Qt::PlainText);
      if (layout.background) {
        Paint(label, *layout.background);
      }
      return label;
    }
    case ControlKind::kTextBox: {
      text1_ = new QLineEdit(caption, this);
      text1_->setAlignment(layout.rightAligned ? Qt::AlignRight | Qt::AlignVCenter
                                               : Qt::AlignLeft | Qt::AlignVCenter);
      // Without a limit of its own, the box keeps the whole of any paste
      // (Qt's own limit would cut it to another number).
      text1_->setMaxLength(layout.maxLength > 0 ? layout.maxLength
                                                : std::numeric_limits<int>::max());
      return text1_;
    }
    case ControlKind::kCommandButton: {
      // Graphical: painted in its colour; without one, a plain button.
      if (layout.graphical && layout.background) {
        return new GraphicalButton(caption, ToQColor(*layout.background), this);
      }
      // Enter presses it, as it does the graphical ones.
      auto* button = new QPushButton(caption, this);
      button->setAutoDefault(true);
      return button;
    }
    case ControlKind::kOptionButton: {
      auto* option = new QRadioButton(caption, this);
      // In an exclusive group a click cannot clear the window's only option.
      auto* group = new QButtonGroup(this);
      group->addButton(option);
      option->setChecked(layout.selected);
      if (layout.background) {
        Paint(option, *layout.background);
      }
      return option;
    }
    case ControlKind::kSerialComponent:
      return nullptr;
  }
  return nullptr;
}

void Form1Window::WireEvents() {
  const auto wire = [this](std::string_view name, void (Form1Handlers::*handler)()) {
    connect(static_cast<QPushButton*>(Control(name)), &QPushButton::clicked, this,
            [this, handler] { RunCommand(handler); });
  };
  wire("Command1", &Form1Handlers::Command1_Click);
  wire("Command2", &Form1Handlers::Command2_Click);
  wire("Command3", &Form1Handlers::Command3_Click);
  connect(static_cast<QPushButton*>(Control("Command4")), &QPushButton::clicked, this,
          [this] { closing_.GiveUp(); });
}

// Once the window is closing, the commands run no more.
void Form1Window::RunCommand(void (Form1Handlers::*handler)()) {
  if (!closing_.Active()) {
    RunHandler(mscomm1_, [this, handler] { (handlers_.*handler)(); });
  }
}

Form1Closing::View Form1Window::ClosingView() {
  Form1Closing::View view;
  view.showNotice = [this] { ShowClosingNotice(); };
  view.lookAgain = [this] { closingLook_->start(kClosingLook); };
  view.closeWindow = [this] { CloseForGood(); };
  return view;
}

// The port is closed: the window goes.
void Form1Window::CloseForGood() {
  portClosed_ = true;
  close();
}

// The form's controls greyed, the notice shown, and the focus on its button.
void Form1Window::ShowClosingNotice() {
  for (const ControlLayout& layout : Form1Description().controls) {
    if (TakesFocus(layout)) {
      Control(layout.name)->setEnabled(false);
    }
  }
  for (const ControlLayout& layout : ClosingNotice()) {
    Control(layout.name)->show();
  }
  Control("Command4")->setFocus();
}

// From the first close on, the closing looks drive the line, up to the port's close.
void Form1Window::closeEvent(QCloseEvent* event) {
  if (outputReady_ != nullptr) {
    outputReady_->setEnabled(false);
    holdOver_->stop();
  }
  if (!portClosed_ && !closing_.Start()) {
    event->ignore();
    return;
  }
  portClosed_ = true;
  QWidget::closeEvent(event);
}

void Form1Window::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && closing_.NoticeShown()) {
    closing_.GiveUp();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The focus walks the controls by their tab places; labels take no focus.
// The notice's button comes last: hidden, or alone where the others are
// greyed, it takes no place among them.
void Form1Window::SetTabOrder() {
  std::vector<const ControlLayout*> order;
  for (const ControlLayout& layout : Form1Description().controls) {
    if (TakesFocus(layout)) {
      order.push_back(&layout);
    }
  }
  std::sort(order.begin(), order.end(), [](const ControlLayout* a, const ControlLayout* b) {
    return a->tabIndex < b->tabIndex;
  });
  for (std::size_t i = 0; i < order.size(); ++i) {
    QWidget* control = Control(order[i]->name);
    control->setFocusPolicy(Qt::StrongFocus);
    if (i > 0) {
      setTabOrder(Control(order[i - 1]->name), control);
    }
  }
  if (!order.empty()) {
    setTabOrder(Control(order.back()->name), Control("Command4"));
    Control(order.front()->name)->setFocus();
  }
}

bool Form1Window::Load() {
  if (!RunHandler(mscomm1_, [this] { handlers_.Form_Load(); })) {
    return false;
  }
  WatchOutputQueue();
  return true;
}

// Bytes the line did not take at once go out from the event loop: once the
// board has had its time to start and the pause after the last command is
// over, then as the line becomes writable. The window never waits for the
// line, and message boxes run this loop too.
void Form1Window::WatchOutputQueue() {
  outputReady_ = new QSocketNotifier(static_cast<qintptr>(mscomm1_.DrainHandle()),
                                     QSocketNotifier::Write, this);
  outputReady_->setEnabled(false);
  holdOver_ = new QTimer(this);
  holdOver_->setSingleShot(true);
  holdOver_->setTimerType(Qt::PreciseTimer);
  const auto drain = [this] {
    outputReady_->setEnabled(false);
    if (RunHandler(mscomm1_, [this] { mscomm1_.DrainOutput(); })) {
      ScheduleDrain();
    }
  };
  connect(outputReady_, &QSocketNotifier::activated, this, drain);
  connect(holdOver_, &QTimer::timeout, this, drain);
  mscomm1_.SetPendingOutputListener([this] { ScheduleDrain(); });
  ScheduleDrain();
}

void Form1Window::ScheduleDrain() {
  if (closing_.Active() || !mscomm1_.PortOpen() || !mscomm1_.HasPendingOutput()) {
    return;
  }
  if (const auto held = mscomm1_.OutputHeldFor(); held.count() > 0) {
    if (!holdOver_->isActive()) {
      holdOver_->start(held);
    }
  } else {
    outputReady_->setEnabled(true);
  }
}

std::u16string Form1Window::Text() const {
  const QString text = text1_->text();
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<std::size_t>(text.size()));
}

}  // namespace brenvale
