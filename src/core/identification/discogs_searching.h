#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "musicbrainz/candidate.h"

namespace orv {

// The slot of a Discogs text search. Nothing in the system answers it: the
// identification service holds it empty, and the searches that would ask it
// fall through to their empty answer.
class DiscogsSearching {
 public:
  virtual ~DiscogsSearching() = default;
  // Throws when the search fails.
  virtual std::vector<Candidate> search(const std::string& title,
                                        const std::optional<std::string>& artist,
                                        std::int64_t limit) = 0;
};

}  // namespace orv
