#pragma once

#include <functional>

#include "command_state.h"
#include "duty_cycle_commands.h"
#include "form_services.h"
#include "mscomm.h"

namespace brenvale {

// What Form1's events run. The front ends call these from their own event
// handlers and know nothing of what the commands do.
class Form1Handlers {
 public:
  Form1Handlers(const TextSource& text1, MSComm& mscomm1, MessageSink& messages,
                std::function<void()> closeMainWindow);

  void Form_Load();       // opens the line before the window is shown
  void Command1_Click();  // "Invia Duty Cycle a Arduino Uno"
  void Command2_Click();  // "Azzera Duty Cycle"
  void Command3_Click();  // "Esci"

 private:
  MSComm& mscomm1_;
  CommandState state_;
  DutyCycleCommands commands_;
  std::function<void()> closeMainWindow_;
};

}  // namespace brenvale
