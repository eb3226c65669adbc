#pragma once

#include <optional>
#include <string>

#include "support/text.h"

namespace orv {

// What the music-recognition service heard in one window of a song.
struct ShazamHint {
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> isrc;
  std::optional<std::string> appleMusicURL;  // the music-store link

  // The ISRC trimmed; none when blank.
  std::optional<std::string> usableISRC() const { return text::trimmedNonEmpty(isrc); }

  friend bool operator==(const ShazamHint&, const ShazamHint&) = default;
};

}  // namespace orv
