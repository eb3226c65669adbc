#pragma once

#include "musicbrainz/candidate.h"
#include "textkeys/candidate_text_keys.h"

// Candidate selection: the rules over candidate records (the text keys it
// compares with are in textkeys/candidate_text_keys.h).
namespace orv::CandidateSelection {

// An album of the artist's own, plain or with only the Soundtrack secondary
// type: not bootleg, later-edition-only or late; without secondary types also
// neither various artists nor credited to another artist.
bool isStudioOrSoundtrackAlbum(const ReleaseGroupRef& group);

// The artist's own plain EP: kind EP, no secondary types, not bootleg,
// later-edition-only, various artists or credited to another artist.
bool isOwnPlainEP(const ReleaseGroupRef& group);

}  // namespace orv::CandidateSelection
