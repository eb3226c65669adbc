#include "identification/pick_revision_stages.h"

#include "identification/pick_decision.h"
#include "identification/run_searches.h"
#include "recognition/album_homes.h"

namespace orv::PickRevisionStages {

namespace {

// A completed copy of the file's own album replaces the pick outright: its
// recording, credit and albums, nothing of the pick it replaces.
void replacePick(IdentificationRun& run, const Candidate& completed, bool live) {
  run.pick = PickDecision::passing(run, completed);
  run.liveOnFileAlbum = live;
}

}  // namespace

void takeOwnLiveAlbumCopy(IdentificationRun& run) {
  replacePick(run, RunSearches::full(run, *run.ownLiveAlbumCopy), true);
}

void settle(IdentificationRun& run) {
  using Choice = IdentificationRun::OwnAlbumChoice;
  if (run.completedAlbumCopy && run.ownAlbumChoice == Choice::ownAlbumCopy) {
    replacePick(run, *run.completedAlbumCopy, false);
  } else if (run.completedAlbumCopy && run.ownAlbumChoice == Choice::ownLiveAlbumCopy) {
    replacePick(run, *run.completedAlbumCopy, true);
  } else {
    merge(run);
  }
}

void merge(IdentificationRun& run) {
  std::vector<Candidate> copies{*run.pick};
  copies.insert(copies.end(), run.albumCopies.begin(), run.albumCopies.end());
  if (run.completedAlbumCopy &&
      run.ownAlbumChoice == IdentificationRun::OwnAlbumChoice::firstFileAlbumHit) {
    copies.push_back(*run.completedAlbumCopy);
  }
  // The list starts with the pick, so the merge keeps its recording.
  run.pick = PickDecision::decided(run, *ShazamPrimaryRules::merged(copies));
  run.liveOnFileAlbum = false;
}

}  // namespace orv::PickRevisionStages
