#pragma once

#include <exception>
#include <functional>
#include <string>

#include "form_services.h"
#include "mscomm.h"

// The services of the forms runtime that each front end gives in its own
// forms_runtime.cpp, and the handler guard built on them.
namespace brenvale {

// A message box captioned "Brenvale", with one OK button and no icon, modal
// to the program's window; returns once the user has closed it.
void ShowMessage(const std::u16string& text);

// Tells the user of an error that ends the program, in a box like the above
// but marked as an error.
void ReportError(const std::exception& error);

// Asks the event loop to end, with this exit status for the program.
void EndEventLoop(int status);

class MessageBoxes : public MessageSink {
 public:
  void ShowMessage(const std::u16string& text) override { brenvale::ShowMessage(text); }
};

// Runs one event handler of the form that carries mscomm1. Once it returns,
// what it wrote through Output is one command, kept apart on the line from
// the other handlers' commands. An error that leaves it is reported, the
// event loop is told to end with status 1, and false comes back.
bool RunHandler(MSComm& mscomm1, const std::function<void()>& handler);

// Ends a run that the event loop ended with this status, once the window is
// gone: what is still queued goes out before the port is released. A line
// that fails meanwhile is reported and makes the run a failure, unless the
// run has failed already and said why.
int ReleaseSerialLine(MSComm& mscomm1, int status);

}  // namespace brenvale
