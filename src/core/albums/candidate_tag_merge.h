#pragma once

#include "albums/compilation_detection.h"
#include "model/tag_set.h"
#include "musicbrainz/candidate.h"

namespace orv::CandidateToTagSet {

// "unknown" and "unknown album" in any letter case: album texts that name no
// album. The text is taken as trimmed.
bool isPlaceholderAlbum(const std::string& trimmedAlbum);

// The tags proposed for a file when `candidate` is chosen: the candidate's
// title and artist (a featured guest moved into the title), its album where
// the file has none, a placeholder or `overwriteAlbum` asks for it, the disc
// suffix of the file's album moved into the disc fields, the candidate's date
// when the album moves, the caller's compilation decision and album artist
// (else the file's album artist respelled as the candidate spells it), all
// normalised. Composer, genre, track numbers, comment and pictures stay as
// the file has them, and a compilation mark is never cleared here.
TagSet merge(const Candidate& candidate, const TagSet& current,
             const CompilationDetection::Decision& decision, bool overwriteAlbum);

}  // namespace orv::CandidateToTagSet
