#pragma once

#include <string>

#include "model/tag_set.h"

namespace orv {

// Reads and writes the tags of one music file. Both operations throw
// OrvellionError (tagEngineFailure) when they fail.
class TagEngine {
 public:
  virtual ~TagEngine() = default;
  virtual TagSet read(const std::string& from) const = 0;
  virtual void write(const TagSet& tags, const std::string& to) const = 0;
};

}  // namespace orv
