#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The records that carry what the music database knows about a song: one
// recording that may be the song (Candidate), the albums that hold it
// (ReleaseGroupRef), an artist's albums (AlbumRef), and the answers of the
// release-group song searches (AlbumEditions, AlbumTrackNumbers::Entry).
namespace orv {

// A track and disc position with their totals.
struct AlbumTrackPlace {
  std::int64_t disc = 0;
  std::int64_t discTotal = 0;
  std::int64_t track = 0;
  std::int64_t trackTotal = 0;

  friend bool operator==(const AlbumTrackPlace&, const AlbumTrackPlace&) = default;
};

// One album (release group) of a candidate. The optional flags are read as set
// only when true: absent and false mean the same to every rule.
struct ReleaseGroupRef {
  std::string id;
  std::optional<std::string> title;
  std::optional<std::string> type;
  std::optional<std::string> primaryType;
  std::vector<std::string> secondaryTypes;
  std::optional<std::string> date;
  std::optional<std::string> firstReleaseDate;
  std::optional<bool> isVariousArtists;
  std::optional<bool> isBootleg;
  std::optional<bool> isLaterEditionOnly;
  std::optional<bool> isLateAlbum;
  std::optional<bool> isCreditedToSongArtist;
  std::optional<bool> isCreditedToOtherArtist;
  std::optional<std::string> musicBrainzLink;

  // The nine lower-case titles that name no real album.
  static const std::set<std::string>& placeholderNames();

  // The album title to keep: a bracketed placeholder ("[untitled]", "[data]",
  // a bracketed text in lower case only) gives absent; another bracketed title
  // loses its brackets; every other title comes back unchanged, untrimmed.
  static std::optional<std::string> albumName(const std::optional<std::string>& title);

  // The groups with late albums flagged: albums that came out more than four
  // years after at least two earlier, differently titled groups of the
  // recording. Length and order are kept; only isLateAlbum and title change.
  static std::vector<ReleaseGroupRef> markingLateAlbums(const std::vector<ReleaseGroupRef>& groups);

  // A plain album of the artist: primary type Album, no secondary types, and
  // none of bootleg, later-edition-only, various artists, credited to another
  // artist or late album.
  bool isPlainAlbum() const;

  // A copy flagged as holding the recording only in later editions, its title
  // passed through albumName.
  ReleaseGroupRef markedLaterEditionOnly() const;

  friend bool operator==(const ReleaseGroupRef&, const ReleaseGroupRef&) = default;
};

// One recording that may be the song.
struct Candidate {
  enum class MatchSource { fingerprint, musicBrainzText, discogsText };

  std::string acoustID;
  double score = 0;  // 0 to 1
  std::optional<std::int64_t> sources;
  std::string recordingID;
  std::optional<std::string> title;
  std::optional<std::string> artistCredit;
  std::vector<std::string> artists;
  std::vector<ReleaseGroupRef> releaseGroups;
  std::optional<std::string> releaseGroupTitle;
  std::optional<std::string> releaseGroupID;
  std::optional<std::string> releaseGroupType;
  std::optional<std::string> releaseDate;
  std::vector<std::string> isrcs;
  std::optional<double> recordingDuration;  // seconds
  std::vector<double> releasedLengths;      // seconds, distinct, ascending
  std::optional<AlbumTrackPlace> discogsTrackPlace;
  std::optional<std::string> note;
  MatchSource matchSource = MatchSource::musicBrainzText;
  std::optional<bool> isVideo;
  // The other names of the first credited artist, as the answer lists them
  // (search answers carry them; look-ups do not).
  std::vector<std::string> leadArtistAliases;

  friend bool operator==(const Candidate&, const Candidate&) = default;
};

// "fingerprint", "musicBrainzText", "discogsText".
std::string_view toString(Candidate::MatchSource source);
std::optional<Candidate::MatchSource> matchSourceFromString(std::string_view text);

// Prefixes of identifiers that do not come from the music database's web
// service.
inline constexpr std::string_view kLookupIDPrefix = "lookup:";
inline constexpr std::string_view kDiscogsIDPrefix = "discogs:";

// One album of an artist, as the album browsing lists it.
struct AlbumRef {
  std::string id;
  std::string title;       // never a placeholder title
  std::string artistName;  // the joined credit; empty without one
  bool isStudio = false;   // an album without secondary types
  bool isCompilation = false;
  std::optional<std::string> date;

  friend bool operator==(const AlbumRef&, const AlbumRef&) = default;
};

// The editions of a song on one release group.
struct AlbumEditions {
  std::optional<std::string> groupFirstDate;
  // One entry per release that holds the song; absent for an undated release.
  std::vector<std::optional<std::string>> editionDates;

  friend bool operator==(const AlbumEditions&, const AlbumEditions&) = default;
};

namespace AlbumTrackNumbers {

// One track of one release found by a release-group-scoped search.
struct Entry {
  std::string recordingID;
  std::optional<std::string> recordingTitle;
  std::optional<double> recordingLength;  // seconds
  std::optional<std::string> releaseGroupID;
  std::optional<std::string> status;
  std::optional<std::string> date;
  AlbumTrackPlace place;
  bool isVideo = false;

  friend bool operator==(const Entry&, const Entry&) = default;
};

}  // namespace AlbumTrackNumbers

}  // namespace orv
