#include "app_texts.h"

namespace brenvale {

std::string ErrorReportText(const std::exception& error) {
  return std::string("Si è verificato un errore e il programma verrà chiuso.\n\n") + error.what();
}

}  // namespace brenvale
