/*
 * Looks for the song on a release named like the file's album and settles which copy found there
 * is completed. search runs the steps in order: a release search under the heard artist, a second
 * under the pick's credit when the first leaves no hit, then the decision. The steps communicate
 * through the run, where fileAlbumCopies holds copies in any version and fileAlbumHits those in
 * the heard version. The run must already hold a lead hint, and a pick before the second search.
 */
#include "identification/file_album_stages.h"

#include <algorithm>
#include <iterator>

#include "identification/copy_filters.h"
#include "identification/lookup_answer.h"
#include "identification/run_searches.h"
#include "matching/candidate_scoring.h"
#include "recognition/artist_comparisons.h"
#include "recognition/artist_filter.h"
#include "recognition/copy_finders.h"
#include "recognition/copy_rules.h"
#include "recognition/title_comparisons.h"
#include "recognition/version_rules.h"

namespace orv::FileAlbumStages {

namespace {

constexpr std::int64_t kReleasePage = 25;

// The song on a release named like the file's album, asked for `artist`;
// the copies of the pick's song credited to `creditedTo`, in steady order.
std::vector<Candidate> releaseCopies(const IdentificationRun& run, const std::string& searchTitle,
                                     const std::string& artist,
                                     const std::optional<std::string>& creditedTo) {
  const std::vector<Candidate> answer = answerOr(std::vector<Candidate>{}, [&] {
    return run.mb->searchRecordingsOnRelease(searchTitle, artist, *run.searchedFileAlbum,
                                             kReleasePage, run.window);
  });
  // The order set here matters later: inHeardVersion keeps it, and decideOwnAlbum falls back to
  // the front of the hits.
  return CopyFilters::sameSong(run, ShazamPrimaryRules::steadyOrder(
                                        CandidateSelection::filteringByArtist(answer, creditedTo)));
}

std::vector<Candidate> inHeardVersion(const IdentificationRun& run,
                                      const std::vector<Candidate>& copies) {
  std::vector<Candidate> hits;
  std::copy_if(copies.begin(), copies.end(), std::back_inserter(hits), [&](const Candidate& c) {
    return ShazamPrimaryRules::sameVersion(c, *run.leadHint);
  });
  return hits;
}

// Sets the choice and the completed copy together, so the two fields describe the same candidate.
void complete(IdentificationRun& run, IdentificationRun::OwnAlbumChoice choice,
              const Candidate& copy) {
  run.ownAlbumChoice = choice;
  run.completedAlbumCopy = RunSearches::full(run, copy);
}

}  // namespace

void search(IdentificationRun& run) {
  const std::optional<std::string> searchTitle = ShazamPrimaryRules::searchTitle(*run.leadHint);
  if (!searchTitle || !run.searchedFileAlbum) return;
  searchUnderHeardArtist(run, *searchTitle);
  // Tests the hits, not the copies: copies found only in another version still lead to the second
  // search.
  if (run.fileAlbumHits.empty()) searchUnderPickArtist(run, *searchTitle);
  decideOwnAlbum(run);
}

void searchUnderHeardArtist(IdentificationRun& run, const std::string& searchTitle) {
  const std::optional<std::string>& heard = run.leadHint->artist;
  run.firstReleaseArtist = ShazamPrimaryRules::leadArtist(heard).value_or(heard.value_or(""));
  run.fileAlbumCopies = releaseCopies(run, searchTitle, run.firstReleaseArtist, heard);
  run.fileAlbumHits = inHeardVersion(run, run.fileAlbumCopies);
}

void searchUnderPickArtist(IdentificationRun& run, const std::string& searchTitle) {
  const std::optional<std::string>& credit = run.pick->artistCredit;
  if (!credit) return;
  const std::string artist = ShazamPrimaryRules::leadArtist(credit).value_or(*credit);
  // The album was searched under this artist already.
  if (ShazamPrimaryRules::artistKey(artist) ==
      ShazamPrimaryRules::artistKey(run.firstReleaseArtist))
    return;
  if (run.cancelled()) return;
  const std::vector<Candidate> copies = releaseCopies(run, searchTitle, artist, credit);
  for (const Candidate& copy : copies) {
    // The tested list grows inside the loop, so a recording repeated within this answer is also
    // added only once.
    if (!CopyFilters::holdsRecording(run.fileAlbumCopies, copy)) {
      run.fileAlbumCopies.push_back(copy);
    }
  }
  // Built from the whole second answer, not just the copies added above. Called from search,
  // replacing loses nothing, as the hits are empty by then.
  run.fileAlbumHits = inHeardVersion(run, copies);
}

void decideOwnAlbum(IdentificationRun& run) {
  using Choice = IdentificationRun::OwnAlbumChoice;
  if (const std::optional<Candidate> own = ShazamPrimaryRules::ownAlbumCopy(
          run.searchedFileAlbum, run.fileAlbumHits, run.fileDuration(), run.pickLength)) {
    complete(run, Choice::ownAlbumCopy, *own);
    return;
  }
  // Gets all the copies rather than the hits, because the heard-version test may have dropped a
  // live take from the hits.
  const std::optional<Candidate> live =
      ShazamPrimaryRules::ownLiveAlbumCopy(run.searchedFileAlbum, run.fileAlbumCopies,
                                           run.fileDuration(), run.pickLength, *run.leadHint);
  if (live && !run.cancelled()) {
    complete(run, Choice::ownLiveAlbumCopy, *live);
    return;
  }
  if (!run.fileAlbumHits.empty()) {
    complete(run, Choice::firstFileAlbumHit, run.fileAlbumHits.front());
    return;
  }
  // Clears both fields, so a copy completed earlier can't stay beside a choice of none.
  run.ownAlbumChoice = Choice::none;
  run.completedAlbumCopy.reset();
}

}  // namespace orv::FileAlbumStages
