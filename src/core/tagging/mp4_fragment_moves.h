#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tagging/mp4_sample_map.h"

// TagLib saves the tags of an MPEG-4 file inside its "moov" box: everything
// after that box moves by as many bytes as the box grew. TagLib corrects the
// chunk offsets inside "moov" and the base data offsets of the first
// fragment, but not those of later fragments nor the fragment index, which
// then point at the old places. Here every position stored in a fragment or
// in the fragment index is set from what it held before the save.
namespace orv::Mp4FragmentMoves {

// Bytes to write at a position of the saved file.
struct Patch {
  std::uint64_t at = 0;
  std::vector<std::uint8_t> bytes;
};

// The writes that make the saved file's stored positions point where the
// file's did before the save (`before`, the map of the file whose first
// "moov" box TagLib resized): a position lying after that box moves with it,
// as does a position it holds. None when a position cannot be moved: the
// saved file does not hold at its place either the old or the moved position
// (TagLib changed more than the one box), or the moved position does not fit
// its 4 bytes.
std::optional<std::vector<Patch>> of(const Mp4SampleMap::Map& before,
                                     std::span<const std::uint8_t> saved);

}  // namespace orv::Mp4FragmentMoves
