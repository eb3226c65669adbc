#include "identification/final_stages.h"

#include "identification/confidence_gate.h"
#include "identification/file_album_copy_first.h"
#include "identification/file_artist_stages.h"
#include "recognition/option_ordering.h"

namespace orv::FinalStages {

std::optional<IdentificationService::ReviewRow> row(IdentificationRun& run) {
  if (auto confident = ConfidenceGate::confidentRow(run)) return confident;

  const bool byFileArtist = FileArtistStages::fileArtistCopies(run);
  FileArtistStages::widerOfficialCopy(run, byFileArtist);

  FileAlbumCopyFirst::Options heardFirst = ShazamPrimaryRules::heardFileSongFirst(
      run.options, run.isrcPool, run.current.title, run.current.artist, run.current.album);
  if (heardFirst.empty()) return std::nullopt;
  return run.rowProposingNothing(
      FileAlbumCopyFirst::options(run, std::move(heardFirst), run.usableHints),
      run.sampleHint ? run.sampleHint : run.leadHint);
}

}  // namespace orv::FinalStages
