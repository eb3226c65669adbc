#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/tag_set.h"
#include "musicbrainz/candidate.h"

// Whether songs belong on a various-artists compilation, which album artist
// such an album gets, and whether a file's compilation mark goes because the
// song lands on its own artist's album. Pure functions; the only state is the
// two constant name tables.
namespace orv::CompilationDetection {

// A release group has the compilation type when one of its secondary types
// equals this, ignoring case.
inline constexpr std::string_view kCompilationSecondaryType = "compilation";
// The album artist written for various-artists albums, and its artist key.
inline constexpr std::string_view kVariousArtists = "Various Artists";
inline constexpr std::string_view kVariousArtistsKey = "various artists";

// The outcome for an album group or a forced compilation.
struct Decision {
  bool isCompilation = false;
  // The album artist to write; absent leaves the album artist unchanged.
  std::optional<std::string> albumArtist;

  friend bool operator==(const Decision&, const Decision&) = default;
};

// One song of an album group, from the row's picked match.
struct Member {
  // Absent when the song lands on its own artist's album.
  std::optional<ReleaseGroupRef> chosenReleaseGroup;
  std::optional<std::string> artistCredit;
  std::vector<std::string> artists;  // credited names, in credit order
  std::optional<std::string> currentAlbumArtist;

  friend bool operator==(const Member&, const Member&) = default;
};

// The tags of one file and its proposal.
struct TagPair {
  TagSet current;
  TagSet proposed;
};

// The 36 artist keys of the ways of writing "Various Artists", in table order.
const std::vector<std::string>& variousArtistsKeys();
// The 17 lower-case names, in scripts the artist key does not keep, compared
// without folding; in table order.
const std::vector<std::string>& variousArtistsNames();

// "Various Artists", "VA", "V.A.", "AA.VV.", "Verschiedene Künstler", "群星",
// ... An absent or blank name is not one.
bool isVariousArtistsName(const std::optional<std::string>& name);

Decision decideForGroup(const std::vector<Member>& members);

// The decision when the user forces the compilation mark on a row.
Decision forcedCompilation(const std::optional<std::string>& artistCredit,
                           const std::vector<std::string>& artists,
                           const std::optional<std::string>& currentAlbumArtist);

bool isVariousArtistsCompilation(const std::optional<ReleaseGroupRef>& group);
bool isCompilationReleaseGroup(const std::optional<ReleaseGroupRef>& group);
// A compilation of the song's own artist (not various artists, not a bootleg).
bool isOwnArtistBestOf(const ReleaseGroupRef& group);

// True when the file's compilation mark is to be removed: the song lands on
// the chosen group under its title, and that group is the artist's studio or
// soundtrack album, own best-of or own plain EP.
bool clearsFileMark(const std::optional<std::string>& landingAlbum,
                    const std::optional<ReleaseGroupRef>& chosenReleaseGroup,
                    const std::optional<std::string>& artistCredit);

// True when every group titled like the landing album is credited to the
// song's artist and none is various artists (and at least one is so titled).
bool landsOnOwnArtistsAlbum(const std::optional<std::string>& landingAlbum,
                            const std::vector<ReleaseGroupRef>& releaseGroups,
                            const std::optional<std::string>& artistCredit);

// The largest disc number or disc total of the group, proposals before the
// files' own values; absent when there is none.
std::optional<std::int64_t> groupDiscTotal(const std::vector<TagPair>& pairs);

// The names under which the owner's own album may be listed: the album, the
// album without bracketed parts, and the album without the owner's name in
// front.
std::vector<std::string> ownAlbumNameForms(std::string_view album, std::string_view owner);

// True when the album a file keeps is an album of its owner (one of the song's
// artists) that is not credited to various artists.
bool keptAlbumIsOwnArtists(const std::optional<std::string>& album,
                           const std::optional<std::string>& owner,
                           const std::vector<std::string>& songArtists,
                           const std::optional<std::string>& songCredit,
                           const std::vector<AlbumRef>& ownerAlbums);

}  // namespace orv::CompilationDetection
