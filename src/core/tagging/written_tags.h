#pragma once

#include <optional>
#include <string>

#include "model/tag_set.h"

namespace orv::WrittenTags {

// True when `readBack`, the tags read from a file after a write, are the
// normalised tags `asked` with `date` as the release date stored. Forms the
// format gives every such value count as equal: MP4 covers carry no picture
// type, pictures come back in picture-type order, and in an ID3 tag the date
// may come back as the year, month and day the date frames hold.
bool hold(const TagSet& readBack, const TagSet& asked, const std::optional<std::string>& date,
          std::optional<AudioFormat> format);

}  // namespace orv::WrittenTags
