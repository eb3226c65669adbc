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

  // The ISRC and the title trimmed of white space and line breaks; none when
  // blank.
  std::optional<std::string> usableISRC() const { return text::trimmedNonEmpty(isrc); }
  std::optional<std::string> usableTitle() const { return text::trimmedNonEmpty(title); }
  // Neither a usable ISRC nor a usable title: nothing to look up.
  bool isEmpty() const { return !usableISRC() && !usableTitle(); }

  friend bool operator==(const ShazamHint&, const ShazamHint&) = default;
};

}  // namespace orv
