#pragma once

#include <QApplication>
#include <memory>

namespace brenvale {

// The Qt application as Brenvale runs it: its name and style, and Qt's own
// texts (the text box's menu, the standard buttons) in Italian whatever the
// system's language, as the rest of the window is. Where no graphical
// session can be had (no display, or one that does not answer), the program
// ends here with an Italian message and status 1.
std::unique_ptr<QApplication> StartApplication(int& argc, char** argv);

}  // namespace brenvale
