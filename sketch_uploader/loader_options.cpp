#include "loader_options.h"

#include <cstdlib>

#include "system_ports.h"

namespace brenvale::upload {
namespace {

// An option that takes a number, its range, and the field that keeps it.
struct NumberOption {
  const char* name;
  unsigned low;
  unsigned high;
  unsigned& (*field)(LoaderOptions& options);
};

constexpr NumberOption kNumbers[] = {
    {"--baud", 300, 2000000, [](LoaderOptions& options) -> unsigned& { return options.baud; }},
    {"--tentativi", 1, 10, [](LoaderOptions& options) -> unsigned& { return options.attempts; }},
};

bool ParseNumber(const std::string& text, const NumberOption& option, unsigned& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > 9) {
    return false;
  }
  const unsigned long parsed = std::strtoul(text.c_str(), nullptr, 10);
  if (parsed < option.low || parsed > option.high) {
    return false;
  }
  value = static_cast<unsigned>(parsed);
  return true;
}

CommandLine Mistake(std::string what) {
  return {.asked = CommandLine::Asked::kMistake, .options = {}, .mistake = std::move(what)};
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--aiuto" || arg == "--help" || arg == "-h") {
      line.asked = CommandLine::Asked::kHelp;
      return line;
    }
    const NumberOption* number = nullptr;
    for (const NumberOption& option : kNumbers) {
      if (arg == option.name) {
        number = &option;
      }
    }
    if (arg != "--porta" && number == nullptr) {
      return Mistake("opzione non valida: " + arg);
    }
    if (i + 1 == args.size()) {
      return Mistake("manca il valore di " + arg);
    }
    const std::string& value = args[++i];
    if (number == nullptr && value.empty()) {
      return Mistake("il valore di --porta è vuoto: serve il nome di una porta, come " +
                     std::string(kPortPlaceholder));
    }
    if (number == nullptr) {
      line.options.port = value;
    } else if (ParseNumber(value, *number, number->field(line.options))) {
      line.options.baudChosen = line.options.baudChosen || std::string(number->name) == "--baud";
    } else {
      std::string mistake = "valore non valido per " + arg;
      mistake += ": " + value + " (serve un numero da " + std::to_string(number->low);
      mistake += " a " + std::to_string(number->high) + ")";
      return Mistake(std::move(mistake));
    }
  }
  return line;
}

std::string Usage() {
  return std::string("uso: brenvale-carica-sketch [--porta ") + kPortPlaceholder +
         "] [--baud N] [--tentativi N] [--aiuto]\n"
         "Carica lo sketch dimmer di Brenvale sulla scheda Arduino Uno" +
         kUsageReference + ".\n";
}

}  // namespace brenvale::upload
