#include "command_line.h"

#include "system_message.h"

namespace brenvale::upload {
namespace {

// Backslashes are literal except before a quote, where each pair is one
// backslash and a lone one escapes the quote.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return arg;
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    quoted.push_back(c);
    backslashes = 0;
  }
  quoted.append(backslashes * 2, L'\\');  // before the closing quote
  quoted.push_back(L'"');
  return quoted;
}

}  // namespace

std::wstring QuotedCommandLine(const std::vector<std::string>& argv) {
  std::wstring line;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::wstring arg = WideFromUtf8(argv[i]);
    line += i == 0 ? L"\"" + arg + L"\"" : L" " + Quoted(arg);
  }
  return line;
}

}  // namespace brenvale::upload
