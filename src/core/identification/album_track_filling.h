#pragma once

#include "identification/identification_service.h"
#include "musicbrainz/candidate.h"

namespace orv::AlbumTrackNumbers {

// The review row with the found place written into its proposal (numbers of 0
// or less dropped), its difference recomputed and its kept own-artist album
// cleared; everything else kept.
IdentificationService::ReviewRow filling(const IdentificationService::ReviewRow& row,
                                         const AlbumTrackPlace& place);

}  // namespace orv::AlbumTrackNumbers
