#pragma once

#include <optional>
#include <string>

#include "musicbrainz/candidate.h"

namespace orv::CandidateSelection {

// One match offered to the user: the recording (normally resolved to its
// album), the score by which options are ranked and shown, and an album title
// a later stage may set in place of the resolved album.
struct ScoredCandidate {
  Candidate candidate;
  double adjustedScore = 0;
  std::optional<std::string> keptAlbum;

  friend bool operator==(const ScoredCandidate&, const ScoredCandidate&) = default;
};

// The decision on one song: the winner resolved to its album (absent without
// candidates), whether it may be applied without review, its adjusted score
// and its lead over the best candidate that is another song.
struct Verdict {
  std::optional<Candidate> candidate;
  bool isConfident = false;
  double adjustedScore = 0;
  double margin = 0;

  friend bool operator==(const Verdict&, const Verdict&) = default;
};

}  // namespace orv::CandidateSelection
