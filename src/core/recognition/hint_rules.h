#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recognition/shazam_hint.h"

// The rules over the (at most two) hints the recognition service gives for a
// song: which one leads, whether they agree, whether the file's own artist
// hides behind a sample heard in one window, which name to ask about as an
// alias, and the line the review list shows about a hint. The file's title and
// artist are its current tags.
namespace orv::ShazamPrimaryRules {

inline constexpr std::array<std::string_view, 2> unknownArtistNames = {"unknown", "unknown artist"};

// The first hint, unless the two disagree, the file is not the first hint's
// song and is the second's; only the first two hints count.
std::optional<ShazamHint> leadSection(const std::vector<ShazamHint>& hints,
                                      const std::optional<std::string>& fileTitle,
                                      const std::optional<std::string>& fileArtist);

// The first two hints carry the same ISRC or name the same song.
bool sectionsAgree(const std::vector<ShazamHint>& hints);

// The trimmed file artist, when the hints disagree, the lead hint is by
// someone else, and another hint shares a name with the file's artist.
std::optional<std::string> fileArtistBehindSample(const std::vector<ShazamHint>& hints,
                                                  const ShazamHint& lead,
                                                  const std::optional<std::string>& fileArtist);

// The first hint by the artist that fileArtistBehindSample names.
std::optional<ShazamHint> fileArtistSection(const std::vector<ShazamHint>& hints,
                                            const ShazamHint& lead,
                                            const std::optional<std::string>& fileArtist);

// The file's (lead) artist to look up as a possible alias of the hint's
// artist; none when either names the other as whole words.
std::optional<std::string> fileArtistToAsk(const std::optional<std::string>& fileArtist,
                                           const ShazamHint& hint);

// "AcoustID: Title - Artist", or "AcoustID heard a different song: Title - Artist"
// when the file names another real song by another artist; none without a
// heard title.
std::optional<std::string> shazamLine(const std::optional<std::string>& heardTitle,
                                      const std::optional<std::string>& heardArtist,
                                      const std::optional<std::string>& fileTitle,
                                      const std::optional<std::string>& fileArtist);

}  // namespace orv::ShazamPrimaryRules
