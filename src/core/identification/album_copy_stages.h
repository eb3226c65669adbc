#pragma once

#include <optional>
#include <string>
#include <vector>

#include "identification/identification_run.h"
#include "musicbrainz/candidate.h"

// Stage 6 of the recognition-first identification, the first album stage:
// more copies of the picked song (a title search when the run has no title
// hits yet, and the song on the heard artist's studio albums), the album
// copies, the live take on the file's own live album, and where the album
// stages go next. Entered with a pick, a lead hint and a task that was not
// cancelled at the entry.
namespace orv::AlbumCopyStages {

enum class Next {
  ownLiveAlbumCopy,  // stage 7: the live take on the file's own live album becomes the pick
  fileAlbumSearch,   // stage 8: the file's album is searched for the song
  merge,             // stage 9: the pick is merged with the album copies
};

// Searches (the title search only without title hits, then the studio-album
// search unless the task is cancelled; both only with a search title) and
// sets the album copies, the own live album copy, the pick's length and, on
// the way to stage 8, the searched file album. A failed search counts as an
// empty answer.
Next gather(IdentificationRun& run);

// The studio-album answer narrowed to the lead hint's artist, in steady
// order; nothing without a search title or in a cancelled task.
std::vector<Candidate> studioCopies(const IdentificationRun& run,
                                    const std::optional<std::string>& searchTitle);

// The file's album tag trimmed, when it names an album ("unknown" and
// "unknown album" name none).
std::optional<std::string> namedFileAlbum(const std::optional<std::string>& albumTag);

}  // namespace orv::AlbumCopyStages
