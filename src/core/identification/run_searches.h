#pragma once

#include <optional>
#include <string>
#include <vector>

#include "identification/identification_run.h"
#include "musicbrainz/candidate.h"

// The look-ups the stages of a run share. Both read the run's music database
// and window, never fail, and keep nothing between calls.
namespace orv::RunSearches {

// The run's title search: one page of 100 recordings of `title` by `artist`
// inside the run's window, narrowed to the copies credited to `artist`
// (`kept`), each recording once (the first one found stays). When fewer than
// three remain and the artist credit names several artists, the lead artist
// is searched once more (unless the task is cancelled) and its new copies,
// narrowed by the whole credit, join. In steady order. A failed search counts
// as one that found nothing.
std::vector<Candidate> songSearch(const IdentificationRun& run, const std::string& title,
                                  const std::optional<std::string>& artist);

// One answer narrowed to the copies credited to `artist`: those that the
// artist filter keeps, then the copies of `title` whose credited names meet the
// artist's that the filter left out (their ids also go into a bound reason
// box's credited copies).
std::vector<Candidate> kept(const std::vector<Candidate>& hits, const std::string& title,
                            const std::optional<std::string>& artist);

// The candidate completed by a look-up of its recording id: the answer as the
// database built it, or the candidate unchanged when the look-up answers
// nothing or fails. Makes no cancellation test of its own.
Candidate full(const IdentificationRun& run, const Candidate& candidate);

}  // namespace orv::RunSearches
