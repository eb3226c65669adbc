#pragma once

#include <string>

namespace orv {

// The desktop's clipboard, for plain text.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void setText(const std::string& text) = 0;
};

}  // namespace orv
