/*
 * Gathers a file's leading bytes one at a time through stdio.
 */
#include "file_text.h"

#include <cstdio>

namespace brenvale {

std::string FirstLine(const std::filesystem::path& file, char end) {
  std::string line;
  std::FILE* in = std::fopen(file.c_str(), "re");
  if (in == nullptr) {
    return line;
  }
  // An int keeps EOF apart from byte 0xFF; a read error keeps the text so far.
  for (int c = std::fgetc(in); c != EOF && c != end; c = std::fgetc(in)) {
    line += static_cast<char>(c);
  }
  std::fclose(in);
  return line;
}

}  // namespace brenvale
