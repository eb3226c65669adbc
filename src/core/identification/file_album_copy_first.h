#pragma once

#include <vector>

#include "identification/identification_run.h"
#include "matching/candidate_verdict.h"
#include "recognition/shazam_hint.h"

// The last step the options of a row that proposes nothing go through: when
// the file's tags name an album and the first option does not fit the file
// (more than 7 s off its length, or another version away from its album), the
// copy of the song on the file's own album is put first, searched for and
// added when no option is one.
namespace orv::FileAlbumCopyFirst {

using Options = std::vector<CandidateSelection::ScoredCandidate>;

// Asks nothing and answers the options unchanged without a real album (none,
// blank, "unknown", "unknown album"), a file title or a file artist. The
// length step searches the file's album (25, the run's window) for a copy
// within 1 s of the file and answers at once when that changes the first
// option; the version step searches the file's album (25, no window) under
// the file's title and then the titles of hints by the file's artist until
// one gives a copy of the file's version. A found copy not listed yet is
// completed, placed on its album (the file's album as hint) and appended with
// the search hit's score before the reordering. At most one completion per
// step; cancellation skips the searches and completions left.
Options options(const IdentificationRun& run, Options options,
                const std::vector<ShazamHint>& hints);

}  // namespace orv::FileAlbumCopyFirst
