#pragma once

#include <string>

#include "port_advice.h"

namespace brenvale::com4_setup {

// What the helper says to the user, each in a report's three parts (what
// happened, the one thing to do, the details), and the one question it
// asks.
class Prompts {
 public:
  virtual ~Prompts() = default;
  virtual void Done(const PortReport& report) = 0;     // it worked
  virtual void Refused(const PortReport& report) = 0;  // nothing was done, or a step failed
  // A question with Sì and No; true for Sì.
  virtual bool Ask(const PortReport& question) = 0;
};

// Task dialogs captioned "Brenvale", in front of the others: the problem as
// the main instruction, the action as the content, the details behind
// "Mostra i dettagli", and "Chiudi" as the default, so that Enter and Esc
// close them; a question has "Sì" and "No", No the default and Esc's.
// Where the system shows no task dialog, a message box with the same
// words.
class MessageBoxPrompts : public Prompts {
 public:
  void Done(const PortReport& report) override;
  void Refused(const PortReport& report) override;
  bool Ask(const PortReport& question) override;
};

}  // namespace brenvale::com4_setup
