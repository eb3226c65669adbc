#pragma once

#include <cstddef>
#include <string>

// Song names too long for a hidden copy to hold whole, written in characters
// of several bytes that come right before the extension, so that a name cut
// inside a character would show.
namespace orv::test {

inline std::string repeated(const std::string& piece, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// 238 bytes: 78 Japanese characters and ".mp3".
inline std::string longJapaneseName() {
  return repeated("\u306E", 78) + ".mp3";
}

// 255 bytes, the most a name may hold on ext4, XFS, btrfs and tmpfs: 83
// Japanese characters, an omega and ".mp3".
inline std::string longestName() {
  return repeated("\u97F3", 83) + "\u03A9.mp3";
}

}  // namespace orv::test
