#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "model/artwork.h"

// One front cover for the songs of an album group: a vote among the covers
// the songs show, a much larger look-alike fetched cover in place of a small
// winner, and the songs that take the cover.
namespace orv::ArtworkMerge {

// One song of the group, in the group's order.
struct AlbumCoverSong {
  std::optional<Artwork> shown;    // the cover its file shows now
  std::optional<Artwork> fetched;  // the cover fetched for it
  bool votes = false;              // its shown cover takes part in the vote
  bool mayTake = false;            // it may be given the album cover
};

struct AlbumCoverPlan {
  Artwork cover;                    // as `sized` returned it
  std::vector<std::size_t> takers;  // positions in the song list, ascending
};

// The album cover and the songs that take it; absent when no song votes or no
// song qualifies. `sized` gets the chosen cover once (only when a song voted)
// and returns the copy that will be written.
std::optional<AlbumCoverPlan> albumCoverPlan(const std::vector<AlbumCoverSong>& songs,
                                             const std::function<Artwork(const Artwork&)>& sized);

}  // namespace orv::ArtworkMerge
