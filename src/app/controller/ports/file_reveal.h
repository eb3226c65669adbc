#pragma once

#include <string>

namespace orv {

// Shows a file in the desktop's file manager, selected where it can be.
class FileReveal {
 public:
  virtual ~FileReveal() = default;
  virtual void reveal(const std::string& path) = 0;
};

}  // namespace orv
