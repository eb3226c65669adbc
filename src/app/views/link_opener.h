#pragma once

#include <string>

namespace orv {

// Opens a web link with the desktop's default handler. The window's form
// asks the desktop; tests record the links.
class LinkOpener {
 public:
  virtual ~LinkOpener() = default;
  // Answers whether the link was handed on.
  virtual bool open(const std::string& link) = 0;
};

}  // namespace orv
