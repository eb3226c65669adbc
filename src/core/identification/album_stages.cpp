/*
 * Takes a pick through its revision and then into the album-home stage, which every run reaches,
 * cancelled or without a pick. What gathering the copies returns selects one of three revision
 * paths, and the album-cut stage is handed on as a callable.
 */
#include "identification/album_stages.h"

#include "identification/album_copy_stages.h"
#include "identification/album_cut_stages.h"
#include "identification/album_home_stages.h"
#include "identification/file_album_stages.h"
#include "identification/pick_revision_stages.h"

namespace orv::AlbumStages {

void revisePick(IdentificationRun& run) {
  switch (AlbumCopyStages::gather(run)) {
    case AlbumCopyStages::Next::ownLiveAlbumCopy:
      PickRevisionStages::takeOwnLiveAlbumCopy(run);
      return;
    case AlbumCopyStages::Next::fileAlbumSearch:
      FileAlbumStages::search(run);
      PickRevisionStages::settle(run);
      return;
    case AlbumCopyStages::Next::merge:
      PickRevisionStages::merge(run);
      return;
  }
}

void run(IdentificationRun& run) {
  // The one cancellation test between the pick and the album searches.
  if (run.pick && run.leadHint && !run.cancelled()) {
    revisePick(run);
  } else {
    // Clears a flag the confidence gate reads later, so an unrevised pick cannot open its
    // live-take check.
    run.liveOnFileAlbum = false;
  }
  AlbumHomeStages::run(run, AlbumCutStages::run);
}

}  // namespace orv::AlbumStages
