#include "open_serial_link.h"

namespace brenvale {

void OpenSerialLink(MSComm& MSComm1) {
  if (MSComm1.PortOpen()) {
    MSComm1.SetPortOpen(false);
  }
  MSComm1.SetInputLen(0);
  MSComm1.SetCommPort(4);
  MSComm1.SetSettings("9600,N,8,1");
  if (!MSComm1.PortOpen()) {
    MSComm1.SetPortOpen(true);
  }
}

}  // namespace brenvale
