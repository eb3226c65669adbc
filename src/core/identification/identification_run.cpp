/*
 * Builds a row without a proposal from copies of the run's url, tags and fingerprint, so the run
 * stays usable afterwards.
 */
#include "identification/identification_run.h"

namespace orv {

IdentificationService::ReviewRow IdentificationRun::rowProposingNothing(
    std::vector<CandidateSelection::ScoredCandidate> options,
    std::optional<ShazamHint> hint) const {
  return IdentificationService::ReviewRow::proposingNothing(url, current, fingerprint,
                                                            std::move(options), std::move(hint));
}

}  // namespace orv
