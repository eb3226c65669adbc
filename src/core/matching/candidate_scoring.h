#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "matching/candidate_verdict.h"
#include "musicbrainz/candidate.h"

// The judgement over the candidates of one song: duplicates merged, an
// adjusted score per candidate (the source's score weighed by how many sources
// back it, lowered for a length that does not fit the file and for a version
// mismatch with the file's title), a stable ranking, the margin over the best
// candidate that is really another song, and the confident verdict with the
// winner filed under its chosen album. Pure functions; arguments are never
// changed.
namespace orv::CandidateSelection {

// Version words looked for in the bracketed parts of titles.
inline constexpr std::array<std::string_view, 20> kVariantWords = {
    "live",       "instrumental", "remix",   "acoustic", "demo",     "edit",          "version",
    "remaster",   "remastered",   "mix",     "mono",     "reprise",  "skit",          "interlude",
    "a cappella", "acapella",     "karaoke", "radio",    "extended", "single version"};

// A candidate with its adjusted score, as the ranking gives it.
struct RankedCandidate {
  Candidate candidate;
  double adjustedScore = 0;

  friend bool operator==(const RankedCandidate&, const RankedCandidate&) = default;
};

// Duplicates merged into the first of each: the same recording id, or, for
// candidates without one, the same title and credit keys. The merged one keeps
// its own fields but takes the higher score and source count, the union of
// ISRCs, a note when it had none, and loses its released lengths.
std::vector<Candidate> dedupeByRecording(const std::vector<Candidate>& candidates);

// The merged candidates with their adjusted scores, best first. A file
// duration of 0 or less means the length was not measured; without a file
// title there is no version test.
std::vector<RankedCandidate> rankedByAdjustedScore(const std::vector<Candidate>& candidates,
                                                   double fileDuration,
                                                   const std::optional<std::string>& fileTitle);

// The verdict on one song. Confident when the winner scores at least 0.5 and
// leads every candidate that is another song (another base title or artist)
// by at least 0.1. The winner comes resolved to the album chosen with the
// file's album as the hint.
Verdict bestCandidate(const std::vector<Candidate>& candidates, double fileDuration,
                      const std::optional<std::string>& fileTitle,
                      const std::optional<std::string>& fileAlbum);

}  // namespace orv::CandidateSelection
