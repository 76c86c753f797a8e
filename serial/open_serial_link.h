#pragma once

#include "mscomm.h"

namespace brenvale {

// Configures the line to the board, COM4 at "9600,N,8,1", and opens it.
void OpenSerialLink(MSComm& MSComm1);

}  // namespace brenvale
