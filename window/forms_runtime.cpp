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

int ReleaseSerialLine(MSComm& mscomm1, int status) {
  if (status != 0) {
    return status;  // the error is told already
  }
  return RunHandler([&mscomm1] { mscomm1.SetPortOpen(false); }) ? 0 : 1;
}

}  // namespace brenvale
