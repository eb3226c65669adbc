#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

// The 128-byte ID3v1 block at the end of an MP3 file, and the field-by-field
// restore of what a save changed without being asked to.
namespace orv::ID3v1Tag {

// In the order of the block.
enum class Field { title, artist, album, year, comment, track, genre };

struct Values {
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> album;
  std::optional<std::string> releaseDate;
  std::optional<std::string> comment;
  std::optional<std::int64_t> trackNumber;
  std::optional<std::string> genre;
  friend bool operator==(const Values&, const Values&) = default;
};

// What a file held at its end before a save. `known` is false when the file
// could not be read then: nothing is known about an old block, and an
// existing block is never removed on that account.
struct Before {
  bool known = false;
  std::optional<std::vector<std::uint8_t>> block;  // when known: the old block, or none
  static Before unknown() { return {}; }
  static Before of(std::span<const std::uint8_t> contents);
};

// The last 128 bytes when they begin with "TAG".
std::optional<std::vector<std::uint8_t>> trailing(std::span<const std::uint8_t> contents);

// The fields whose values differ (texts trimmed, blank read as absent).
std::set<Field> changed(const Values& before, const Values& written);

// The saved contents with the old bytes of every unchanged field put back, or
// without the block the save added to a file that had none; none when the
// saved contents need no change (or nothing is known of the old block).
std::optional<std::vector<std::uint8_t>> kept(const Before& original,
                                              std::span<const std::uint8_t> saved,
                                              const std::set<Field>& changed);

}  // namespace orv::ID3v1Tag
