#pragma once

#include <exception>
#include <functional>
#include <string>

#include "form_services.h"
#include "win32.h"

namespace brenvale {

// The window that message boxes belong to; none before it exists.
void SetMessageOwner(HWND owner);

// A message box captioned "Brenvale", with one OK button and no icon, modal
// to the main window; returns once the user has closed it.
void ShowMessage(const std::u16string& text);

class MessageBoxes : public MessageSink {
 public:
  void ShowMessage(const std::u16string& text) override { brenvale::ShowMessage(text); }
};

// Tells the user of an error that ends the program.
void ReportError(const std::exception& error);

// Runs one event handler. An error that leaves it is reported, the message
// loop is told to end with status 1, and false comes back.
bool RunHandler(const std::function<void()>& handler);

}  // namespace brenvale
