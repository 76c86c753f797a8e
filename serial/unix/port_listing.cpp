#include "port_listing.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "file_text.h"

namespace brenvale {
namespace fs = std::filesystem;
namespace {

std::optional<unsigned> HexFile(const fs::path& file) {
  const std::string text = FirstLine(file);
  if (text.empty()) {
    return std::nullopt;
  }
  try {
    return static_cast<unsigned>(std::stoul(text, nullptr, 16));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The USB device that a tty's device sits under, if any: the first folder
// upwards with the ids in it.
std::optional<UsbId> UsbIdAbove(fs::path device, const fs::path& devices) {
  for (int up = 0; up < 8 && device.string().starts_with(devices.string()); ++up) {
    const auto vendor = HexFile(device / "idVendor");
    const auto product = HexFile(device / "idProduct");
    if (vendor && product) {
      return UsbId{*vendor, *product};
    }
    device = device.parent_path();
  }
  return std::nullopt;
}

// The program's name as the kernel keeps it (comm, at most 15 characters)
// and, where that is cut short, whole: the file that runs (exe), or its
// first argument, whichever begins with it. A script keeps its own name,
// not its interpreter's.
std::string ProgramName(const fs::path& process) {
  std::string comm = FirstLine(process / "comm");
  std::error_code unreadable;  // another user's exe, or a process gone
  std::string exe = fs::read_symlink(process / "exe", unreadable).filename().string();
  if (exe.ends_with(" (deleted)")) {
    exe.resize(exe.size() - 10);
  }
  const std::string first = FirstLine(process / "cmdline", '\0');  // its first argument
  for (const std::string& whole : {exe, fs::path(first).filename().string()}) {
    if (!comm.empty() && whole.starts_with(comm)) {
      return whole;
    }
  }
  return comm;
}

// The entries of a folder, as far as they can be read: a folder that cannot
// be read, or that changes while it is read, gives what was seen of it.
std::vector<fs::directory_entry> Entries(const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(*it);
  }
  return entries;
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPorts(const fs::path& sysfsRoot) {
  std::vector<SerialPortInfo> ports;
  std::error_code error;
  const fs::path devices = fs::weakly_canonical(sysfsRoot / "devices", error);
  for (const fs::directory_entry& tty : Entries(sysfsRoot / "class/tty")) {
    const fs::path device = fs::canonical(tty.path() / "device", error);
    if (error) {
      error.clear();
      continue;  // no device: a virtual terminal, a pseudo-terminal
    }
    const fs::path subsystem = fs::canonical(device / "subsystem", error);
    if (!error && subsystem.filename() == "platform") {
      continue;
    }
    error.clear();
    ports.push_back({"/dev/" + tty.path().filename().string(), UsbIdAbove(device, devices)});
  }
  std::sort(ports.begin(), ports.end(),
            [](const SerialPortInfo& a, const SerialPortInfo& b) { return a.name < b.name; });
  return ports;
}

// Whether a process's open file is the device: by the file itself, not by
// its name, which a process in a mount namespace of its own reads another
// way (a bind-mounted /dev/COM4), or gives to another device (its own
// devpts's /dev/pts/0). Only names under /dev are looked at further.
bool IsOpenFileOf(const fs::path& fd, const struct stat& device) {
  std::error_code gone;
  if (!fs::read_symlink(fd, gone).string().starts_with("/dev/")) {
    return false;
  }
  struct stat open = {};
  return ::stat(fd.c_str(), &open) == 0 && open.st_dev == device.st_dev &&
         open.st_ino == device.st_ino;
}

std::vector<std::string> ProgramsUsing(const std::string& device, const fs::path& procRoot) {
  std::vector<std::string> programs;
  struct stat target = {};
  if (::stat(device.c_str(), &target) != 0) {
    return programs;
  }
  for (const fs::directory_entry& process : Entries(procRoot)) {
    const std::string pid = process.path().filename().string();
    if (pid.empty() ||
        !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    for (const fs::directory_entry& fd : Entries(process.path() / "fd")) {
      if (IsOpenFileOf(fd.path(), target)) {
        programs.push_back(ProgramWithPid(std::stoi(pid), procRoot));
        break;
      }
    }
  }
  std::sort(programs.begin(), programs.end());
  return programs;
}

std::string ProgramWithPid(pid_t pid, const fs::path& procRoot) {
  const std::string name = ProgramName(procRoot / std::to_string(pid));
  return (name.empty() ? "un programma" : name) + " (PID " + std::to_string(pid) + ")";
}

std::string OwningGroup(const std::string& device) {
  struct stat info = {};
  if (::stat(device.c_str(), &info) != 0) {
    return {};
  }
  const group* owner = ::getgrgid(info.st_gid);
  return owner != nullptr ? owner->gr_name : std::to_string(info.st_gid);
}

std::string UserName() {
  const passwd* user = ::getpwuid(::geteuid());
  return user != nullptr ? user->pw_name : std::to_string(::geteuid());
}

}  // namespace brenvale
