#include "identification/album_cut_stages.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "identification/album_home_stages.h"
#include "identification/copy_filters.h"
#include "identification/identification_service.h"
#include "identification/lookup_answer.h"
#include "identification/run_searches.h"
#include "matching/candidate_scoring.h"
#include "recognition/artist_filter.h"
#include "recognition/copy_finders.h"
#include "recognition/review_reason.h"
#include "support/text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv::AlbumCutStages {

namespace {

constexpr std::int64_t kPage = 100;
// Only the cuts closest in length are looked up, even when all of them fail.
constexpr std::size_t kMostCuts = 3;

// What the entry test fixes for the rest of the stage.
struct Entry {
  std::int64_t trackNumber = 0;
  std::string title;   // trimmed
  std::string artist;  // trimmed
};

std::optional<Entry> entry(const IdentificationRun& run) {
  if (!AlbumHomeStages::takesAlbumCut(run)) return std::nullopt;
  return Entry{*run.current.trackNumber, *text::trimmedNonEmpty(run.current.title),
               *text::trimmedNonEmpty(run.current.artist)};
}

std::vector<Candidate> cuts(const IdentificationRun& run, const Entry& entry) {
  std::string query = CandidateSelection::searchSeedTitle(entry.title);
  if (query.empty()) query = entry.title;
  const std::vector<Candidate> answer = answerOr(std::vector<Candidate>{}, [&] {
    return run.mb->searchStudioAlbumRecordings(query, entry.artist, kPage, run.window);
  });
  std::vector<Candidate> cuts = ShazamPrimaryRules::albumCutCopies(
      CandidateSelection::filteringByArtist(answer, entry.artist), entry.title, *run.leadHint,
      run.fileDuration());
  if (cuts.size() > kMostCuts) cuts.resize(kMostCuts);
  return cuts;
}

// The placement step: asks where the completed copy sits on each of its plain
// albums until one place is the file's track (disc and totals not compared).
void place(IdentificationRun& run, const Entry& entry, const Candidate& completed) {
  const std::string title = completed.title.value_or(entry.title);
  for (const ReleaseGroupRef& group : completed.releaseGroups) {
    if (!group.isPlainAlbum() || run.albumCutCopy || run.cancelled()) continue;
    const std::optional<AlbumTrackPlace> placed = answerOr(std::optional<AlbumTrackPlace>{}, [&] {
      return run.mb->songTrackPlace(group.id, completed.recordingID, title, run.fileDuration());
    });
    if (placed && placed->track == entry.trackNumber) run.albumCutCopy = completed;
  }
}

// A placed copy keeps only its albums that hold the song from their first
// release; with no plain album left there is no album cut.
void markLaterEditions(IdentificationRun& run) {
  if (!run.albumCutCopy || run.cancelled()) return;
  Candidate marked = IdentificationService::markingLaterEditionAlbums(
      *run.albumCutCopy, run.current.album, run.window, *run.mb, run.stop);
  const bool plainLeft = std::any_of(marked.releaseGroups.begin(), marked.releaseGroups.end(),
                                     [](const ReleaseGroupRef& g) { return g.isPlainAlbum(); });
  if (plainLeft) {
    run.albumCutCopy = std::move(marked);
  } else {
    run.albumCutCopy.reset();
  }
}

void findCut(IdentificationRun& run, const Entry& entry) {
  for (const Candidate& cut : cuts(run, entry)) {
    if (run.albumCutCopy || run.cancelled()) continue;
    const Candidate completed = RunSearches::full(run, cut);
    if (!CopyFilters::withinFileLength(completed, run.fileDuration())) continue;
    place(run, entry, completed);
  }
  markLaterEditions(run);
  if (const auto box = ShazamPrimaryRules::boundReasonBox()) {
    box->albumCut = run.albumCutCopy ? CopyFilters::description(*run.albumCutCopy) : "";
  }
}

}  // namespace

void run(IdentificationRun& run) {
  run.albumCutCopy.reset();
  if (const std::optional<Entry> passed = entry(run)) findCut(run, *passed);
  run.options = AlbumHomeStages::options(run);
}

}  // namespace orv::AlbumCutStages
