// The ports' UUCP lock against whatever may be at its name: live, stale,
// empty and half-written locks in both formats, things that are no lock
// file, a second program at the worst moment, a folder that cannot be
// written, a link planted where the lock is made.
#include "uucp_lock.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "in_a_child.h"
#include "lock_testing.h"
#include "port_listing.h"
#include "pseudo_terminal.h"

namespace brenvale {
namespace {

namespace fs = std::filesystem;
using Outcome = UucpLock::Outcome;
using namespace std::chrono_literals;

std::string Hdb(pid_t pid) {
  char line[16];
  std::snprintf(line, sizeof line, "%10d\n", static_cast<int>(pid));
  return line;
}

std::string Binary(pid_t pid) {
  const std::int32_t value = pid;
  return {reinterpret_cast<const char*>(&value), sizeof value};
}

std::string Content(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& file, const std::string& content, std::chrono::seconds age = 0s) {
  std::ofstream(file, std::ios::binary) << content;
  const auto written = fs::last_write_time(file);
  fs::last_write_time(file, written - age);
}

// What the folder holds, by name.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// What a lock's outcome is, told by a child of this process: "taken",
// "held NAME" or "not taken".
std::string Told(Outcome outcome, const UucpLock& lock) {
  switch (outcome) {
    case Outcome::kTaken:
      return "taken";
    case Outcome::kHeld:
      return "held " + lock.Holder();
    case Outcome::kNotTaken:
      break;
  }
  return "not taken";
}

class UucpLockTest : public ::testing::Test {
 protected:
  // What taking the lock tells, as this user, and as nobody in a child
  // made that user.
  std::string TakeIt() {
    UucpLock lock(port.SlavePath(), folder.Path());
    return Told(lock.Take(), lock);
  }
  std::string TakeAsNobody() {
    return testing::AsNobody([this] { return TakeIt(); });
  }
  fs::path File() const {
    const std::string& slave = port.SlavePath();  // /dev/pts/N
    return folder.Path() / ("LCK..pts_" + slave.substr(slave.rfind('/') + 1));
  }

  testing::PseudoTerminal port;
  testing::TemporaryFolder folder{"uucp-lock"};
  testing::NamedProcess live;
};

TEST_F(UucpLockTest, IsNamedForTheDeviceWhateverLinkNamesIt) {
  const fs::path link = folder.Path() / "COM4";
  fs::create_symlink(port.SlavePath(), link);
  EXPECT_EQ(UucpLock(link.string(), folder.Path()).File(), File());
  EXPECT_EQ(UucpLock(port.SlavePath(), folder.Path()).File(), File());
  UucpLock missing("/nonexistent/COM4", folder.Path());
  EXPECT_EQ(missing.File(), fs::path());
  EXPECT_EQ(missing.Take(), Outcome::kNotTaken);
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"COM4"});
}

TEST_F(UucpLockTest, TakenItHoldsThisProgramsPidAsHdbWritesItUntilReleased) {
  UucpLock lock(port.SlavePath(), folder.Path());
  ASSERT_EQ(lock.Take(), Outcome::kTaken);
  EXPECT_EQ(Content(File()), Hdb(::getpid()));
  EXPECT_EQ(fs::status(File()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{File().filename().string()});
  EXPECT_EQ(testing::InAChild([&] {
              UucpLock other(port.SlavePath(), folder.Path());
              return Told(other.Take(), other);
            }),
            "held " + ProgramWithPid(::getpid()));
  lock.Release();
  EXPECT_FALSE(fs::exists(File()));
}

// A lock that another program put in its place is that program's: the
// release leaves it.
TEST_F(UucpLockTest, TheReleaseLeavesALockThatIsNotThisPrograms) {
  UucpLock lock(port.SlavePath(), folder.Path());
  ASSERT_EQ(lock.Take(), Outcome::kTaken);
  fs::remove(File());
  Write(File(), Hdb(live.Pid()));
  lock.Release();
  EXPECT_EQ(Content(File()), Hdb(live.Pid()));
}

// A program ended by a signal while it holds the lock leaves none behind,
// and ends by that signal still; one that handles the signal itself keeps
// its own way, here ending without a word to the lock.
TEST_F(UucpLockTest, ASignalThatEndsTheProgramTakesItsLockAwayWithIt) {
  const struct {
    int signal;
    bool ownHandler;
  } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGTERM, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(::strsignal(c.signal)) + (c.ownHandler ? ", handled" : ""));
    const pid_t child = ::fork();
    if (child == 0) {
      if (c.ownHandler) {
        ::signal(c.signal, [](int) { ::_exit(3); });
      }
      UucpLock lock(port.SlavePath(), folder.Path());
      if (lock.Take() == Outcome::kTaken) {
        ::raise(c.signal);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (c.ownHandler) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
      EXPECT_EQ(Content(File()), Hdb(child));
      fs::remove(File());
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
      EXPECT_FALSE(fs::exists(File()));
    }
  }
}

TEST_F(UucpLockTest, WhatIsInTheLockDecidesWhetherItIsHeld) {
  const pid_t gone = testing::GonePid();
  const struct {
    std::string name;
    std::string content;
    std::chrono::seconds age;
    bool held;
    bool live;  // held by the live program, not by "un altro programma"
  } cases[] = {
      {"a live holder's, as HDB writes it", Hdb(live.Pid()), 0s, true, true},
      {"a live holder's, an hour old", Hdb(live.Pid()), 3600s, true, true},
      {"a live holder's, with more after the pid", Hdb(live.Pid()) + " minicom root\n", 0s, true,
       true},
      {"a live holder's, in the binary format", Binary(live.Pid()), 0s, true, true},
      {"a live holder's, without its end of line", std::to_string(live.Pid()), 60s, true, true},
      {"empty, just made", "", 0s, true, false},
      {"half written, just made", "     ", 0s, true, false},
      {"a pid still being written", "  " + std::to_string(live.Pid()), 0s, true, false},
      {"empty, left over", "", 60s, false, false},
      {"no pid in it, left over", "libero\n", 60s, false, false},
      {"a gone program's", Hdb(gone), 0s, false, false},
      {"a gone program's, in the binary format", Binary(gone), 0s, false, false},
      {"one with this program's pid, left by an earlier one", Hdb(::getpid()), 0s, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(File(), c.content, c.age);
    UucpLock lock(port.SlavePath(), folder.Path());
    const Outcome outcome = lock.Take();
    if (c.held) {
      EXPECT_EQ(outcome, Outcome::kHeld);
      EXPECT_EQ(lock.Holder(), c.live ? live.Holder() : "un altro programma");
      EXPECT_EQ(Content(File()), c.content);
    } else {
      EXPECT_EQ(outcome, Outcome::kTaken);
      EXPECT_EQ(Content(File()), Hdb(::getpid()));
    }
    lock.Release();
    fs::remove(File());
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{}) << "left in the folder";
  }
}

// Anything at the lock's name that is no lock file holds the port for
// whoever put it there, and is left as it is; nothing is opened that could
// wait (a FIFO) or that a link leads to.
TEST_F(UucpLockTest, WhatIsNoLockFileHoldsThePortAndIsLeftAsItIs) {
  const fs::path liveLock = folder.Path() / "elsewhere";
  Write(liveLock, Hdb(live.Pid()));
  const struct {
    std::string name;
    std::function<void(const fs::path&)> plant;
  } cases[] = {
      {"a FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
      {"a folder", [](const fs::path& at) { fs::create_directory(at); }},
      {"a link to a live lock", [&](const fs::path& at) { fs::create_symlink(liveLock, at); }},
      {"a link to nothing", [](const fs::path& at) { fs::create_symlink("/nonexistent", at); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.plant(File());
    const fs::file_type planted = fs::symlink_status(File()).type();
    auto taking = std::async(std::launch::async, [&] {
      UucpLock lock(port.SlavePath(), folder.Path());
      return Told(lock.Take(), lock);
    });
    if (taking.wait_for(10s) != std::future_status::ready) {
      ADD_FAILURE() << "the lock waits on what is at its name";
      const int writer = ::open(File().c_str(), O_WRONLY | O_NONBLOCK);  // lets a reader go
      taking.wait();
      ::close(writer);
    }
    EXPECT_EQ(taking.get(), "held chi ha creato " + File().string());
    EXPECT_EQ(fs::symlink_status(File()).type(), planted);
    EXPECT_EQ(Content(liveLock), Hdb(live.Pid()));
    fs::remove(File());
  }
}

// Two programs find the same stale lock: the second, by a seam, looks at it
// first and then waits; the first retires it and takes the port. The
// second must neither retire the first's new lock nor take the port, both
// against another of its kind and against a program that knows nothing of
// the flock that the retiring is done under.
TEST_F(UucpLockTest, OfTwoProgramsThatFindAStaleLockOnlyOneTakesThePort) {
  const struct {
    std::string name;
    bool cooperates;
  } cases[] = {{"another that locks as this one does", true},
               {"another that swaps the lock as it pleases", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(File(), Hdb(testing::GonePid()));
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    pid_t first = -1;
    std::string firstTold;
    UucpLock::Seams seams;
    seams.beforeRetire = [&] {
      if (first != -1) {
        return;
      }
      if (!c.cooperates) {
        first = live.Pid();
        fs::remove(File());
        Write(File(), Hdb(first));
        return;
      }
      int told[2];
      ASSERT_EQ(::pipe(told), 0);
      first = ::fork();
      if (first == 0) {
        UucpLock lock(port.SlavePath(), folder.Path());
        const std::string outcome = Told(lock.Take(), lock);
        (void)!::write(told[1], outcome.data(), outcome.size());
        char go = 0;
        (void)!::read(release[0], &go, 1);  // holds the port until told
        lock.Release();
        ::_exit(0);
      }
      ::close(told[1]);
      char chunk[64] = {};
      firstTold.assign(chunk, static_cast<std::size_t>(
                                  std::max<ssize_t>(0, ::read(told[0], chunk, sizeof chunk))));
      ::close(told[0]);
    };
    UucpLock second(port.SlavePath(), folder.Path(), seams);
    EXPECT_EQ(second.Take(), Outcome::kHeld);
    EXPECT_EQ(second.Holder(), ProgramWithPid(first));
    EXPECT_EQ(Content(File()), Hdb(first));
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{File().filename().string()});
    if (c.cooperates) {
      EXPECT_EQ(firstTold, "taken");
      (void)!::write(release[1], "g", 1);
      ::waitpid(first, nullptr, 0);
      EXPECT_FALSE(fs::exists(File()));
    }
    ::close(release[0]);
    ::close(release[1]);
    fs::remove(File());
  }
}

// HDB's temporary file had a name anyone could guess, LTMP.<pid>: a link
// planted there must not lead the lock to write into another file.
TEST_F(UucpLockTest, ALinkPlantedWhereTheLockIsMadeIsNeverFollowed) {
  const fs::path victim = folder.Path() / "victim";
  Write(victim, "da non toccare\n");
  const std::string guessed = "LTMP." + std::to_string(::getpid());
  fs::create_symlink(victim, folder.Path() / guessed);
  fs::create_symlink(victim, folder.Path() / "LTMP.planted");
  UucpLock::Seams seams;
  int named = 0;
  seams.temporaryName = [&named]() -> std::string {
    return ++named == 1 ? "LTMP.planted" : "LTMP.fresh" + std::to_string(named);
  };
  for (const bool planted : {false, true}) {
    SCOPED_TRACE(planted ? "at the name it is made at" : "at the name HDB would make it at");
    UucpLock lock(port.SlavePath(), folder.Path(), planted ? seams : UucpLock::Seams{});
    EXPECT_EQ(lock.Take(), Outcome::kTaken);
    EXPECT_EQ(Content(File()), Hdb(::getpid()));
    EXPECT_EQ(Content(victim), "da non toccare\n");
    EXPECT_TRUE(fs::is_symlink(folder.Path() / guessed));
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "LTMP.planted"));
  }
  EXPECT_EQ(named, 2);
}

// Where this program may not write the folder (a user other than root, as
// in a folder of mode 0755, or a read-only mount), a lock that can be read
// still holds the port; otherwise there is no lock, and no word of one.
TEST_F(UucpLockTest, AFolderThatCannotBeWrittenStillHonoursALiveLock) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to become another user and to mount the folder read-only";
  }
  fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
  // In a child, in a mount namespace of its own.
  const auto readOnly = [this] {
    const bool mounted =
        ::unshare(CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount(folder.Path().c_str(), folder.Path().c_str(), nullptr, MS_BIND, nullptr) == 0 &&
        ::mount(nullptr, folder.Path().c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                nullptr) == 0;
    return mounted ? TakeIt() : "no read-only mount";
  };
  const pid_t gone = testing::GonePid();
  for (const auto& [who, take] :
       {std::pair<std::string, std::function<std::string()>>{"nobody",
                                                             [this] { return TakeAsNobody(); }},
        {"a read-only folder", [&] { return testing::InAChild(readOnly); }}}) {
    SCOPED_TRACE(who);
    Write(File(), Hdb(live.Pid()));
    EXPECT_EQ(take(), "held " + live.Holder());
    Write(File(), Hdb(gone));
    EXPECT_EQ(take(), "not taken");
    EXPECT_EQ(Content(File()), Hdb(gone));
    fs::remove(File());
    EXPECT_EQ(take(), "not taken");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{});
  }
}

// In a folder that anyone may write but where only a file's owner may move
// it, as /run/lock is (mode 1777), another user's stale lock cannot be
// retired: there is no lock then, and no word of one, and the stale one
// is left; another user's live lock holds the port.
TEST_F(UucpLockTest, AnotherUsersStaleLockInASharedFolderLeavesNoLock) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to become another user";
  }
  fs::permissions(folder.Path(), fs::perms::all | fs::perms::sticky_bit);
  const pid_t gone = testing::GonePid();
  Write(File(), Hdb(gone));
  EXPECT_EQ(TakeAsNobody(), "not taken");
  EXPECT_EQ(Content(File()), Hdb(gone));
  Write(File(), Hdb(live.Pid()));
  EXPECT_EQ(TakeAsNobody(), "held " + live.Holder());
  fs::remove(File());
  EXPECT_EQ(TakeAsNobody(), "taken");
}

// The folder that serial programs share, once, on a pseudo-terminal of this
// test's own, which no other program locks.
TEST_F(UucpLockTest, InRunLockItIsTakenAndReleased) {
  UucpLock lock(port.SlavePath());
  const fs::path file = fs::path("/run/lock") / File().filename();
  EXPECT_EQ(lock.File(), file);
  const Outcome outcome = lock.Take();
  if (outcome == Outcome::kNotTaken) {
    GTEST_SKIP() << "this user may not write /run/lock";
  }
  ASSERT_EQ(outcome, Outcome::kTaken) << lock.Holder();
  EXPECT_EQ(Content(file), Hdb(::getpid()));
  lock.Release();
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace brenvale
