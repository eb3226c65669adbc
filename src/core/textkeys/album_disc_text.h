#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/tag_set.h"

// The disc of a multi-disc set written at the end of an album title
// ("Greatest Hits (Disc 2)", "Live, CD 1 of 2", "Anthology [disc two]"),
// split off and read as a disc number and an optional disc total.
namespace orv::AlbumDiscText {

struct Split {
  std::string album;                  // the title without the disc suffix
  std::int64_t disc = 0;              // at least 1
  std::optional<std::int64_t> total;  // at least `disc` when present
  bool bracketed = false;             // the suffix stood in brackets or parentheses
  friend bool operator==(const Split&, const Split&) = default;
};

std::optional<Split> split(const std::optional<std::string>& album);

// The disc suffix of the file's album, accepted only where it agrees with the
// file's own disc fields.
std::optional<Split> fileSplit(const TagSet& tags);

// The proposal with the file's disc text moved into its disc fields, when the
// proposal keeps the file's album; otherwise the proposal unchanged.
TagSet movingDiscText(const TagSet& current, const TagSet& proposed);

}  // namespace orv::AlbumDiscText
