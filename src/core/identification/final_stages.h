#pragma once

#include <optional>

#include "identification/identification_run.h"
#include "identification/identification_service.h"

// Stages 12 to 15 of the recognition-first identification: the confidence
// gate with the confident row (ConfidenceGate), the file-artist copies and the
// wider official copy (FileArtistStages), then the heard song's order and the
// file-album copy first (FileAlbumCopyFirst) for the last row. See
// ShazamPrimaryStages::finalStages for what they receive and answer.
namespace orv::FinalStages {

// The confident row, or the heard row: the file's tags unchanged, the options
// with a heard copy of the file's song on the file's album first and the
// file-album copy put first, the sample hint (else the lead hint). None when
// no option is left after stage 14: the no-lead fallback answers then.
std::optional<IdentificationService::ReviewRow> row(IdentificationRun& run);

}  // namespace orv::FinalStages
