#include "forms_runtime.h"

namespace brenvale {

bool RunHandler(MSComm& mscomm1, const std::function<void()>& handler) {
  try {
    handler();
    mscomm1.EndCommand();
    return true;
  } catch (const std::exception& error) {
    ReportError(error);
  }
  EndEventLoop(1);
  return false;
}

int ReleaseSerialLine(MSComm& mscomm1, int status) {
  if (status != 0) {
    try {
      mscomm1.SetPortOpen(false);
    } catch (const std::exception&) {
      // the error that ended the run is told already
    }
    return status;
  }
  return RunHandler(mscomm1, [&mscomm1] { mscomm1.SetPortOpen(false); }) ? 0 : 1;
}

}  // namespace brenvale
