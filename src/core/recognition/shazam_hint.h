#pragma once

#include <optional>
#include <string>

namespace orv {

// What the music-recognition service heard in one window of a song.
struct ShazamHint {
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> isrc;
  std::optional<std::string> appleMusicURL;  // the music-store link

  friend bool operator==(const ShazamHint&, const ShazamHint&) = default;
};

}  // namespace orv
