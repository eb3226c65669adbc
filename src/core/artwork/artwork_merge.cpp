#include "artwork/artwork_merge.h"

namespace orv::ArtworkMerge {

std::vector<Artwork> shownCovers(const std::vector<Artwork>& in) {
  std::vector<Artwork> out;
  for (const Artwork& a : in) {
    if (a.hasImage && (a.pictureType == Artwork::PictureType::other ||
                       a.pictureType == Artwork::PictureType::frontCover)) {
      out.push_back(a);
    }
  }
  return out;
}

}  // namespace orv::ArtworkMerge
