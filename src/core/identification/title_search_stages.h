#pragma once

#include <optional>
#include <vector>

#include "identification/identification_run.h"
#include "musicbrainz/candidate.h"

// Stages 4 and 5 of the recognition-first identification: the title copies of
// the first title search, the alias question and its second search, the
// completed copies and the pick. See ShazamPrimaryStages::titleSearch for
// what they receive and leave.
//
// The stages ask at most: the alias question, the second title search (only
// after a yes) and four recording look-ups, in that order, one at a time.
namespace orv::TitleSearchStages {

// Stages 4 and 5 in order: settles the title copies, completes the first
// four and sets the pick from them (the pool candidate when none is left).
void run(IdentificationRun& run);

// Stage 4, first half: the title copies of the first search's hits; when
// there are none, the alias question and, after a yes, the title copies of
// the second search under the file's artist (its hits of the heard title
// join the title hits). For a live song the copies are then narrowed to the
// performance of the copy closest to the file's length, that copy first.
void settleTitleCopies(IdentificationRun& run);

// The hits of the title search under the file's artist, when the music
// database knows that artist under the heard artist's (lead) name; none when
// there is nothing to ask, the task is cancelled, or the answer is no or
// fails. A yes is searched at once, without another cancellation test.
std::optional<std::vector<Candidate>> aliasSearch(const IdentificationRun& run);

// Stage 4, second half: the first four title copies completed by a look-up
// of their recording id (each skipped once the task is cancelled), without
// those whose every album is a bootleg. No later copy takes a dropped one's
// place.
std::vector<Candidate> completedCopies(const IdentificationRun& run);

// Stage 5: the completed copies fused into one recording holding all their
// albums, as a passing pick decided with the file's album; the pool
// candidate (possibly none) when nothing was completed.
void pick(IdentificationRun& run, const std::vector<Candidate>& completed);

}  // namespace orv::TitleSearchStages
