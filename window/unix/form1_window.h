#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <span>
#include <string_view>

#include "form1_closing.h"
#include "form1_handlers.h"
#include "form1_layout.h"
#include "forms_runtime.h"
#include "mscomm.h"

class QLineEdit;
class QSocketNotifier;
class QTimer;

namespace brenvale {

// Form1 realised with Qt widgets from its description. The window owns its
// controls and the serial component; the handlers decide what events do.
class Form1Window : public QWidget, private TextSource {
 public:
  explicit Form1Window(std::unique_ptr<SerialBackend> serialPorts = MakeSystemSerialBackend());
  ~Form1Window() override;

  // Raises Load; false when its handler failed (the error is already reported).
  bool Load();
  QWidget* Control(std::string_view name) const { return controls_.at(name); }
  MSComm& SerialComponent() { return mscomm1_; }

 protected:
  // While the line still carries values for the board, the window stays.
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::u16string Text() const override;
  void AddControls(std::span<const ControlLayout> layouts, const QString& family, bool standIn,
                   double commonPoints);
  QWidget* MakeControl(const ControlLayout& layout);
  void RunCommand(void (Form1Handlers::*handler)());
  Form1Closing::View ClosingView();
  void ShowClosingNotice();
  void CloseForGood();
  void WireEvents();
  void SetTabOrder();
  void WatchOutputQueue();
  void ScheduleDrain();

  MSComm mscomm1_;
  MessageBoxes messages_;
  Form1Handlers handlers_;
  Form1Closing closing_;
  bool portClosed_ = false;  // the window may go
  QTimer* closingLook_ = nullptr;
  std::map<std::string_view, QWidget*> controls_;
  QLineEdit* text1_ = nullptr;
  QSocketNotifier* outputReady_ = nullptr;
  QTimer* holdOver_ = nullptr;  // the board's start after the open, or a pause between commands
};

}  // namespace brenvale
