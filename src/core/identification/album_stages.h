#pragma once

#include "identification/identification_run.h"

// Stages 6 to 11 of the recognition-first identification: more copies and the
// studio-album search, the song's own live album, the file's own album, the
// merged copies, album homes and later editions, the album cut, and the
// options. See ShazamPrimaryStages::albumStages for what they receive and
// leave.
namespace orv::AlbumStages {

// Not built yet: leaves the run as it comes (no options).
void run(IdentificationRun& run);

}  // namespace orv::AlbumStages
