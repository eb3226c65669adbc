/*
 * Settles one candidate as the pick by running the usual verdict over a list of one. `passing`
 * first scores the copy as a sure match and then goes through `decided`, so both file the pick
 * under an album by the same rule.
 */
#include "identification/pick_decision.h"

#include "matching/candidate_scoring.h"
#include "recognition/copy_rules.h"

namespace orv::PickDecision {

Candidate decided(const IdentificationRun& run, const Candidate& candidate) {
  const CandidateSelection::Verdict verdict = CandidateSelection::bestCandidate(
      {candidate}, run.fileDuration(), run.current.title, run.current.album);
  // One candidate always gives a verdict with a candidate.
  return verdict.candidate.value_or(candidate);
}

Candidate passing(const IdentificationRun& run, const Candidate& copy) {
  return decided(run, ShazamPrimaryRules::scored(copy, true));
}

}  // namespace orv::PickDecision
