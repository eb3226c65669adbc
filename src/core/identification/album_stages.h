#pragma once

#include "identification/identification_run.h"

// Stages 6 to 10 of the recognition-first identification, and the hand-over
// to the album cut (stage 11): more copies and the studio-album search, the
// song's own live album, the file's own album, the merged copies, album homes
// and later editions, and the options. See ShazamPrimaryStages::albumStages
// for what they receive and leave.
//
//   no pick                    -> stage 10's hand-over (no album cut)
//   a pick, task cancelled     -> stage 10
//   a pick                     -> 6 -> 7 (own live album copy)           -> 10
//                                   -> 8 (file's album) -> replaced or 9 -> 10
//                                   -> 9                                 -> 10
namespace orv::AlbumStages {

void run(IdentificationRun& run);

// Stages 6 to 9 with a pick and a lead hint: the pick revised over the
// song's other copies and the file's own album.
void revisePick(IdentificationRun& run);

}  // namespace orv::AlbumStages
