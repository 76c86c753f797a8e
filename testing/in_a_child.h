#pragma once

// Runs a call in a child process and hands back what the call told on a
// pipe: for what must happen in another process, or as another user.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace brenvale::testing {

template <typename Call>
std::string InAChild(Call call) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    return "no pipe";
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    const std::string told = call();
    (void)!::write(pipeFds[1], told.data(), told.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string told;
  char chunk[512];
  for (ssize_t got = 0; (got = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;) {
    told.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(pipeFds[0]);
  ::waitpid(child, nullptr, 0);
  return told;
}

// The call run by the user nobody, outside every group, as a user without
// rights meets it. Needs root; a child that could not become nobody tells
// "not nobody".
template <typename Call>
std::string AsNobody(Call call) {
  return InAChild([&call]() -> std::string {
    const bool nobody =
        ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
    return nobody ? call() : "not nobody";
  });
}

}  // namespace brenvale::testing
