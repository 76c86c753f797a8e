#include "sketch_file.h"

#include <cstdio>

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

// Through stdio rather than streams, which would triple the size of the
// loader's Windows exes.
std::string ReadWhole(const std::string& path, bool& read) {
  std::string bytes;
  std::FILE* file = OpenForReading(path);
  read = file != nullptr;
  if (file == nullptr) {
    return bytes;
  }
  char block[4096];
  for (std::size_t got = 0; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
    bytes.append(block, got);
  }
  read = std::ferror(file) == 0;
  std::fclose(file);
  return bytes;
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
  bool read = false;
  std::string bytes = ReadWhole(path, read);
  if (!read) {
    throw UploadFailure(DamagedSketchReport(path, "non si riesce a leggerlo"));
  }
  if (const std::string problem = SketchProblem(bytes, BuiltSketchRecord()); !problem.empty()) {
    throw UploadFailure(DamagedSketchReport(path, problem));
  }
  return bytes;
}

}  // namespace brenvale::upload
