#pragma once

#include "musicbrainz/candidate.h"
#include "recognition/shazam_hint.h"
#include "textkeys/version_kinds.h"

// Whether a recording is the version of a song that the recognition service
// heard: live, remix, language version and the rest must agree, and two mixes
// must carry the same label.
namespace orv::ShazamPrimaryRules {

// The kinds of the recording's title brackets together with those its note
// names.
VersionKinds versionKinds(const Candidate& candidate);
// The kinds of the hint's title brackets.
VersionKinds versionKinds(const ShazamHint& hint);

bool isLive(const Candidate& candidate);
bool isLive(const ShazamHint& hint);

// The candidate's kinds equal the hint's, and a mix has the hint's mix label.
bool sameVersion(const Candidate& candidate, const ShazamHint& hint);

// sameVersion with the kind "live" left out on both sides: a live take and a
// studio recording count as one version, every other kind must agree.
bool sameVersionApartFromLive(const Candidate& candidate, const ShazamHint& hint);

}  // namespace orv::ShazamPrimaryRules
