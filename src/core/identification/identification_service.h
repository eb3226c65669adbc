#pragma once

#include <optional>
#include <string>
#include <vector>

#include "matching/candidate_verdict.h"
#include "model/tag_diff.h"
#include "model/tag_set.h"
#include "recognition/fingerprint.h"
#include "recognition/shazam_hint.h"

namespace orv {

// The identification settings and collaborators.
struct IdentificationService {
  // The result of identifying one file.
  struct ReviewRow {
    std::string url;  // the song file
    TagSet current;   // the tags read from the file
    TagSet proposed;  // equal to `current` when no automatic proposal is made
    TagDiff diff;     // where `proposed` differs from `current`
    CandidateSelection::Verdict verdict;
    Fingerprint fingerprint;
    std::vector<CandidateSelection::ScoredCandidate> options;  // in the order offered
    std::optional<ShazamHint> shazamHint;
    std::optional<std::string> keptOwnArtistsAlbum;

    friend bool operator==(const ReviewRow&, const ReviewRow&) = default;
  };
};

}  // namespace orv
