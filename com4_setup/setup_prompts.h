#pragma once

#include <string>

namespace brenvale::com4_setup {

// What the helper says to the user, and the one question it asks.
class Prompts {
 public:
  virtual ~Prompts() = default;
  virtual void Done(const std::wstring& text) = 0;     // it worked
  virtual void Refused(const std::wstring& text) = 0;  // nothing was done, or a step failed
  // A question with Sì and No; true for Sì.
  virtual bool Ask(const std::wstring& text) = 0;
};

// The system's message boxes, captioned "Brenvale", in front of the others.
class MessageBoxPrompts : public Prompts {
 public:
  void Done(const std::wstring& text) override;
  void Refused(const std::wstring& text) override;
  bool Ask(const std::wstring& text) override;
};

}  // namespace brenvale::com4_setup
