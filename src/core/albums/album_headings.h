#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "musicbrainz/candidate.h"

// The rules behind the review list's album groups: the grouping facts of one
// row, the owners that split rows sharing an album name into albums, the
// artist a group's heading shows, and heading titles that name the artist
// where two headings would read the same. Pure functions.
namespace orv::AlbumHeading {

// The owner key of various-artists albums.
inline constexpr std::string_view kVariousArtistsOwner = "various artists";
// Separates the album-name part of a group key from its owner.
inline constexpr char kKeySeparator = '\x1F';

// The album-grouping facts of one row.
struct Facts {
  std::string nameKey;  // the album name, trimmed and lower-cased
  // The release group the proposal lands on, when its title matches the name.
  std::optional<std::string> namedGroupID;
  bool isVarious = false;
  std::vector<std::string> artistKeys;  // distinct spaceless artist keys; empty when various
  // Various, a named group, or a real album artist ties the row to an owner.
  bool hasEvidence = false;

  friend bool operator==(const Facts&, const Facts&) = default;
};

// None for a blank album.
std::optional<Facts> facts(const std::optional<std::string>& album,
                           const std::optional<std::string>& albumArtist,
                           const std::optional<std::string>& artist,
                           const std::vector<std::string>& creditedArtists,
                           const std::optional<bool>& compilation,
                           const std::optional<ReleaseGroupRef>& landingGroup);

// One owner key per row of an album-name group: rows with equal owners form
// one album. `keep` holds a fixed owner per row and may be shorter than the
// rows; `nameUnknown` tells that the shared album name is known to be absent
// from the music database.
std::vector<std::string> owners(const std::vector<Facts>& rows,
                                const std::vector<std::optional<std::string>>& keep,
                                bool nameUnknown);

struct HeadingRow {
  std::optional<std::string> albumArtist;
  std::optional<std::string> artist;
};

// The artist shown in a group's heading, or none when no artist can be named.
std::optional<std::string> headingArtist(const std::optional<std::string>& owner,
                                         const std::vector<HeadingRow>& rows);

struct Heading {
  std::string key;  // the group key: album-name part, kKeySeparator, owner
  std::string title;
  std::optional<std::string> artist;
};

// One title per heading, with " - " and the artist appended where two or more
// headings share an album name.
std::vector<std::string> displayTitles(const std::vector<Heading>& headings);

}  // namespace orv::AlbumHeading
