#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "musicbrainz/candidate.h"
#include "recognition/shazam_hint.h"

// On which albums a song lives once the identification has settled on it:
// the copies fused into one candidate holding all their albums, a live take
// kept on its live albums, whether any album home is left, and whether the
// song is on an album only in editions from well after its first release.
namespace orv::ShazamPrimaryRules {

// The first copy with the release groups of all copies united by id (the
// earlier date, the flags combined, a bootleg only when every copy says so),
// late albums marked, and its chosen-album fields and pressings cleared. None
// for no copies.
std::optional<Candidate> merged(const std::vector<Candidate>& copies);

// For a live take heard live that has an official live album: the plain
// studio albums other than the file's album marked as later editions only,
// so that they stop competing with the live albums.
Candidate liveHomesOnly(const Candidate& candidate, const ShazamHint& hint,
                        const std::optional<std::string>& fileAlbum);

// Some release group is an album (primary type) not credited to various
// artists and no compilation or DJ mix.
bool holdsAlbumHome(const Candidate& candidate);

// year x 372 + month x 31 + day of a date text ("1999-03" counts as the
// first); none without a year and a month.
std::optional<std::int64_t> approximateDay(std::string_view date);

// Every dated edition of the album's first year lies at least 93 approximate
// days after the first release: the song came only with later editions. False
// when no edition is dated, so that an undated song stays on its album.
bool onlyLaterEditions(const AlbumEditions& editions);

}  // namespace orv::ShazamPrimaryRules
