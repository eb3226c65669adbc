#pragma once

#include "identification/identification_run.h"
#include "matching/candidate_verdict.h"

// Stages 13 and 14 of the recognition-first identification, after a pick
// that was not confident: the options the last row offers, widened by the
// copies under the file's own artist (when the hints show that artist behind
// a sample) and by an official copy of the heard song a little outside the
// run's window (when no option is one).
namespace orv::FileArtistStages {

// Stage 13: the run's options become the file-artist options (the copies of
// the file's title under the sample artist, each ranked on its own), then
// the heard-ordered options of other recordings, with the pick as an
// unscored option behind the file-artist ones when no option is its
// recording (a bootleg-only pick only into an otherwise empty list). Answers
// whether any file-artist option was found. Searches at most twice: the
// sample artist, then its lead name when the first answer is empty.
bool fileArtistCopies(IdentificationRun& run);

// Stage 14, only without file-artist options: when no option is an official
// copy of the heard song, searches the heard title and artist within 14 s of
// the file, completes the closest official copy of another recording and
// puts its ranked options in front (not a bootleg-only one). Writes a bound
// reason box's wider copy.
void widerOfficialCopy(IdentificationRun& run, bool foundFileArtistCopies);

// The pick as an option of score 0: its unscored form on the album chosen
// with the file's album as hint (the group's primary type as the kind).
CandidateSelection::ScoredCandidate pickOption(const Candidate& pick,
                                               const std::optional<std::string>& fileAlbum);

}  // namespace orv::FileArtistStages
