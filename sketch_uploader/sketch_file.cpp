#include "sketch_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "install_paths.h"
#include "sha256.h"
#include "upload_failure.h"

namespace brenvale::upload {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

// The bytes of one record's line, after its ':'; false if it is not hex.
bool RecordBytes(std::string_view digits, std::string& bytes) {
  if (digits.size() % 2 != 0) {
    return false;
  }
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = HexDigit(digits[i]);
    const int low = HexDigit(digits[i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

// What is wrong with one record, "" when it is sound; ends is set for the
// end record.
std::string RecordProblem(std::string_view line, bool& ends) {
  std::string bytes;
  if (line.empty() || line.front() != ':' || !RecordBytes(line.substr(1), bytes) ||
      bytes.size() < 5 || bytes.size() != 5U + static_cast<unsigned char>(bytes[0])) {
    return "non è un record Intel HEX";
  }
  unsigned sum = 0;
  for (const char byte : bytes) {
    sum += static_cast<unsigned char>(byte);
  }
  if (sum % 256 != 0) {
    return "ha la somma di controllo sbagliata";
  }
  ends = bytes[3] == 1;
  return {};
}

// The most that is read of a file where the build recorded no size: far
// more than any Intel HEX of the Uno's 32 KB of flash (some 90 KB).
constexpr std::uintmax_t kLargestSketchFile = std::uintmax_t{1} << 20;

// The file's bytes, but never more than limit and one: a larger file is
// judged by those, whatever its size, and costs no more memory or time.
// Through stdio rather than streams, which would triple the size of the
// loader's Windows exes.
std::string ReadAtMost(const std::string& path, std::uintmax_t limit, bool& read,
                       ReadFailure& failure) {
  std::string bytes;
  std::FILE* file = OpenForReading(path, failure);
  read = file != nullptr;
  if (file == nullptr) {
    return bytes;
  }
  char block[4096];
  while (bytes.size() <= limit) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uintmax_t>(sizeof block, limit + 1 - bytes.size()));
    const std::size_t got = std::fread(block, 1, want, file);
    if (got == 0) {
      break;
    }
    bytes.append(block, got);
  }
  read = std::ferror(file) == 0;
  if (!read) {
    failure.reason = std::strerror(errno);
  }
  std::fclose(file);
  return bytes;
}

// What is wrong with a file larger than limit, the recorded size or else
// kLargestSketchFile.
std::string TooLargeProblem(std::uintmax_t limit, bool recorded) {
  if (recorded) {
    return "supera i " + std::to_string(limit) +
           " byte dello sketch di questa versione di Brenvale";
  }
  return "supera " + std::to_string(limit) + " byte, più di qualunque sketch per l'Arduino Uno";
}

}  // namespace

std::string HexTextProblem(std::string_view text) {
  if (text.empty()) {
    return "il file è vuoto";
  }
  bool ended = false;
  unsigned number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end;
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (line.empty() && start >= text.size()) {
      break;  // the newline after the last record
    }
    if (ended) {
      return "la riga " + std::to_string(number) + " viene dopo il record di fine";
    }
    if (const std::string problem = RecordProblem(line, ended); !problem.empty()) {
      return "la riga " + std::to_string(number) + " " + problem;
    }
  }
  return ended ? "" : "manca il record di fine: il file è troncato";
}

std::string SketchProblem(std::string_view bytes, const SketchRecord& record) {
  if (std::string problem = HexTextProblem(bytes); !problem.empty()) {
    return problem;
  }
  if (record.size == 0) {
    return {};
  }
  if (bytes.size() != record.size) {
    return "è di " + std::to_string(bytes.size()) + " byte invece di " +
           std::to_string(record.size);
  }
  if (Sha256Hex(bytes) != record.sha256) {
    return "non è quello di questa versione di Brenvale: il suo SHA-256 è diverso";
  }
  return {};
}

std::string CheckSketchFile(const std::string& path) {
  const SketchRecord& record = BuiltSketchRecord();
  const std::uintmax_t limit = record.size != 0 ? record.size : kLargestSketchFile;
  bool read = false;
  ReadFailure failure;
  std::string bytes = ReadAtMost(path, limit, read, failure);
  if (!read && failure.denied) {
    throw UploadFailure(UnreadableSketchReport(path, failure.reason));
  }
  if (!read) {
    throw UploadFailure(DamagedSketchReport(path, "non si riesce a leggerlo: " + failure.reason));
  }
  if (bytes.size() > limit) {
    throw UploadFailure(DamagedSketchReport(path, TooLargeProblem(limit, record.size != 0)));
  }
  if (const std::string problem = SketchProblem(bytes, record); !problem.empty()) {
    throw UploadFailure(DamagedSketchReport(path, problem));
  }
  return bytes;
}

}  // namespace brenvale::upload
