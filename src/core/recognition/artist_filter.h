#pragma once

#include <optional>
#include <string>
#include <vector>

#include "musicbrainz/candidate.h"

// The artist filter that the identification's searches apply to their
// answers. It compares artists by the keys of the recognition rules, so that
// a tag and a credit that write the same artist differently still agree.
namespace orv::CandidateSelection {

// The candidates credited to the artist, in their order. A candidate is kept
// when its artist key (its first artist, else its credit) equals the artist's
// or, the shorter of the two having at least four characters, one holds the
// other; or when its lead artist and the artist's lead agree: the artist (or
// the first artist of a credit that names several) and the candidate's first
// artist, its credit, the credit's first name or an alias of its first artist
// have the same recognition key, with the words that join two names ("&",
// "and", "+", "et", "und", "y") read as one. An artist without a key keeps
// every candidate; a candidate without artists and credit is never kept.
std::vector<Candidate> filteringByArtist(const std::vector<Candidate>& candidates,
                                         const std::optional<std::string>& artist);

}  // namespace orv::CandidateSelection
