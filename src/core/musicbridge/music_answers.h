#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "musicbridge/music_records.h"

// How the answer of each Music script is read. An absent answer is a script
// that gave none.
namespace orv::MusicAnswers {

// "ID<TAB>path" lines joined by LF: the tracks in answer order. A line
// without a TAB, or with an empty ID or path, is left out; further TABs stay
// in the path. Absent without an answer.
std::optional<std::vector<MusicLibraryTrack>> libraryTracks(
    const std::optional<std::string>& answer);

// The number of pictures set: the whole answer as a decimal integer with an
// optional sign; 0 for anything else, and for a negative number, which no
// count can be.
std::int64_t artworkCount(const std::optional<std::string>& answer);

// The IDs of the applied rows, one per LF-ended line, each once.
std::set<std::string> appliedIDs(const std::optional<std::string>& answer);

// Exactly "revealed" or "none" (letter case and spaces count); anything else
// is unreachable.
MusicRevealResult revealResult(const std::optional<std::string>& answer);

// "none", or "revealed<TAB>ID<TAB>path" (missing fields empty; a path that
// holds a TAB is cut there); anything else is unreachable.
MusicAdded added(const std::optional<std::string>& answer);

}  // namespace orv::MusicAnswers
