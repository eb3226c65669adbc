/*
 * The pick's albums are settled here before the run either goes to the album cut or gets its
 * ranked options. Live homes come first, then the later-edition marking, and only then the
 * album-cut test, because that test reads the albums those steps leave on the pick. All results
 * travel in the run object.
 */
#include "identification/album_home_stages.h"

#include "identification/identification_service.h"
#include "matching/album_choice.h"
#include "matching/ranked_options.h"
#include "recognition/album_homes.h"
#include "recognition/title_comparisons.h"
#include "support/text.h"

namespace orv::AlbumHomeStages {

namespace {

constexpr int kOptionLimit = 8;

}  // namespace

Candidate liveHomes(const IdentificationRun& run, const Candidate& pick) {
  const Candidate live = ShazamPrimaryRules::liveHomesOnly(pick, *run.leadHint, run.current.album);
  // An unchanged pick keeps its album and its pressings.
  if (live.releaseGroups == pick.releaseGroups) return pick;
  // The groups have changed, so the album is chosen afresh from them; if none qualifies, the
  // marked copy goes on without being resolved again.
  const std::optional<ReleaseGroupRef> best =
      CandidateSelection::bestReleaseGroup(live.releaseGroups, run.current.album);
  return best ? CandidateSelection::resolving(live, *best) : live;
}

// The album-cut stage repeats this test and then dereferences the track number, title and artist,
// so those checks must stay.
bool takesAlbumCut(const IdentificationRun& run) {
  if (!run.pick || ShazamPrimaryRules::holdsAlbumHome(*run.pick)) return false;
  if (!run.current.trackNumber) return false;
  const std::optional<std::string> title = text::trimmedNonEmpty(run.current.title);
  if (!title || !text::trimmedNonEmpty(run.current.artist)) return false;
  const std::optional<std::string> heard =
      run.leadHint ? run.leadHint->title : std::optional<std::string>{};
  return ShazamPrimaryRules::sameTitle(title, heard) && !run.cancelled();
}

std::vector<CandidateSelection::ScoredCandidate> options(const IdentificationRun& run) {
  std::vector<Candidate> candidates = run.titleHits;
  candidates.insert(candidates.end(), run.isrcPool.begin(), run.isrcPool.end());
  return MusicBrainzSelection::rankedOptions(candidates, kOptionLimit, run.current.album, true);
}

void run(IdentificationRun& run, const AlbumCut& albumCut) {
  // liveHomes dereferences the lead hint, so a pick alone is not enough.
  if (run.pick && run.leadHint) {
    run.pick = liveHomes(run, *run.pick);
    if (!run.cancelled()) {
      run.pick = IdentificationService::markingLaterEditionAlbums(*run.pick, run.current.album,
                                                                  run.window, *run.mb, run.stop);
    }
  }
  run.albumCutCopy.reset();
  if (takesAlbumCut(run)) {
    albumCut(run);
    return;
  }
  run.options = options(run);
}

}  // namespace orv::AlbumHomeStages
