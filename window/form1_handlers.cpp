#include "form1_handlers.h"

#include <utility>

#include "open_serial_link.h"

namespace brenvale {

Form1Handlers::Form1Handlers(const TextSource& text1, MSComm& mscomm1, MessageSink& messages,
                             std::function<void()> closeMainWindow)
    : mscomm1_(mscomm1),
      commands_(state_, text1, mscomm1, messages),
      closeMainWindow_(std::move(closeMainWindow)) {}

void Form1Handlers::Form_Load() { OpenSerialLink(mscomm1_); }

void Form1Handlers::Command1_Click() { commands_.SendDutyCycle(); }

void Form1Handlers::Command2_Click() { commands_.ResetDutyCycle(); }

void Form1Handlers::Command3_Click() { closeMainWindow_(); }

}  // namespace brenvale
