#pragma once

#include <string>
#include <vector>

#include "identification/identification_run.h"
#include "musicbrainz/candidate.h"
#include "recognition/shazam_hint.h"

// Stages 2 and 3 of the recognition-first identification: the recordings
// under the heard ISRCs, and the pick they may give at once. Both run only
// with a lead hint.
namespace orv::IsrcPoolStages {

// Where the run goes after stage 3.
enum class Next {
  titleSearch,  // the title search has answered into `titleHits`: stages 4 and 5
  albumStages,  // the pick is set (the pool candidate, possibly absent): stage 6
};

// Stage 2: each distinct usable ISRC is looked up (skipped once the task is
// cancelled); of each answer, in steady order, the first four recordings not
// pooled yet are completed by a look-up of their id (the hit itself when that
// answers nothing), measured by their closest pressing and pooled. Sets the
// run's ISRC pool in steady order; empties the title hits and copies.
void poolISRCs(IdentificationRun& run);

// Stage 3: the pool verdict over the passing-pick forms of the pooled copies
// of the lead hint's version (of the whole pool when none is), and the early
// pick when the pool candidate is within 7 s of the file and of the lead
// hint's version. Without the early pick, the lead hint's search title is
// searched (unless the task is cancelled) with the run's title search.
Next judgePool(IdentificationRun& run);

// The distinct usable ISRCs of the hints, in hint order (exact text after
// trimming: two spellings in different case are two ISRCs).
std::vector<std::string> isrcList(const std::vector<ShazamHint>& usableHints);

// The candidate may be picked without a title search: its recording length
// and the file's are both above 0 and at most 7 s apart, and it is the lead
// hint's version.
bool isEarlyPick(const Candidate& candidate, double fileDuration, const ShazamHint& lead);

}  // namespace orv::IsrcPoolStages
