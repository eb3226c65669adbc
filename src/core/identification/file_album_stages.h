#pragma once

#include <optional>
#include <string>
#include <vector>

#include "identification/identification_run.h"
#include "musicbrainz/candidate.h"

// Stage 8 of the recognition-first identification: the song searched on a
// release named like the file's album, searched once more under the pick's
// lead artist when the first search found no copy in the heard version, and
// the own-album decision: which one copy of the file's album, if any, is
// completed. Entered from stage 6 with the pick, the lead hint and the
// searched file album; stage 9 or the pick's replacement follows (see
// PickRevisionStages).
namespace orv::FileAlbumStages {

// Both release searches (each failure counting as an empty answer) and the
// own-album decision; sets the file-album copies and hits, the first release
// artist, and the own-album choice with its completed copy. At most three
// requests: two searches and one look-up.
void search(IdentificationRun& run);

// The first release search: the heard title on the file's album under the
// lead hint's lead artist (the whole credit when it names one artist, ""
// without one); its copies of the pick's song credited to the lead hint's
// artist become the file-album copies, those in the heard version the hits.
void searchUnderHeardArtist(IdentificationRun& run, const std::string& searchTitle);

// The second release search, made only when the first left no hit, the pick
// has a credit whose lead artist's key differs from the first search's
// artist's, and the task is not cancelled. Its new copies join the
// file-album copies; its hits in the heard version replace the hits.
void searchUnderPickArtist(IdentificationRun& run, const std::string& searchTitle);

// The own-album decision over the hits and copies as the searches left them:
// the copy on the file's album closest to its length, else (unless the task
// is cancelled) the live take on the file's own live album, else the first
// hit; the chosen copy is completed at once.
void decideOwnAlbum(IdentificationRun& run);

}  // namespace orv::FileAlbumStages
