#pragma once

#include <string>

// What the commands need from the window around them. The front ends
// implement these over their own widgets and the serial component.
namespace brenvale {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Shows a modal message and returns once the user has closed it.
  virtual void ShowMessage(const std::u16string& text) = 0;
};

class TextSource {
 public:
  virtual ~TextSource() = default;
  virtual std::u16string Text() const = 0;
};

class SerialOutput {
 public:
  virtual ~SerialOutput() = default;
  // Queues the characters for transmission; returns without waiting for them.
  virtual void SetOutput(const std::u16string& text) = 0;
};

}  // namespace brenvale
