/*
 * Gathers the recordings filed under the heard ISRCs into one pool, then judges that pool against
 * the lead hint. The two stages talk only through the run: poolISRCs leaves `isrcPool`, which
 * judgePool reads, so it has to run first. judgePool then either sets the pick or fills
 * `titleHits`, and its return value tells the caller which of the two happened.
 */
#include "identification/isrc_pool_stages.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "identification/copy_filters.h"
#include "identification/lookup_answer.h"
#include "identification/run_searches.h"
#include "matching/candidate_scoring.h"
#include "recognition/copy_rules.h"
#include "recognition/title_comparisons.h"
#include "recognition/version_rules.h"

namespace orv::IsrcPoolStages {

namespace {

// Recordings of one ISRC answer that are completed and pooled.
constexpr std::size_t kCompletedPerISRC = 4;
constexpr double kEarlyPickSeconds = 7.0;

}  // namespace

std::vector<std::string> isrcList(const std::vector<ShazamHint>& usableHints) {
  std::vector<std::string> list;
  for (const ShazamHint& hint : usableHints) {
    const std::optional<std::string> isrc = hint.usableISRC();
    if (isrc && std::find(list.begin(), list.end(), *isrc) == list.end()) list.push_back(*isrc);
  }
  return list;
}

void poolISRCs(IdentificationRun& run) {
  run.titleHits.clear();
  run.titleCopies.clear();
  std::vector<Candidate> pool;
  for (const std::string& isrc : isrcList(run.usableHints)) {
    // After a cancel the remaining ISRCs are passed over, but what is already pooled is kept.
    if (run.cancelled()) continue;
    const std::vector<Candidate> hits = ShazamPrimaryRules::steadyOrder(
        answerOr(std::vector<Candidate>{}, [&] { return run.mb->lookupByISRC(isrc); }));
    // Once an ISRC has answered, its hits are completed without further tests.
    const std::size_t count = std::min(hits.size(), kCompletedPerISRC);
    for (std::size_t i = 0; i < count; ++i) {
      // Tested before the look-up, so a recording listed under two ISRCs is completed and pooled
      // once.
      if (CopyFilters::holdsRecording(pool, hits[i])) continue;
      pool.push_back(ShazamPrimaryRules::measuredByPressing(RunSearches::full(run, hits[i]),
                                                            run.fileDuration()));
    }
  }
  // The pool grew ISRC by ISRC, so it is put in order again as a whole.
  run.isrcPool = ShazamPrimaryRules::steadyOrder(pool);
}

// A missing length counts as 0 and fails. With a file of 200 s, a recording of 207 s passes and
// one of 207.5 s does not.
bool isEarlyPick(const Candidate& candidate, double fileDuration, const ShazamHint& lead) {
  const double length = candidate.recordingDuration.value_or(0);
  return length > 0 && fileDuration > 0 && std::abs(length - fileDuration) <= kEarlyPickSeconds &&
         ShazamPrimaryRules::sameVersion(candidate, lead);
}

Next judgePool(IdentificationRun& run) {
  // The lead hint must be set; there is no test for it here.
  const ShazamHint& lead = *run.leadHint;
  std::vector<Candidate> input;
  std::copy_if(run.isrcPool.begin(), run.isrcPool.end(), std::back_inserter(input),
               [&](const Candidate& c) { return ShazamPrimaryRules::sameVersion(c, lead); });
  // Without a copy of the lead hint's version, the whole pool is judged rather than nothing.
  if (input.empty()) input = run.isrcPool;
  std::vector<Candidate> passing;
  std::transform(input.begin(), input.end(), std::back_inserter(passing),
                 [](const Candidate& c) { return ShazamPrimaryRules::scored(c, true); });
  run.poolVerdict = CandidateSelection::bestCandidate(passing, run.fileDuration(),
                                                      run.current.title, run.current.album);
  run.poolCandidate = run.poolVerdict.candidate;

  // When there is no search title, or the task is cancelled, control falls through and the pool
  // candidate becomes the pick without being early.
  if (!(run.poolCandidate && isEarlyPick(*run.poolCandidate, run.fileDuration(), lead))) {
    run.searchTitle = ShazamPrimaryRules::searchTitle(lead);
    if (run.searchTitle && !run.cancelled()) {
      run.titleHits = RunSearches::songSearch(run, *run.searchTitle, lead.artist);
      return Next::titleSearch;
    }
  }
  run.pick = run.poolCandidate;
  return Next::albumStages;
}

}  // namespace orv::IsrcPoolStages
