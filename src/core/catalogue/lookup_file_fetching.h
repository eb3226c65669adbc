#pragma once

#include <optional>
#include <string>

#include "support/bytes.h"

namespace orv {

// Where the catalogue client gets the bytes of its files.
class LookupFileFetching {
 public:
  virtual ~LookupFileFetching() = default;
  // The bytes of the catalogue file `name` ("a/41c2", without ".xz"); absent
  // when there is no such file. Throws OrvellionError when a file that exists
  // cannot be read. Called from several threads at once.
  virtual std::optional<Bytes> fileData(const std::string& name) = 0;
};

}  // namespace orv
