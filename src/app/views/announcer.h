#pragma once

#include <string>

namespace orv {

// Speaks a short text to assistive technologies (a screen reader), such as
// the row the keyboard just selected. The window's form posts an
// accessibility event on a status element; tests record the texts.
class Announcer {
 public:
  virtual ~Announcer() = default;
  virtual void announce(const std::string& text) = 0;
};

}  // namespace orv
