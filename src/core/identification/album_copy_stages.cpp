#include "identification/album_copy_stages.h"

#include <algorithm>
#include <iterator>

#include "albums/candidate_tag_merge.h"
#include "identification/copy_filters.h"
#include "identification/lookup_answer.h"
#include "identification/run_searches.h"
#include "matching/candidate_scoring.h"
#include "recognition/artist_filter.h"
#include "recognition/copy_finders.h"
#include "recognition/copy_rules.h"
#include "recognition/title_comparisons.h"
#include "support/text.h"

namespace orv::AlbumCopyStages {

namespace {

constexpr std::int64_t kStudioPage = 100;

// The copies in the heard version and the file's length that are the pick's
// song, narrowed to the pick's performance when it is a dated live take.
std::vector<Candidate> albumCopies(const IdentificationRun& run,
                                   const std::vector<Candidate>& candidates) {
  std::vector<Candidate> kept;
  std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(kept),
               [&](const Candidate& c) { return CopyFilters::isAlbumCopy(run, c); });
  return ShazamPrimaryRules::samePerformanceCopies(kept, *run.pick);
}

}  // namespace

std::vector<Candidate> studioCopies(const IdentificationRun& run,
                                    const std::optional<std::string>& searchTitle) {
  if (!searchTitle || run.cancelled()) return {};
  const std::optional<std::string>& artist = run.leadHint->artist;
  const std::vector<Candidate> answer = answerOr(std::vector<Candidate>{}, [&] {
    return run.mb->searchStudioAlbumRecordings(*searchTitle, artist, kStudioPage, run.window);
  });
  return ShazamPrimaryRules::steadyOrder(CandidateSelection::filteringByArtist(answer, artist));
}

std::optional<std::string> namedFileAlbum(const std::optional<std::string>& albumTag) {
  std::optional<std::string> album = text::trimmedNonEmpty(albumTag);
  if (album && CandidateToTagSet::isPlaceholderAlbum(*album)) return std::nullopt;
  return album;
}

Next gather(IdentificationRun& run) {
  const ShazamHint& lead = *run.leadHint;
  const std::optional<std::string> searchTitle = ShazamPrimaryRules::searchTitle(lead);
  if (run.titleHits.empty() && searchTitle) {
    run.titleHits = RunSearches::songSearch(run, *searchTitle, lead.artist);
    run.titleCopies = CopyFilters::sameCopies(run, run.titleHits);
  }

  // Both lists run studio copies first, then the title hits; a recording
  // both searches found stays twice.
  std::vector<Candidate> candidates = studioCopies(run, searchTitle);
  candidates.insert(candidates.end(), run.titleHits.begin(), run.titleHits.end());
  run.albumCopies = albumCopies(run, candidates);
  run.pickLength = run.pick->recordingDuration;
  run.ownLiveAlbumCopy = ShazamPrimaryRules::ownLiveAlbumCopy(
      run.current.album, CopyFilters::sameSong(run, candidates), run.fileDuration(), run.pickLength,
      lead);

  if (run.ownLiveAlbumCopy && !run.cancelled()) return Next::ownLiveAlbumCopy;
  run.ownLiveAlbumCopy.reset();

  // The file's album is searched only when no album the run knows of the
  // song already carries its name.
  std::vector<ReleaseGroupRef> known = run.pick->releaseGroups;
  const std::vector<ReleaseGroupRef> copied = CopyFilters::releaseGroups(run.albumCopies);
  known.insert(known.end(), copied.begin(), copied.end());
  const std::optional<std::string> fileAlbum = namedFileAlbum(run.current.album);
  if (fileAlbum && !ShazamPrimaryRules::namesAlbumExactly(fileAlbum, known) && searchTitle &&
      !run.cancelled()) {
    run.searchedFileAlbum = fileAlbum;
    return Next::fileAlbumSearch;
  }
  return Next::merge;
}

}  // namespace orv::AlbumCopyStages
