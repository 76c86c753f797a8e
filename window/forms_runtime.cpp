#include "forms_runtime.h"

namespace brenvale {

bool RunHandler(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const std::exception& error) {
    ReportError(error);
  }
  EndEventLoop(1);
  return false;
}

}  // namespace brenvale
