#pragma once

#include <string>
#include <string_view>

// Works the running program's window on the X server with xdotool, with the
// mouse and keyboard, as a user would.
namespace brenvale::testing {

inline const std::string kMainTitle = "Invia Duty Cycle a Arduino Uno";

// Where the program under test is: BRENVALE_PROGRAM when set (an installed
// or unpacked copy), else the one this build made.
std::string ProgramUnderTest();

// The visible window with exactly this title, waiting for it up to the limit;
// "" if none came.
std::string FindWindow(const std::string& title, int seconds = 30);
// A click in the middle of the named control of Form1.
void Click(const std::string& window, std::string_view control);
// A click at that point of the window's client area, in pixels at 96 DPI.
void ClickAt(const std::string& window, int x, int y);
// Replaces the text of Text1 by typing.
void Type(const std::string& window, const std::string& text);
// Answers the message box now shown with Enter; false if none came.
bool AnswerMessageBox(int seconds = 10);

}  // namespace brenvale::testing
