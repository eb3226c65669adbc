#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "support/hashing.h"
#include "tagging/mp4_sample_map.h"

// Whether saving the tags of an MPEG-4 file left its audio as it was. TagLib
// moves the boxes after the tag box when the tags grow and corrects the
// positions it knows of; a position it misses, or corrects wrongly, points
// into other bytes, and the file no longer plays as before. The check does
// not trust any one layout: it compares where every position of the file's
// tables (chunk offsets, fragment runs, the fragment index) points before and
// after the save.
//
// The file is taken as it is before the save (`take`), then the saved file
// is checked against that (`kept`). Both read the file through an open
// descriptor: the tables through a mapping, the boxes of audio in blocks.
namespace orv::Mp4AudioCheck {

// What the check keeps of a file before its tags are saved: its map, and the
// digest of each top-level box that sample data lies in (where a chunk or run
// starts, and every box its samples' sizes carry it into). The digest is a fast
// one: it catches a save that changed or moved audio bytes by mistake, at the
// cost of one read of the audio, and guards against no one.
struct Before {
  Mp4SampleMap::Map map;
  std::vector<std::pair<std::size_t, Hashing::QuickDigest>> digests;
};

// None when the file cannot be read (errno tells why).
std::optional<Before> take(int fd);

// True when the file now has as many positions of each kind as it had, each
// pointing into the same top-level box (by its order, of the same type) at
// the same distance from its start, or past the end as before, and every box
// that sample data lies in holds the same bytes as before. None when the
// file cannot be read (errno tells why). Below `unchangedFrom` the file is
// known to hold the bytes it held when taken (0 when nothing is known): the
// boxes of audio that end there are not read again.
std::optional<bool> kept(const Before& before, int fd, std::uint64_t unchangedFrom);

}  // namespace orv::Mp4AudioCheck
