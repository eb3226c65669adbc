#pragma once

#include <vector>

#include "model/artwork.h"

// The rules that decide which pictures of a file show as its covers.
namespace orv::ArtworkMerge {

// The pictures that hold an image and whose type is `other` or `frontCover`,
// in their order.
std::vector<Artwork> shownCovers(const std::vector<Artwork>& in);

}  // namespace orv::ArtworkMerge
