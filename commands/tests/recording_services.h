#pragma once

#include <string>
#include <vector>

#include "form_services.h"

namespace brenvale::testing {

// Stand-ins for the window's parts that remember what the commands did.
struct RecordingMessages : MessageSink {
  std::vector<std::u16string> shown;
  void ShowMessage(const std::u16string& text) override { shown.push_back(text); }
};

struct FixedText : TextSource {
  std::u16string text;
  std::u16string Text() const override { return text; }
};

struct RecordingOutput : SerialOutput {
  std::vector<std::u16string> writes;
  void SetOutput(const std::u16string& text) override { writes.push_back(text); }
};

}  // namespace brenvale::testing
