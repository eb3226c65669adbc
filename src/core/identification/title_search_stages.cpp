/*
 * Turns the first title search's hits into the run's pick. `run` settles the title copies,
 * completes them and hands the result to `pick`; the steps share their state through the
 * IdentificationRun, whose copies are rewritten in place, so the settling has to come before the
 * completion. Of these functions only `run` tests for the lead hint: the settling and the alias
 * search read it unchecked and need it set.
 */
#include "identification/title_search_stages.h"

#include <algorithm>
#include <iterator>

#include "identification/copy_filters.h"
#include "identification/lookup_answer.h"
#include "identification/pick_decision.h"
#include "identification/run_searches.h"
#include "matching/album_menu.h"
#include "recognition/album_homes.h"
#include "recognition/artist_comparisons.h"
#include "recognition/copy_finders.h"
#include "recognition/copy_rules.h"
#include "recognition/hint_rules.h"
#include "recognition/title_comparisons.h"
#include "recognition/version_rules.h"

namespace orv::TitleSearchStages {

namespace {

// The look-ups of one title search are bounded whatever it returned.
constexpr std::size_t kCompletedCopies = 4;

// The alias search's hits of the heard title: those new to the title hits
// join them; all of them give the title copies.
void takeAliasHits(IdentificationRun& run, const std::vector<Candidate>& hits) {
  std::vector<Candidate> heardTitle;
  std::copy_if(hits.begin(), hits.end(), std::back_inserter(heardTitle), [&](const Candidate& c) {
    return ShazamPrimaryRules::sameTitle(c.title, run.leadHint->title);
  });
  // The list grows as the loop goes, so a hit is also compared with the alias hits that joined
  // before it.
  for (const Candidate& hit : heardTitle) {
    if (!CopyFilters::holdsRecording(run.titleHits, hit)) run.titleHits.push_back(hit);
  }
  run.titleCopies = CopyFilters::sameCopies(run, heardTitle);
}

}  // namespace

void run(IdentificationRun& run) {
  if (!run.leadHint) return;
  settleTitleCopies(run);
  pick(run, completedCopies(run));
}

std::optional<std::vector<Candidate>> aliasSearch(const IdentificationRun& run) {
  const ShazamHint& lead = *run.leadHint;
  const std::optional<std::string> asked =
      ShazamPrimaryRules::fileArtistToAsk(run.current.artist, lead);
  // The hint's artist must be known present before the next line reads it, and the search title
  // before the last one does.
  if (!asked || !lead.artist || !run.searchTitle || run.cancelled()) return std::nullopt;
  const std::string alias = ShazamPrimaryRules::leadArtist(lead.artist).value_or(*lead.artist);
  if (!answerOr(false, [&] { return run.mb->artist(*asked, alias); })) return std::nullopt;
  return RunSearches::songSearch(run, *run.searchTitle, asked);
}

void settleTitleCopies(IdentificationRun& run) {
  run.titleCopies = CopyFilters::sameCopies(run, run.titleHits);
  if (run.titleCopies.empty()) {
    if (const std::optional<std::vector<Candidate>> hits = aliasSearch(run)) {
      takeAliasHits(run, *hits);
    }
  }
  if (ShazamPrimaryRules::isLive(*run.leadHint) && !run.titleCopies.empty()) {
    // The copy in front is the reference the others are matched with, so the order is settled
    // first. The test above keeps out an empty list, which has no front.
    const std::vector<Candidate> closest =
        ShazamPrimaryRules::closestFirst(run.titleCopies, run.fileDuration());
    run.titleCopies = ShazamPrimaryRules::samePerformanceCopies(closest, closest.front());
  }
}

std::vector<Candidate> completedCopies(const IdentificationRun& run) {
  std::vector<Candidate> completed;
  // With six copies the count is 4; if the second proves bootleg-only, three are returned and the
  // fifth is not tried.
  const std::size_t count = std::min(run.titleCopies.size(), kCompletedCopies);
  for (std::size_t i = 0; i < count; ++i) {
    if (run.cancelled()) continue;
    Candidate full = RunSearches::full(run, run.titleCopies[i]);
    if (!AlbumMenu::isBootlegOnly(full)) completed.push_back(std::move(full));
  }
  return completed;
}

void pick(IdentificationRun& run, const std::vector<Candidate>& completed) {
  const std::optional<Candidate> fused = ShazamPrimaryRules::merged(completed);
  // An earlier pick is overwritten in both cases, even by an absent pool candidate.
  run.pick = fused ? std::optional(PickDecision::passing(run, *fused)) : run.poolCandidate;
}

}  // namespace orv::TitleSearchStages
