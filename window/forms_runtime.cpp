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
  if (status == 0) {
    return RunHandler(mscomm1, [&mscomm1] { mscomm1.SetPortOpen(false); }) ? 0 : 1;
  }
  // The error that ended the run is told already: closing only gives the port
  // back, and a failure of its own would tell the same story again.
  try {
    mscomm1.SetPortOpen(false);
  } catch (const std::exception&) {
    return status;
  }
  return status;
}

}  // namespace brenvale
