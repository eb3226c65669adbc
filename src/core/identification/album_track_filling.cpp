/*
 * Copies a review row and writes the found place into the copy's proposal. The proposal is
 * normalized before the difference is taken, so the difference describes the values that are
 * really proposed.
 */
#include "identification/album_track_filling.h"

namespace orv::AlbumTrackNumbers {

IdentificationService::ReviewRow filling(const IdentificationService::ReviewRow& row,
                                         const AlbumTrackPlace& place) {
  IdentificationService::ReviewRow out = row;
  out.proposed.trackNumber = place.track;
  out.proposed.trackTotal = place.trackTotal;
  out.proposed.discNumber = place.disc;
  out.proposed.discTotal = place.discTotal;
  out.proposed = TagNormalization::normalized(out.proposed);
  out.diff = TagDiff::between(out.current, out.proposed);
  out.keptOwnArtistsAlbum.reset();
  return out;
}

}  // namespace orv::AlbumTrackNumbers
