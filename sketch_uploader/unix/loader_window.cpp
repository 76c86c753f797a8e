#include "loader_window.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "loader_window_layout.h"

namespace brenvale::upload {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

LoaderWindow::LoaderWindow(const LoaderOptions& options) : panel_(*this, options) {
  const LoaderWindowDescription& window = LoaderWindowLayout();
  setObjectName(QStringLiteral("LoaderWindow"));
  setWindowTitle(FromUtf8(window.caption));
  setFixedSize(window.clientWidth, window.clientHeight);
  QFont font = this->font();
  font.setPointSizeF(window.fontPoints);
  setFont(font);
  for (const LoaderControl& layout : window.controls) {
    QWidget* control = MakeControl(layout);
    control->setObjectName(FromUtf8(layout.name));
    control->setGeometry(layout.left, layout.top, layout.width, layout.height);
    controls_[layout.name] = control;
  }
  // A label that names a control is its buddy, whose text screen readers
  // give as the control's name.
  std::vector<const LoaderControl*> order;
  for (const LoaderControl& layout : window.controls) {
    if (!layout.names.empty()) {
      static_cast<QLabel*>(Control(layout.name))->setBuddy(Control(layout.names));
    }
    Control(layout.name)->setFocusPolicy(layout.tabIndex >= 0 ? Qt::StrongFocus : Qt::NoFocus);
    if (layout.tabIndex >= 0) {
      order.push_back(&layout);
    }
  }
  std::sort(order.begin(), order.end(), [](const LoaderControl* a, const LoaderControl* b) {
    return a->tabIndex < b->tabIndex;
  });
  for (std::size_t i = 1; i < order.size(); ++i) {
    setTabOrder(Control(order[i - 1]->name), Control(order[i]->name));
  }
  for (const LoaderControl& layout : window.controls) {
    Control(layout.name)->setVisible(!layout.hidden);
    Control(layout.name)->setEnabled(!layout.disabled);
  }
  static_cast<QPushButton*>(Control("Upload"))->setDefault(true);
  Connect();
  Control(order.front()->name)->setFocus();
  onScreenSoon_.setSingleShot(true);
  onScreenSoon_.setInterval(0);
  connect(&onScreenSoon_, &QTimer::timeout, this, &LoaderWindow::OnScreen);
}

void LoaderWindow::Connect() {
  const auto button = [this](std::string_view name) {
    return static_cast<QPushButton*>(Control(name));
  };
  connect(button("Upload"), &QPushButton::clicked, this, [this] { panel_.Upload(); });
  connect(button("Refresh"), &QPushButton::clicked, this, [this] { panel_.Look(); });
  connect(button("Start"), &QPushButton::clicked, this, [this] { panel_.StartBrenvale(); });
  connect(button("Close"), &QPushButton::clicked, this, &QDialog::close);
  // The user's choice only, not the panel's own.
  connect(static_cast<QComboBox*>(Control("Port")), &QComboBox::activated, this,
          [this](int index) { panel_.Choose(static_cast<std::size_t>(index)); });
}

LoaderWindow::~LoaderWindow() {
  if (devicesWatch_ >= 0) {
    ::close(devicesWatch_);
  }
}

QWidget* LoaderWindow::MakeControl(const LoaderControl& layout) {
  const QString text = FromUtf8(layout.text);
  switch (layout.kind) {
    case LoaderControlKind::kLabel: {
      auto* label = new QLabel(text, this);
      label->setTextFormat(Qt::PlainText);
      if (layout.lines > 1) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      }
      return label;
    }
    case LoaderControlKind::kReport: {
      auto* report = new QPlainTextEdit(text, this);
      report->setReadOnly(true);
      report->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
      return report;
    }
    case LoaderControlKind::kProgressBar: {
      auto* bar = new QProgressBar(this);
      bar->setRange(0, 100);
      bar->setValue(0);
      return bar;
    }
    case LoaderControlKind::kChoice:
      return new QComboBox(this);
    case LoaderControlKind::kButton:
      break;
  }
  auto* button = new QPushButton(text, this);
  button->setAutoDefault(true);
  return button;
}

void LoaderWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!watchingExposure_ && windowHandle() != nullptr) {
    watchingExposure_ = true;
    windowHandle()->installEventFilter(this);
  }
}

bool LoaderWindow::eventFilter(QObject* watched, QEvent* event) {
  if (!onScreen_ && watched == windowHandle() && event->type() == QEvent::Expose &&
      windowHandle()->isExposed()) {
    onScreen_ = true;
    onScreenSoon_.start();  // after the expose has been handled: the window painted
  }
  return QDialog::eventFilter(watched, event);
}

void LoaderWindow::OnScreen() {
  WatchDevices();
  panel_.Look();
  if (whenOnScreen_) {
    whenOnScreen_();
  }
}

// A board plugged in or out makes its node in /dev come or go. Watched
// with inotify itself, on the window's event loop: Qt's file system
// watcher would cost the window a quarter of a megabyte more. Where there
// is no watch, the window looks again when it becomes active.
void LoaderWindow::WatchDevices() {
  devicesWatch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (devicesWatch_ < 0 ||
      inotify_add_watch(devicesWatch_, "/dev", IN_CREATE | IN_DELETE | IN_MOVE) < 0) {
    return;
  }
  devices_ = new QSocketNotifier(devicesWatch_, QSocketNotifier::Read, this);
  connect(devices_, &QSocketNotifier::activated, this, [this] {
    char events[4096];
    while (::read(devicesWatch_, events, sizeof events) > 0) {
    }
    panel_.LookAgain();
  });
}

void LoaderWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    panel_.LookAgain();
  }
  QDialog::changeEvent(event);
}

void LoaderWindow::reject() {
  if (panel_.MayClose()) {
    QDialog::reject();
  }
}

void LoaderWindow::SetText(std::string_view control, const std::string& text) {
  QWidget* widget = Control(control);
  if (auto* report = qobject_cast<QPlainTextEdit*>(widget)) {
    report->setPlainText(QString::fromStdString(text));
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(QString::fromStdString(text));
  }
}

void LoaderWindow::SetProgress(int percent) {
  static_cast<QProgressBar*>(Control("Progress"))->setValue(percent);
}

void LoaderWindow::SetEnabled(std::string_view control, bool enabled) {
  Control(control)->setEnabled(enabled);
}

void LoaderWindow::SetShown(std::string_view control, bool shown) {
  Control(control)->setVisible(shown);
}

void LoaderWindow::SetChoices(std::string_view control, const std::vector<std::string>& entries,
                              std::size_t chosen) {
  auto* choice = static_cast<QComboBox*>(Control(control));
  choice->clear();
  for (const std::string& entry : entries) {
    choice->addItem(QString::fromStdString(entry));
  }
  choice->setCurrentIndex(chosen < entries.size() ? static_cast<int>(chosen) : -1);
}

bool LoaderWindow::Ask(const std::string& question) {
  QMessageBox box(QMessageBox::Warning, windowTitle(), QString::fromStdString(question),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName(QStringLiteral("LoaderQuestion"));
  box.button(QMessageBox::Yes)->setText(QStringLiteral("Sì"));
  box.button(QMessageBox::No)->setText(QStringLiteral("No"));
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void LoaderWindow::Close() { close(); }

void LoaderWindow::Post(std::function<void()> task) {
  // Qt owns the call it makes of the task, and drops it with the window.
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
  QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

}  // namespace brenvale::upload
