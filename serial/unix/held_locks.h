#pragma once

// The lock files that this process holds, removed if a signal that ends a
// program comes while it holds them: SIGTERM (a session's end, kill),
// SIGINT (Ctrl+C) or SIGHUP (a closed terminal). Left behind, a lock names
// a pid that the system soon gives to another program, which then seems to
// hold the port. Only signals left to their default action are watched, and
// they still end the program, as before: a program's own handling of them
// stays its own.
#include <string>

namespace brenvale {

// The lock file at path, which fd holds open: it is removed only while it
// is still that file.
void WatchHeldLock(int fd, const std::string& path);
void ForgetHeldLock(int fd);

}  // namespace brenvale
