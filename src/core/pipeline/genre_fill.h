#pragma once

#include <map>
#include <optional>
#include <string>

#include "identification/identification_service.h"
#include "model/tag_set.h"

// Whether a song wants a genre, and the filling of a genre found for its
// album into a proposal without overriding a genre the file already has.
namespace orv::GenreFill {

// True when the genre is absent or blank.
bool wantsGenre(const TagSet& tags);

// The album's comparison key (lower-cased ASCII letters and digits, other
// runs as one blank); absent for an absent, blank or letterless title.
std::optional<std::string> albumKey(const std::optional<std::string>& album);

// The proposal unchanged when the file has a genre; otherwise normalised with
// its genre taken from `known` (album key to genre) for its album, or cleared.
TagSet settled(const TagSet& proposed, const TagSet& current,
               const std::map<std::string, std::string>& known);

// The row with `genre`, found for `album`, settled into its proposal and its
// difference recomputed; unchanged when the album or the genre is blank.
IdentificationService::ReviewRow filling(const IdentificationService::ReviewRow& row,
                                         const std::optional<std::string>& genre,
                                         const std::string& album);

}  // namespace orv::GenreFill
