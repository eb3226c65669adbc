#pragma once

#include <string>

namespace orv {

// Shows a file in the desktop's file manager, selected where it can be.
class FileReveal {
 public:
  virtual ~FileReveal() = default;
  // Answers whether a file manager took the file (or its folder).
  virtual bool reveal(const std::string& path) = 0;
};

}  // namespace orv
