/*
 * Brings the copy on the file's own album to the front when the leading option has another length
 * or version. A length step runs first and ends the work if it changes the leader; otherwise a
 * version step follows. Both steps share one pattern: look for a fitting option, search the file's
 * album if there is none, append the closest hit, then reorder. The append must come before the
 * reordering, which can only move options already in the list.
 */
#include "identification/file_album_copy_first.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "identification/copy_filters.h"
#include "identification/lookup_answer.h"
#include "identification/run_searches.h"
#include "matching/album_choice.h"
#include "matching/candidate_scoring.h"
#include "recognition/artist_comparisons.h"
#include "recognition/artist_filter.h"
#include "recognition/copy_rules.h"
#include "recognition/option_ordering.h"
#include "support/text.h"
#include "textkeys/candidate_text_keys.h"
#include "textkeys/placeholder_tags.h"

namespace orv::FileAlbumCopyFirst {

namespace {

// Passed with each album search as its result limit.
constexpr std::int64_t kPage = 25;

// The file's texts the step compares and searches with.
struct FileTexts {
  std::string album;   // trimmed, letter case kept
  std::string title;   // trimmed
  std::string artist;  // trimmed
  // Seed form of the title used for searching, never empty; the comparisons use the plain title.
  std::string searchTitle;
};

// A ripper's placeholders ("Unknown Album", "Track 07") name nothing to
// search for.
std::optional<FileTexts> fileTexts(const TagSet& tags) {
  // Placeholders go before any field is read, so a placeholder album ends the step just as a
  // missing one does.
  const TagSet current = PlaceholderTags::withoutPlaceholders(tags);
  if (!current.album) return std::nullopt;
  const std::string album = text::trim(*current.album);
  if (album.empty()) return std::nullopt;
  const std::optional<std::string> title = text::trimmedNonEmpty(current.title);
  const std::optional<std::string> artist = text::trimmedNonEmpty(current.artist);
  if (!title || !artist) return std::nullopt;
  std::string searchTitle = CandidateSelection::searchSeedTitle(*title);
  // Reducing a title to its seed can leave nothing, and the search then falls back to the full
  // trimmed title.
  if (searchTitle.empty()) searchTitle = *title;
  return FileTexts{album, *title, *artist, std::move(searchTitle)};
}

using CopyTest = std::function<bool(const Candidate&)>;

bool anyOptionPasses(const Options& options, const CopyTest& test) {
  return std::any_of(
      options.begin(), options.end(),
      [&](const CandidateSelection::ScoredCandidate& o) { return test(o.candidate); });
}

// The copies of one album search that pass the test, in steady order.
std::vector<Candidate> fileAlbumCopies(const IdentificationRun& run, const FileTexts& file,
                                       const std::string& title,
                                       const std::optional<LengthRange>& range,
                                       const CopyTest& test) {
  // A search that gives no answer counts as an empty result, so the step goes on with the options
  // it already has.
  const std::vector<Candidate> answer = answerOr(std::vector<Candidate>{}, [&] {
    return run.mb->searchRecordingsOnRelease(title, file.artist, file.album, kPage, range);
  });
  std::vector<Candidate> copies;
  // The artist filter comes first, then the steady ordering, so the kept copies do not depend on
  // the order in which the search returned them.
  for (const Candidate& c : ShazamPrimaryRules::steadyOrder(
           CandidateSelection::filteringByArtist(answer, file.artist))) {
    if (test(c)) copies.push_back(c);
  }
  return copies;
}

// Appends the copy closest to the file, completed when the completed record
// still passes the test, placed on its album; the hit's own score ranks it.
void addClosest(const IdentificationRun& run, const FileTexts& file, Options& options,
                const std::vector<Candidate>& copies, const CopyTest& test) {
  if (copies.empty()) return;
  const Candidate best = ShazamPrimaryRules::closestFirst(copies, run.fileDuration()).front();
  // The copy may already be listed in a form that failed the test, so the check by recording id is
  // still needed to avoid a second entry. It also comes before the completion, which saves that
  // lookup.
  if (run.cancelled() || CopyFilters::holdsRecording(options, best)) return;
  const Candidate completed = RunSearches::full(run, best);
  // The completed record can carry details that no longer pass, such as another length. The search
  // hit is then used instead, since it did pass.
  const Candidate& chosen = test(completed) ? completed : best;
  const std::optional<ReleaseGroupRef> album =
      CandidateSelection::bestReleaseGroup(chosen.releaseGroups, file.album);
  // The score comes from the hit even when the completed record is used: a hit scored 90 is
  // appended with 90 whatever score the completed record holds. Without a release group to place
  // it on, the copy goes in as it is.
  options.push_back(
      {album ? CandidateSelection::resolving(chosen, *album) : chosen, best.score, std::nullopt});
}

// An empty list gives no id, so two lists can be compared without checking their sizes first.
std::optional<std::string> firstID(const Options& options) {
  if (options.empty()) return std::nullopt;
  return options.front().candidate.recordingID;
}

// The search title, then the titles of the hints by the file's artist, each
// once.
std::vector<std::string> versionTitles(const FileTexts& file,
                                       const std::vector<ShazamHint>& hints) {
  std::vector<std::string> titles = {file.searchTitle};
  for (const ShazamHint& hint : hints) {
    // A hint by another artist is left out because the search always uses the file's artist, and
    // its title would be paired with the wrong name.
    if (!ShazamPrimaryRules::sharesArtist(hint.artist, file.artist)) continue;
    const std::optional<std::string> heard = text::trimmedNonEmpty(hint.title);
    if (!heard) continue;
    std::string title = CandidateSelection::searchSeedTitle(*heard);
    if (title.empty()) title = *heard;
    // Titles are compared as exact text after reduction. If the file's "Song" and a heard title
    // both reduce to "Song", one search is made, while "song" would be searched separately.
    if (std::find(titles.begin(), titles.end(), title) == titles.end()) titles.push_back(title);
  }
  return titles;
}

}  // namespace

// Works on its own copy of the options, so the caller's list stays unchanged and the result must
// be taken from the return value.
Options options(const IdentificationRun& run, Options options,
                const std::vector<ShazamHint>& hints) {
  const std::optional<FileTexts> file = fileTexts(run.current);
  if (!file) return options;
  const double length = run.fileDuration();

  if (ShazamPrimaryRules::leadsAnotherLength(options, length)) {
    const CopyTest isCopy = [&](const Candidate& c) {
      return ShazamPrimaryRules::isFileAlbumCopy(c, file->title, file->artist, file->album, length);
    };
    if (!anyOptionPasses(options, isCopy) && !run.cancelled()) {
      // The run's length window suits this step because the copy wanted is one of the file's own
      // length.
      addClosest(run, *file, options,
                 fileAlbumCopies(run, *file, file->searchTitle, run.window, isCopy), isCopy);
    }
    Options reordered = ShazamPrimaryRules::fileAlbumCopyFirst(options, file->title, file->artist,
                                                               file->album, length);
    // Only a new leader ends the work here. Otherwise the reordered list is dropped, but a copy
    // appended above stays in the options and is seen by the version step.
    if (firstID(reordered) != firstID(options)) return reordered;
  }

  if (!ShazamPrimaryRules::leadsAnotherVersion(options, file->title, file->album, hints)) {
    return options;
  }
  const CopyTest isVersionCopy = [&](const Candidate& c) {
    return ShazamPrimaryRules::isFileAlbumVersionCopy(c, file->title, file->artist, file->album,
                                                      hints);
  };
  if (!anyOptionPasses(options, isVersionCopy) && !run.cancelled()) {
    std::vector<Candidate> copies;
    for (const std::string& title : versionTitles(*file, hints)) {
      // Titles are tried in order until one gives copies, so a heard title is searched only when
      // the file's own title found nothing. After a hit or a cancellation the remaining titles are
      // passed over.
      if (!copies.empty() || run.cancelled()) continue;
      // No length range is given because the version test does not look at the length; the file's
      // length only helps to choose the closest copy afterwards.
      copies = fileAlbumCopies(run, *file, title, std::nullopt, isVersionCopy);
    }
    // With no copies found this adds nothing, and the reordering below still runs on the options
    // as they stand.
    addClosest(run, *file, options, copies, isVersionCopy);
  }
  return ShazamPrimaryRules::fileAlbumVersionFirst(options, file->title, file->artist, file->album,
                                                   length, hints);
}

}  // namespace orv::FileAlbumCopyFirst
