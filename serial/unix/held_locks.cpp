#include "held_locks.h"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace brenvale {
namespace {

// A slot per lock held at once: one port for the program, one for the
// loader. What the handler reads is set before the fd that makes it count.
struct HeldLock {
  std::atomic<int> fd{-1};
  char path[PATH_MAX] = {};
};
std::array<HeldLock, 4> g_held;
static_assert(std::atomic<int>::is_always_lock_free);

constexpr std::array<int, 3> kEnding = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe calls: the locks go, then the signal is given its
// default action again and raised, to end the program as it would have.
void RemoveHeldLocks(int signal) {
  for (HeldLock& held : g_held) {
    const int fd = held.fd.load();
    struct stat own = {};
    struct stat there = {};
    if (fd >= 0 && ::fstat(fd, &own) == 0 && ::lstat(held.path, &there) == 0 &&
        own.st_dev == there.st_dev && own.st_ino == there.st_ino) {
      ::unlink(held.path);
    }
  }
  struct sigaction byDefault = {};
  byDefault.sa_handler = SIG_DFL;
  ::sigaction(signal, &byDefault, nullptr);
  ::raise(signal);
}

void WatchEndingSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int signal : kEnding) {
      struct sigaction now = {};
      if (::sigaction(signal, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) != 0 ||
          now.sa_handler != SIG_DFL) {
        continue;
      }
      struct sigaction remove = {};
      remove.sa_handler = RemoveHeldLocks;
      sigemptyset(&remove.sa_mask);
      for (const int other : kEnding) {
        sigaddset(&remove.sa_mask, other);
      }
      ::sigaction(signal, &remove, nullptr);
    }
  });
}

std::mutex g_slots;  // between threads that take and release locks

}  // namespace

void WatchHeldLock(int fd, const std::string& path) {
  if (path.size() >= PATH_MAX) {
    return;
  }
  WatchEndingSignals();
  const std::lock_guard<std::mutex> guard(g_slots);
  for (HeldLock& held : g_held) {
    if (held.fd.load() < 0) {
      std::memcpy(held.path, path.c_str(), path.size() + 1);
      held.fd.store(fd);
      return;
    }
  }
}

void ForgetHeldLock(int fd) {
  const std::lock_guard<std::mutex> guard(g_slots);
  for (HeldLock& held : g_held) {
    if (held.fd.load() == fd) {
      held.fd.store(-1);
    }
  }
}

}  // namespace brenvale
