/*
 * Identifies a file along a single road and always answers with a row that proposes nothing. With
 * a music database, the recogniser is asked first; a hint that isn't empty leads to ISRC and title
 * look-ups, with seeded searches behind them. Without such a hint the seeded searches run
 * directly, and Discogs is asked when they give no options or there is no music database. Failed
 * look-ups count as empty answers, so each step simply hands on to the next.
 */
#include "identification/older_identification.h"

#include "identification/lookup_answer.h"
#include "matching/candidate_scoring.h"
#include "matching/filename_query_seed.h"
#include "matching/ranked_options.h"
#include "recognition/artist_filter.h"

namespace orv::OlderIdentification {

namespace {

using Options = std::vector<CandidateSelection::ScoredCandidate>;

// Many more hits are fetched than options shown, which leaves the ranking something to choose
// from.
constexpr std::int64_t kSearchLimit = 25;
constexpr int kOptionLimit = 8;

// The options of the one recognised hint: its title hits (kept by its artist)
// before its ISRC hits.
Options hintOptions(MusicBrainzSearching& mb, const ShazamHint& hint, const TagSet& current,
                    const std::stop_token& stop) {
  std::vector<Candidate> isrcHits;
  // There is no cancel test here because `row` makes one just before calling.
  if (const auto isrc = hint.usableISRC()) {
    isrcHits = answerOr(std::vector<Candidate>{}, [&] { return mb.lookupByISRC(*isrc); });
  }
  std::vector<Candidate> hits;
  // A task cancelled during the ISRC look-up skips the title search but still ranks the ISRC hits.
  if (const auto title = hint.usableTitle(); title && !stop.stop_requested()) {
    hits = CandidateSelection::filteringByArtist(
        answerOr(std::vector<Candidate>{},
                 [&] { return mb.searchRecordings(*title, hint.artist, kSearchLimit); }),
        hint.artist);
  }
  // ISRC hits join after the artist filter, so one credited to a differently written artist is not
  // filtered out here.
  hits.insert(hits.end(), isrcHits.begin(), isrcHits.end());
  return MusicBrainzSelection::rankedOptions(hits, kOptionLimit, current.album, true);
}

Options olderDiscogsOptions(DiscogsSearching& discogs, const std::string& url,
                            const TagSet& current, const std::stop_token& stop) {
  const FilenameQuerySeed::Seed seed = FilenameQuerySeed::seed(url, current);
  if (!seed.title || stop.stop_requested()) return {};
  const std::vector<Candidate> hits = answerOr(std::vector<Candidate>{}, [&] {
    return discogs.search(*seed.title, seed.artist, kOptionLimit);
  });
  return DiscogsSelection::rankedOptions(hits, kOptionLimit, current.album);
}

}  // namespace

Options seedSearchOptions(const std::string& url, const TagSet& current, MusicBrainzSearching& mb,
                          std::stop_token stop) {
  const FilenameQuerySeed::Seed seed = FilenameQuerySeed::seed(url, current);
  if (!seed.title || stop.stop_requested()) return {};
  // The seed title stays in front, so a retry is searched only when the titles before it ranked
  // into no options.
  std::vector<std::string> titles{*seed.title};
  for (std::string& retry : FilenameQuerySeed::retryTitles(*seed.title)) {
    titles.push_back(std::move(retry));
  }
  for (const std::string& title : titles) {
    if (stop.stop_requested()) continue;
    const std::vector<Candidate> hits = answerOr(std::vector<Candidate>{}, [&] {
      return mb.searchRecordings(title, seed.artist, kSearchLimit);
    });
    Options options = MusicBrainzSelection::rankedOptions(hits, kOptionLimit, current.album, true);
    // The test is on ranked options, not on hits: hits that all drop out in ranking also lead to
    // the next title.
    if (!options.empty()) return options;
  }
  return {};
}

IdentificationService::ReviewRow row(const IdentificationService& service, const std::string& url,
                                     const TagSet& current, const Fingerprint& fingerprint,
                                     std::stop_token stop) {
  const auto rowWith = [&](Options options, std::optional<ShazamHint> hint) {
    return IdentificationService::ReviewRow::proposingNothing(url, current, fingerprint,
                                                              std::move(options), std::move(hint));
  };

  // The service keeps ownership; `mb` is only borrowed for this call.
  if (MusicBrainzSearching* mb = service.musicBrainzSearch.get(); mb && !stop.stop_requested()) {
    std::optional<ShazamHint> hint;
    if (service.shazam) {
      hint = answerOr(std::optional<ShazamHint>{}, [&] { return service.shazam->recognize(url); });
    }
    if (hint && !hint->isEmpty() && !stop.stop_requested()) {
      Options options = hintOptions(*mb, *hint, current, stop);
      if (options.empty()) options = seedSearchOptions(url, current, *mb, stop);
      // A heard hint settles the row here, even with no options, so that the row can show what was
      // heard. Discogs is not asked on this branch.
      return rowWith(std::move(options), std::move(hint));
    }
    if (Options options = seedSearchOptions(url, current, *mb, stop); !options.empty()) {
      return rowWith(std::move(options), std::nullopt);
    }
  }
  if (service.discogsSearch && !stop.stop_requested()) {
    if (Options options = olderDiscogsOptions(*service.discogsSearch, url, current, stop);
        !options.empty()) {
      return rowWith(std::move(options), std::nullopt);
    }
  }
  // Reached when no source gave options or the task was cancelled on the way, so callers get a row
  // in either case.
  return rowWith({}, std::nullopt);
}

}  // namespace orv::OlderIdentification
