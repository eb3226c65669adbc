// The options search seeded from the file's tags or name.

#include "identification/identification_service.h"
#include "identification/lookup_answer.h"
#include "matching/candidate_scoring.h"
#include "matching/ranked_options.h"
#include "recognition/artist_filter.h"
#include "recognition/copy_rules.h"

namespace orv {

namespace {

// Tied to kFullPage below: with 100 hits asked for, a page of 99 still counts as complete and one
// of 100 as full.
constexpr std::int64_t kPage = 100;
// A first page of more hits than this may have left the song out.
constexpr std::size_t kFullPage = 99;
constexpr int kOptionLimit = 8;
// The second range after a full first page: any song length.
constexpr LengthRange kAnyLength{.lower = 0, .upper = 7200};

}  // namespace

// Ranks the first page at once when it is short enough to be complete. A full one is asked again
// by length, first inside `window`, then over any length, and the first range whose hits yield an
// option wins. An empty one under a seed artist leads to a search by title and window alone.
std::vector<CandidateSelection::ScoredCandidate> IdentificationService::seedOptions(
    const std::string& title, const std::optional<std::string>& seedArtist, const TagSet& current,
    const std::optional<LengthRange>& window, double fileDuration, MusicBrainzSearching& mb,
    std::stop_token stop) {
  const auto search = [&](const std::optional<std::string>& artist,
                          const std::optional<LengthRange>& range) {
    return answerOr(std::vector<Candidate>{}, [&] {
      return range ? mb.searchRecordings(title, artist, kPage, range)
                   : mb.searchRecordings(title, artist, kPage);
    });
  };
  const auto ranked = [&](const std::vector<Candidate>& hits) {
    return MusicBrainzSelection::rankedOptions(ShazamPrimaryRules::steadyOrder(hits), kOptionLimit,
                                               current.album, true, fileDuration);
  };

  const std::vector<Candidate> firstPage = search(seedArtist, std::nullopt);
  if (firstPage.size() > kFullPage) {
    std::vector<LengthRange> ranges;
    if (window) ranges.push_back(*window);
    ranges.push_back(kAnyLength);
    for (const LengthRange& range : ranges) {
      // After a stop request the remaining ranges are passed over, and the first page is still
      // ranked and returned.
      if (stop.stop_requested()) continue;
      auto options = ranked(search(seedArtist, range));
      if (!options.empty()) return options;
    }
    return ranked(firstPage);
  }
  if (firstPage.empty() && seedArtist && window && !stop.stop_requested()) {
    // This query leaves the artist out, so the filter has to drop songs of the same title by
    // others before the ranking.
    return ranked(CandidateSelection::filteringByArtist(search(std::nullopt, window), seedArtist));
  }
  return ranked(firstPage);
}

}  // namespace orv
