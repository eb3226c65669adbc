#pragma once

#include <string>

namespace orv {

// The desktop's clipboard: plain text, or a file's path.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void setText(const std::string& text) = 0;
  // The path as plain text of its own bytes (a name need not be UTF-8, and
  // read as text it would name another file), with its file: link beside it
  // for programs that take files.
  virtual void setPath(const std::string& path) = 0;
};

}  // namespace orv
