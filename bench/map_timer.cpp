// Starts a program and measures, on the X server, the time until its window
// with the given title is mapped, then its resident memory once it has
// settled, and ends it:
//   map_timer TITLE PROGRAM [ARG...]
// prints "<microseconds> <resident KiB>".
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

bool HasTitle(Display* display, Window window, const std::string& title) {
  char* name = nullptr;
  const bool same = XFetchName(display, window, &name) != 0 && name != nullptr && title == name;
  XFree(name);
  return same;
}

// What a window manager sends when the user clicks the frame's close button.
void AskToClose(Display* display, Window window) {
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &close);
  XFlush(display);
}

// Waits for the program to end, and ends it if it will not.
void Reap(pid_t child) {
  for (int look = 0; look < 250; ++look) {
    if (::waitpid(child, nullptr, WNOHANG) == child) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TITLE PROGRAM [ARG...]\n", argv[0]);
    return 2;
  }
  const std::string title = argv[1];
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const auto start = Clock::now();
  pid_t child = 0;
  if (::posix_spawn(&child, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  const auto deadline = start + std::chrono::seconds(20);
  long micros = -1;
  Window mapped = 0;
  while (micros < 0 && Clock::now() < deadline) {
    pollfd watch{ConnectionNumber(display), POLLIN, 0};
    if (XPending(display) == 0) {
      ::poll(&watch, 1, 100);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && HasTitle(display, event.xmap.window, title)) {
      micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
      mapped = event.xmap.window;
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // fonts, first paint
  const long rss = ResidentKiB(child);
  if (mapped != 0) {
    AskToClose(display, mapped);
  } else {
    ::kill(child, SIGTERM);
  }
  Reap(child);
  XCloseDisplay(display);
  if (micros < 0) {
    std::fprintf(stderr, "no window \"%s\" within 20 s\n", title.c_str());
    return 1;
  }
  std::printf("%ld %ld\n", micros, rss);
  return 0;
}
