#pragma once

#include <string>

namespace orv {

// Keeps the machine from idle sleep between begin() and end(). Calls come in
// pairs on the interface thread; begin() is never called twice without end().
class KeepAwake {
 public:
  virtual ~KeepAwake() = default;
  virtual void begin(const std::string& reason) = 0;
  virtual void end() = 0;
};

}  // namespace orv
