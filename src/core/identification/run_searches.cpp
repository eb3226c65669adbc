/*
 * Runs the MusicBrainz searches of a run and tidies their answers. songSearch asks for a title and
 * artist, lets `kept` drop hits by other artists, widens to the lead artist when few copies
 * remain, and returns them in steady order. `full` completes a single candidate by its id. Failed
 * requests count as empty answers.
 */
#include "identification/run_searches.h"

#include <set>

#include "identification/lookup_answer.h"
#include "matching/candidate_scoring.h"
#include "recognition/artist_comparisons.h"
#include "recognition/artist_filter.h"
#include "recognition/copy_rules.h"
#include "recognition/review_reason.h"

namespace orv::RunSearches {

namespace {

constexpr std::int64_t kPage = 100;
// Fewer copies than this after the first search widen it to the lead artist.
constexpr std::size_t kEnoughCopies = 3;

std::vector<Candidate> search(const IdentificationRun& run, const std::string& title,
                              const std::optional<std::string>& artist) {
  return answerOr(std::vector<Candidate>{},
                  [&] { return run.mb->searchRecordings(title, artist, kPage, run.window); });
}

// Appends the copies whose recording is not listed yet.
void addingNew(std::vector<Candidate>& list, std::set<std::string>& ids,
               const std::vector<Candidate>& copies) {
  for (const Candidate& copy : copies) {
    if (ids.insert(copy.recordingID).second) list.push_back(copy);
  }
}

}  // namespace

std::vector<Candidate> kept(const std::vector<Candidate>& hits, const std::string& title,
                            const std::optional<std::string>& artist) {
  // Hits that pass the artist filter come first; those that only credit the artist are added
  // behind them.
  std::vector<Candidate> result = CandidateSelection::filteringByArtist(hits, artist);
  std::set<std::string> byArtist;
  for (const Candidate& c : result) byArtist.insert(c.recordingID);
  const auto box = ShazamPrimaryRules::boundReasonBox();
  for (const Candidate& c : ShazamPrimaryRules::creditingArtist(hits, artist, title)) {
    if (byArtist.contains(c.recordingID)) continue;
    // Only copies that the artist filter alone would have lost are noted, and only while a box is
    // bound.
    if (box) box->creditedCopies.push_back(c.recordingID);
    result.push_back(c);
  }
  return result;
}

std::vector<Candidate> songSearch(const IdentificationRun& run, const std::string& title,
                                  const std::optional<std::string>& artist) {
  std::vector<Candidate> list;
  std::set<std::string> ids;
  addingNew(list, ids, kept(search(run, title, artist), title, artist));
  // With two copies kept, the search is repeated for the lead artist; with three it is not. If the
  // second answer keeps three copies and one is already listed, the list ends with four.
  if (list.size() < kEnoughCopies) {
    const std::optional<std::string> lead = ShazamPrimaryRules::leadArtist(artist);
    // The search uses the lead artist, but the hits are still judged against the full artist of
    // the hint.
    if (lead && !run.cancelled())
      addingNew(list, ids, kept(search(run, title, lead), title, artist));
  }
  return ShazamPrimaryRules::steadyOrder(list);
}

Candidate full(const IdentificationRun& run, const Candidate& candidate) {
  std::optional<Candidate> answer = answerOr(
      std::optional<Candidate>{}, [&] { return run.mb->lookupRecording(candidate.recordingID); });
  // If the look-up fails or finds nothing, the candidate is returned as it came, so callers always
  // have a recording to work with.
  return answer ? std::move(*answer) : candidate;
}

}  // namespace orv::RunSearches
