#pragma once

// What the tests of the ports' locks stand on: a folder of their own for
// the locks, holders that are programs of a chosen name, and pids of
// programs that have gone.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace brenvale::testing {

// A folder removed with the object, with all in it.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() /
              (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(Count()++))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  static int& Count() {
    static int count = 0;
    return count;
  }
  std::filesystem::path path_;
};

// A program that runs until the object goes, by a name longer than the 15
// characters that the kernel keeps of it (a link to sleep).
class NamedProcess {
 public:
  static constexpr const char* kName = "programma-dal-nome-lungo";

  NamedProcess() : folder_("named-process") {
    const std::filesystem::path link = folder_.Path() / kName;
    std::filesystem::create_symlink("/bin/sleep", link);
    std::string program = link.string();
    std::string seconds = "300";
    char* argv[] = {program.data(), seconds.data(), nullptr};
    if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ) != 0) {
      pid_ = -1;
      return;
    }
    // Until the child is the program, not the copy of this one.
    const std::string comm = "/proc/" + std::to_string(pid_) + "/comm";
    for (int look = 0; look < 500 && !Line(comm).starts_with("programma-dal"); ++look) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~NamedProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  NamedProcess(const NamedProcess&) = delete;
  NamedProcess& operator=(const NamedProcess&) = delete;
  pid_t Pid() const { return pid_; }
  // As a report names it.
  std::string Holder() const { return std::string(kName) + " (PID " + std::to_string(pid_) + ")"; }

 private:
  static std::string Line(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
  }
  TemporaryFolder folder_;
  pid_t pid_ = -1;
};

// The pid of a child that has ended and been reaped.
inline pid_t GonePid() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(0);
  }
  ::waitpid(child, nullptr, 0);
  return child;
}

}  // namespace brenvale::testing
