#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Where the audio of an MPEG-4 file lies, as the file's own tables tell a
// player: every chunk-offset entry of its tracks, every track run of its
// fragments ("moof"), and the fragment index ("mfra") that leads to the
// fragments. Positions are absolute byte positions in the file. The tables
// are found where a player finds them, not only along the usual path: below
// every box it opens inside a track or a fragment, wherever that box sits.
namespace orv::Mp4SampleMap {

// One box at the top level of the file, by its place. The bytes after the
// last whole box (a box cut short, a few bytes of padding) count as one more
// box whose type is empty.
struct Box {
  std::string type;
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

// An absolute position stored in a fragment or in the fragment index (a
// track fragment's base data offset, an index entry's "moof" offset): where
// its bytes lie, how many there are (4 or 8) and the position they hold.
// TagLib's save does not move these; the write moves them itself.
struct Field {
  std::uint64_t at = 0;
  std::uint32_t width = 0;
  std::uint64_t value = 0;
};

// Bytes of sample data: from `begin` up to `end`.
struct Extent {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

struct Map {
  std::vector<Box> boxes;
  // Where sample data starts: each chunk-offset entry of each track, then
  // each track run of each fragment whose start the fragment tells, in file
  // order.
  std::vector<std::uint64_t> samples;
  // The bytes of those chunks and runs whose samples' sizes the tables tell
  // (the sizes added up; a sum too large for a position ends at its limit).
  std::vector<Extent> extents;
  // Where the fragment index says fragments start, in its order.
  std::vector<std::uint64_t> fragments;
  std::vector<Field> fields;
};

// The map of a whole file. Tables that run past their box are read as far as
// they go; nothing here fails.
Map of(std::span<const std::uint8_t> file);

}  // namespace orv::Mp4SampleMap
