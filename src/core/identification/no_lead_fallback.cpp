/*
 * Builds the row for a run that has no lead hint, offering options but proposing no tags. The row
 * function notes a reason, picks the hint to show and collects options: first from searches on the
 * seed title and its retries, then from Discogs if those gave none. A missing seed title or a
 * cancelled task leaves the options empty, and the row is still returned.
 */
#include "identification/no_lead_fallback.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "identification/file_album_copy_first.h"
#include "identification/lookup_answer.h"
#include "matching/filename_query_seed.h"
#include "matching/ranked_options.h"
#include "recognition/review_reason.h"
#include "textkeys/placeholder_tags.h"

namespace orv::NoLeadFallback {

namespace {

using Options = FileAlbumCopyFirst::Options;

constexpr std::int64_t kDiscogsLimit = 8;

// Without a bound box there is nowhere to write and nothing happens. "no-shazam" replaces whatever
// reason stood there, while "no-options" only fills an empty one, so a reason noted earlier
// survives.
void noteReason(const IdentificationRun& run) {
  const auto box = ShazamPrimaryRules::boundReasonBox();
  if (!box) return;
  if (run.usableHints.empty()) {
    box->reason = "no-shazam";
  } else if (box->reason.empty()) {
    box->reason = "no-options";
  }
}

// The options of the first search title that gives any.
Options seededOptions(const IdentificationRun& run, const FilenameQuerySeed::Seed& seed) {
  // `options` has already checked that the seed has a title. It goes first and the retries follow,
  // since the first title with options ends the search.
  std::vector<std::string> titles = {*seed.title};
  const std::vector<std::string> retries = FilenameQuerySeed::retryTitles(*seed.title);
  titles.insert(titles.end(), retries.begin(), retries.end());
  // A placeholder album ("Unknown Album") is no album to prefer.
  const TagSet current = PlaceholderTags::withoutPlaceholders(run.current);
  for (const std::string& title : titles) {
    if (run.cancelled()) continue;
    Options options = IdentificationService::seedOptions(title, seed.artist, current, run.window,
                                                         run.fileDuration(), *run.mb, run.stop);
    if (!options.empty())
      return FileAlbumCopyFirst::options(run, std::move(options), run.usableHints);
  }
  return {};
}

Options discogsOptions(const IdentificationRun& run, const FilenameQuerySeed::Seed& seed) {
  // The Discogs search is optional, so a run without one simply gives no options.
  if (!run.discogsSearch || run.cancelled()) return {};
  return DiscogsSelection::rankedOptions(
      answerOr(std::vector<Candidate>{},
               [&] { return run.discogsSearch->search(*seed.title, seed.artist, kDiscogsLimit); }),
      static_cast<int>(kDiscogsLimit), run.current.album);
}

Options options(const IdentificationRun& run) {
  // The seed is taken once, so both searches start from the same title and artist.
  const FilenameQuerySeed::Seed seed = FilenameQuerySeed::seed(run.url, run.current);
  if (!seed.title || run.cancelled()) return {};
  Options options = seededOptions(run, seed);
  if (!options.empty()) return options;
  return discogsOptions(run, seed);
}

}  // namespace

IdentificationService::ReviewRow row(IdentificationRun& run) {
  noteReason(run);
  // The hint is copied, so the run keeps its own.
  std::optional<ShazamHint> hint = run.sampleHint;
  if (!hint && !run.usableHints.empty()) hint = run.usableHints.front();
  return run.rowProposingNothing(options(run), std::move(hint));
}

}  // namespace orv::NoLeadFallback
