/*
 * Rebuilds the options offered after a pick that was not confident. fileArtistCopies comes first
 * and puts copies under the file's own artist in front, then the pick if it is missing, then the
 * other options. Its answer is the flag widerOfficialCopy takes, which searches a wider length
 * range only when that flag is false. Both read the lead hint, which must be set, and replace
 * run.options as a whole. Cancellation is tested before each request, so a stopped run keeps the
 * options built so far.
 */
#include "identification/file_artist_stages.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "identification/copy_filters.h"
#include "identification/lookup_answer.h"
#include "identification/run_searches.h"
#include "matching/album_choice.h"
#include "matching/album_menu.h"
#include "matching/candidate_scoring.h"
#include "matching/ranked_options.h"
#include "recognition/artist_comparisons.h"
#include "recognition/artist_filter.h"
#include "recognition/copy_finders.h"
#include "recognition/copy_rules.h"
#include "recognition/hint_rules.h"
#include "recognition/option_ordering.h"
#include "recognition/review_reason.h"
#include "recognition/title_comparisons.h"
#include "support/text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv::FileArtistStages {

namespace {

using Options = CopyFilters::Options;

constexpr std::int64_t kPage = 100;
constexpr int kOptionLimit = 8;
// Twice the run's window on either side of the file length.
constexpr double kWiderSeconds = 14.0;

std::vector<Candidate> artistSearch(const IdentificationRun& run, const std::string& title,
                                    const std::string& artist) {
  // Asks without a length window; the file's length is weighed afterwards, when fileArtistOptions
  // filters the answer.
  return answerOr(std::vector<Candidate>{},
                  [&] { return run.mb->searchRecordings(title, artist, kPage); });
}

// The copies of the file's title under the sample artist, ranked one by one.
Options fileArtistOptions(const IdentificationRun& run) {
  const std::optional<std::string> sampleArtist = ShazamPrimaryRules::fileArtistBehindSample(
      run.usableHints, *run.leadHint, run.current.artist);
  if (!sampleArtist) return {};
  const std::optional<std::string> title = text::trimmedNonEmpty(run.current.title);
  if (!title || run.cancelled()) return {};
  std::string query = CandidateSelection::searchSeedTitle(*title);
  // Shortening can leave nothing of a title; the trimmed title is then searched as it stands, so
  // the query is never empty.
  if (query.empty()) query = *title;

  std::vector<Candidate> answer = artistSearch(run, query, *sampleArtist);
  // Looks at the raw answer: recordings that the filter below would all reject still prevent the
  // second search.
  if (answer.empty()) {
    const std::optional<std::string> lead = ShazamPrimaryRules::leadArtist(sampleArtist);
    if (lead && !run.cancelled()) answer = artistSearch(run, query, *lead);
  }
  // Compares with the full title and the full sample artist, even when the answer came from the
  // shortened query or the lead name.
  return CopyFilters::oneOptionPerCopy(
      run, ShazamPrimaryRules::fileArtistCopies(answer, title, sampleArtist, run.current.album,
                                                run.fileDuration()));
}

std::set<std::string> recordingIDs(const Options& options) {
  std::set<std::string> ids;
  for (const auto& option : options) ids.insert(option.candidate.recordingID);
  return ids;
}

}  // namespace

CandidateSelection::ScoredCandidate pickOption(const Candidate& pick,
                                               const std::optional<std::string>& fileAlbum) {
  Candidate candidate = ShazamPrimaryRules::scored(pick, false);
  // Without a chosen release group the album fields stay as scored left them.
  if (const std::optional<ReleaseGroupRef> album =
          CandidateSelection::bestReleaseGroup(candidate.releaseGroups, fileAlbum)) {
    candidate.releaseGroupTitle = album->title;
    candidate.releaseGroupID = album->id;
    candidate.releaseGroupType = album->primaryType;
    candidate.releaseDate = album->firstReleaseDate;
  }
  return {std::move(candidate), 0, std::nullopt};
}

bool fileArtistCopies(IdentificationRun& run) {
  const Options byFileArtist = fileArtistOptions(run);
  Options options = byFileArtist;
  for (const auto& option : ShazamPrimaryRules::heardLiveTakeFirst(
           run.options, run.isrcPool, *run.leadHint, run.current.album)) {
    // Tested against the file-artist options alone, so earlier options are not compared with each
    // other.
    if (CopyFilters::notYetListed(byFileArtist, option)) options.push_back(option);
  }
  if (run.pick && !CopyFilters::holdsRecording(options, *run.pick) &&
      (options.empty() || !AlbumMenu::isBootlegOnly(*run.pick))) {
    // The list began as a copy of byFileArtist, so its size is the index just behind those
    // options: with 2 of them and 3 others, the pick goes in at index 2 and becomes the third of
    // six.
    options.insert(options.begin() + static_cast<std::ptrdiff_t>(byFileArtist.size()),
                   pickOption(*run.pick, run.current.album));
  }
  run.options = std::move(options);
  return !byFileArtist.empty();
}

void widerOfficialCopy(IdentificationRun& run, bool foundFileArtistCopies) {
  const ShazamHint& lead = *run.leadHint;
  // An empty list is left alone as well, so this stage only ever adds to options that exist.
  if (run.options.empty() || foundFileArtistCopies ||
      !ShazamPrimaryRules::needsWiderOfficialCopy(run.options, lead, run.current.title,
                                                  run.current.artist)) {
    return;
  }
  const std::optional<std::string> title = ShazamPrimaryRules::searchTitle(lead);
  const double length = run.fileDuration();
  if (!title || !(length > 0) || run.cancelled()) return;

  // A 200 s file is searched from 186 to 214 s, a 10 s file from 0 to 24 s.
  const LengthRange wider{.lower = std::max(length - kWiderSeconds, 0.0),
                          .upper = length + kWiderSeconds};
  const std::vector<Candidate> answer = answerOr(std::vector<Candidate>{}, [&] {
    return run.mb->searchRecordings(*title, lead.artist, kPage, wider);
  });
  // The IDs of the current options are handed over so that a recording already offered is not
  // picked again.
  const std::vector<Candidate> copies = ShazamPrimaryRules::widerOfficialCopies(
      ShazamPrimaryRules::steadyOrder(CandidateSelection::filteringByArtist(answer, lead.artist)),
      lead, length, recordingIDs(run.options));
  // Written before the cancellation test below, so the box is filled even when the run stops here.
  // A failed search also reads "none".
  if (const auto box = ShazamPrimaryRules::boundReasonBox()) {
    box->widerCopy = copies.empty() ? "none" : CopyFilters::lengthDescription(copies.front());
  }
  if (copies.empty() || run.cancelled()) return;

  const Candidate completed = RunSearches::full(run, copies.front());
  // Tested on the completed copy, not on the search answer; a bootleg-only one leaves run.options
  // unchanged.
  if (AlbumMenu::isBootlegOnly(completed)) return;
  Options options =
      MusicBrainzSelection::rankedOptions({completed}, kOptionLimit, run.current.album, true);
  // The limit applies to the new options only and the joined list is not cut: 2 new ones before 8
  // old ones make 10.
  options.insert(options.end(), run.options.begin(), run.options.end());
  run.options = std::move(options);
}

}  // namespace orv::FileArtistStages
