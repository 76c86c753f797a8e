#pragma once

#include <string>
#include <vector>

#include "com4_setup_status.h"
#include "port_number_steps.h"
#include "setup_prompts.h"

namespace brenvale::com4_setup {

// Makes the board COM4, as Device Manager's "Numero porta COM" does: it
// claims COM4 in the COM name database, writes the device's PortName,
// releases the old number and restarts the device. arguments: what follows
// the program's name on its command line, at most the board's instance id;
// with none, the one board plugged in. Within these limits, each refusal
// told with its reason:
// - only a device that is plugged in, of the Ports class, with the USB ids
//   of an Arduino board or of a clone's chip, as Brenvale's report knows
//   them; the number is always 4;
// - never a COM4 that a device plugged in holds, of any class and in any
//   case ("com4" too), and a COM4 that only an absent device reserved only
//   once the user agrees;
// - nothing else of the device, nor of the registry, changes.
// "Fatto" and kReady once COM4 names the board's own device; where the
// device did not restart, or COM4 names another, the board has COM4 once
// it is plugged in again (kReplugBoard).
Status SetUpCom4(const std::vector<std::wstring>& arguments, PortNumberSteps& steps,
                 Prompts& prompts);

// The report of a step that the system refused: the step, what to do
// instead, the system's reason.
PortReport FailedReport(const SetupFailure& failure);

// Whether the text has the form of a device instance id, as Windows allows
// it: printable ASCII above the space but the comma, parts joined by
// backslashes, shorter than 200 (MAX_DEVICE_ID_LEN).
bool IsInstanceId(const std::wstring& text);

}  // namespace brenvale::com4_setup
