#pragma once

#include <optional>
#include <string>
#include <vector>

#include "musicbrainz/candidate.h"
#include "textkeys/artwork_text_keys.h"

// The album-record rules of the cover sources (the text keys they compare
// with are in textkeys/artwork_text_keys.h).
namespace orv::ArtworkSource {

// The release group whose title ranks best against the name; among the groups
// tied at the best rank, the album rule's choice without a hint. Absent when no
// title ranks.
std::optional<ReleaseGroupRef> albumGroup(const std::optional<std::string>& named,
                                          const std::vector<ReleaseGroupRef>& in);

// The artist album whose title ranks best against the name; on equal rank a
// studio album, then the earlier date (missing last), then the smaller id.
std::optional<AlbumRef> albumRef(const std::optional<std::string>& named,
                                 const std::vector<AlbumRef>& in);

}  // namespace orv::ArtworkSource
