#pragma once

#include <optional>
#include <string>

#include "controller/review_item.h"

// Facts of one row that the album commands judge by.
namespace orv::AlbumRowFacts {

// Whether the row's proposed album is one of the candidate artist's own
// albums (judged over the candidate's release groups and credit and
// remembered in the row's memo), or is the row's kept own-artist album.
bool landsOnOwnArtistsAlbum(const ReviewItem& item, const Candidate& candidate);

// The album text the match menu shows for an option: the automatic
// proposal's album for the automatic choice, else the option's kept album,
// else its release-group title; absent for an index out of range.
std::optional<std::string> menuAlbum(const ReviewItem& item, int index);

}  // namespace orv::AlbumRowFacts
