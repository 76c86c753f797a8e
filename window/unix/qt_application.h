#pragma once

#include <QApplication>
#include <memory>

namespace brenvale {

// What the message of a missing graphical session begins with, for each
// program that shows a window: it names the one that needs the display.
inline constexpr char kBrenvaleNeedsDisplay[] =
    "Brenvale ha bisogno di una sessione grafica: avvialo dal desktop";
inline constexpr char kLoaderWindowNeedsDisplay[] =
    "La finestra \"Carica lo sketch su Arduino\" di Brenvale ha bisogno di una sessione "
    "grafica: aprila dal desktop";

// The Qt application as Brenvale runs it: its name and style, and Qt's own
// texts (the text box's menu, the standard buttons) in Italian whatever the
// system's language, as the rest of the window is. Where no graphical
// session can be had (no display, or one that does not answer), the program
// ends here with an Italian message that begins with needsDisplay, and
// status 1.
std::unique_ptr<QApplication> StartApplication(int& argc, char** argv,
                                               const char* needsDisplay = kBrenvaleNeedsDisplay);

}  // namespace brenvale
