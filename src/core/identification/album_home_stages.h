#pragma once

#include <functional>
#include <vector>

#include "identification/identification_run.h"
#include "matching/candidate_verdict.h"

// Stage 10 of the recognition-first identification, the last album stage:
// the pick's album homes (a live take heard live keeps its live albums over
// the studio albums the file does not name), the albums that hold the song
// only in later editions, and the hand-over to the album cut or, with the
// options ranked, to the final stages.
namespace orv::AlbumHomeStages {

using AlbumCut = std::function<void(IdentificationRun&)>;

// With a pick: the live-homes step, then the later-edition marking unless the
// task is cancelled (the stage's one await). Then, with the album-cut copy
// emptied and the live-on-file-album flag as the earlier stages left it,
// `albumCut` when the album-cut test holds (it sets the options itself);
// otherwise the options.
void run(IdentificationRun& run, const AlbumCut& albumCut);

// The pick with the plain studio albums other than the file's album marked
// later-edition only when it is a live take heard live that has an official
// live album, filed anew with the file's album tag as hint; the pick itself,
// still filed as before, when that marks nothing.
Candidate liveHomes(const IdentificationRun& run, const Candidate& pick);

// The pick holds no album home, while the file's tags carry a track number,
// a title naming the lead hint's song and an artist, and the task is not
// cancelled: the song may be a cut of a studio album.
bool takesAlbumCut(const IdentificationRun& run);

// The options of the row: every title hit (not only the copies the length
// and version filters kept, so that a file of unknown length still gets its
// options), then the sorted ISRC pool, ranked (8, the file's album tag as
// hint, studio albums first).
std::vector<CandidateSelection::ScoredCandidate> options(const IdentificationRun& run);

}  // namespace orv::AlbumHomeStages
