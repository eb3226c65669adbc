#pragma once

#include "identification/identification_run.h"

// Stage 11 of the recognition-first identification: the album-cut search and
// completion, the album cut's placement and later editions, and the options
// when the album cut is taken. The album stages hand over to it at the end of
// stage 10 when the album-cut test holds.
namespace orv::AlbumCutStages {

// Not built yet: leaves the run as it comes.
void run(IdentificationRun& run);

}  // namespace orv::AlbumCutStages
