#pragma once

#include <optional>
#include <string>

#include "model/tag_set.h"

namespace orv::TagReading {

// The tags of the file at `path`, read as a file of `format`, with the
// compilation flag and pictures repaired from the raw ID3 bytes; large
// pictures are not spilled. Throws tagEngineFailure with `verb` when the file
// cannot be opened as a music file.
TagSet read(const std::string& path, std::optional<AudioFormat> format, const char* verb);

}  // namespace orv::TagReading
