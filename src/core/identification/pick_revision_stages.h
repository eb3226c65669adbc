#pragma once

#include "identification/identification_run.h"

// How the album stages revise the pick before its album homes are settled:
// stage 7 makes the song's live take on the file's own live album the pick at
// once; after stage 8 a completed copy of the file's own album (or own live
// album) replaces the pick; otherwise stage 9 merges the pick with the album
// copies (and the completed first file-album hit) and files it anew. Every
// road leaves a pick and the live-on-file-album flag.
namespace orv::PickRevisionStages {

// Stage 7: the own live album copy, completed, becomes the pick; the file's
// album is taken as found (the album copies play no further part) and the
// pick is live on the file's album.
void takeOwnLiveAlbumCopy(IdentificationRun& run);

// After stage 8, or straight after stage 6 when the file's album was not
// searched: the completed own album or own live album copy replaces the pick
// (live on the file's album only for the live one); otherwise stage 9.
void settle(IdentificationRun& run);

// Stage 9: the pick, the album copies and the completed first file-album hit
// (if any) fused into one recording that keeps the pick's identity and
// carries all their albums, filed anew with the file's album tag as hint.
void merge(IdentificationRun& run);

}  // namespace orv::PickRevisionStages
