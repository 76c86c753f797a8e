#pragma once

#include <optional>
#include <string>
#include <vector>

#include "port_advice.h"

// The loader's reports about the board's port, in their parts, as both the
// window and the command give them: what is wrong, the one thing to do (a
// command only in the part that a terminal shows), the details.
namespace brenvale::upload {

// What a pupil cannot do, as the one thing to do: "Chiedi all'insegnante
// (o al tecnico della scuola) di <toDo>", and where the guide explains it.
std::string AskTheTeacher(const std::string& toDo);

// For a port that other programs hold: the holders as the system names
// them ("arduino (PID 4242)"), none where it does not say, with the
// system's reason where it gave one. board: the port's USB ids where
// known, for the rule that keeps ModemManager off the board.
PortReport BusyPortReport(const std::string& port, const std::string& reason,
                          const std::vector<std::string>& holders,
                          const std::optional<UsbId>& board = std::nullopt);

// For a port the user may not open: the group that owns the device ("" where
// the system does not say) and the user's own name, for the command that
// gives access.
PortReport DeniedPortReport(const std::string& port, const std::string& reason,
                            const std::string& group, const std::string& user);

// "Motivo indicato dal sistema: ...", for the details; "" for no reason.
std::string SystemReasonLine(const std::string& reason);

// The details after a blank line, where both have something.
std::string WithMore(std::string details, const std::string& more);

}  // namespace brenvale::upload
