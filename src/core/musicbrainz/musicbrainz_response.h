#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "musicbrainz/candidate.h"

// The answers of the MusicBrainz web service (version 2, JSON) and their
// decoders.
//
// Reading is strict: every member is optional and null reads as absent, but a
// member present with the wrong JSON type (anywhere in the members read) makes
// the whole answer undecodable. Members not listed are ignored.
namespace orv::MusicBrainzResponse {

// The score of a search hit. Never fails to read: an unreadable score has no
// value.
struct ScoreBox {
  std::optional<std::int64_t> value;
};

struct Artist {
  std::optional<std::string> id;
  std::optional<std::string> name;
  // The names of its aliases, as search answers list them; an alias list the
  // reader cannot make out is passed over, never a reason to drop the answer.
  std::vector<std::string> aliases;
};

struct ArtistCredit {
  std::optional<std::string> name;        // as credited
  std::optional<std::string> joinphrase;  // written before the next name
  std::optional<Artist> artist;
};

struct ReleaseGroup {
  std::optional<std::string> id;
  std::optional<std::string> title;
  std::optional<std::string> primaryType;
  std::optional<std::vector<std::string>> secondaryTypes;
  std::optional<std::string> firstReleaseDate;
};

struct PressingTrack {
  std::optional<std::int64_t> length;  // milliseconds
};

struct PressingMedium {
  std::optional<std::vector<PressingTrack>> tracks;  // a recording look-up's track list
  std::optional<std::vector<PressingTrack>> track;   // a search hit's matching track
  std::optional<std::int64_t> position;
  std::optional<std::int64_t> trackCount;
  std::optional<std::int64_t> trackOffset;
};

struct Release {
  std::optional<std::string> id;
  std::optional<std::string> date;
  std::optional<std::string> status;
  std::optional<std::string> country;
  std::optional<ReleaseGroup> releaseGroup;
  std::optional<std::vector<ArtistCredit>> artistCredit;
  std::optional<std::vector<PressingMedium>> media;
  std::optional<std::int64_t> count;  // medium count
};

struct Recording {
  std::optional<std::string> id;
  std::optional<std::string> title;
  std::optional<std::int64_t> length;  // milliseconds
  std::optional<ScoreBox> score;
  std::optional<std::vector<ArtistCredit>> artistCredit;
  std::optional<std::vector<std::string>> isrcs;
  std::optional<std::vector<Release>> releases;
  std::optional<std::string> disambiguation;
  std::optional<bool> video;
};

// A recording search, an ISRC look-up or a release-group-scoped search.
struct Envelope {
  std::optional<std::vector<Recording>> recordings;
};

// Raised by the readers below for a body that does not decode; what() is the
// description of the failure.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Strict readers of a whole answer body. Throw DecodeError.
Envelope readEnvelope(std::string_view body);
Recording readRecording(std::string_view body);
// Reads one score from a JSON value written as text ("87", "\"+87\"", "true").
// Throws DecodeError only when the text is not JSON at all.
ScoreBox readScore(std::string_view jsonValue);

// The one-line credit: each credited name (else the artist's own name) followed
// by its join phrase, trimmed; absent for no entries or an empty result.
std::optional<std::string> joinArtistCredit(const std::optional<std::vector<ArtistCredit>>& credit);

// Whether one release counts as unofficial: a status decides when there is one
// (Bootleg, Promotion, Cancelled); otherwise a date, then a country, makes it
// official; a release with none of the three is unofficial.
bool countsAsUnofficial(const std::optional<std::string>& status,
                        const std::optional<std::string>& date,
                        const std::optional<std::string>& country);

// One recording of an answer as a candidate with its release groups; absent
// when the recording has no id.
std::optional<Candidate> candidate(const Recording& from);

// The artist-name key shared by the artist decoders.
std::string artistNameKey(const std::optional<std::string>& name);

// The MBID of the Various Artists artist.
inline constexpr std::string_view kVariousArtistsID = "89ad4ac3-39f7-470e-963a-56509c546377";

// Raising decoders: a body that does not decode throws
// OrvellionError::musicBrainzLookupFailed with a prefix naming the answer
// followed by the description of the failure. An undecodable answer is never
// an empty answer.
std::vector<Candidate> decode(std::string_view body);
std::optional<Candidate> decodeRecording(std::string_view body);
std::optional<std::string> decodeFirstReleaseDate(std::string_view body);
std::vector<std::optional<std::string>> decodeEditionDates(std::string_view body,
                                                           const std::string& releaseGroupID,
                                                           const std::string& title);
std::vector<AlbumTrackNumbers::Entry> decodeTrackPlaces(std::string_view body);
std::vector<std::string> decodeReleaseGroupTitles(std::string_view body);

// Quiet decoders: an undecodable body gives the empty result.
std::optional<std::string> decodeArtistID(std::string_view body, const std::string& name);
bool decodeHasAlias(std::string_view body, const std::string& name, const std::string& alias);
std::vector<AlbumRef> decodeAlbumReleaseGroups(std::string_view body);
std::vector<std::string> decodeReleaseTrackTitles(std::string_view body);
std::vector<std::string> decodeReleaseFrontIDs(std::string_view body);

// What a quiet decoder made of a body: its answer, and whether the body could
// not be read at all (the answer is then the empty one). A caller that
// remembers answers keeps a real empty answer but never a garbled body's.
template <class T>
struct Reading {
  T answer{};
  bool unreadable = false;
};

// One page of an artist's album browse: the albums kept, and how many groups
// the service listed on the page (dropped ones included), which is what tells
// whether another page follows.
struct AlbumPage {
  std::vector<AlbumRef> albums;
  std::size_t listed = 0;
};

// The quiet decoders with the unreadable body told apart.
Reading<std::optional<std::string>> readArtistID(std::string_view body, const std::string& name);
Reading<bool> readHasAlias(std::string_view body, const std::string& name,
                           const std::string& alias);
Reading<AlbumPage> readAlbumPage(std::string_view body);
Reading<std::vector<std::string>> readReleaseTrackTitles(std::string_view body);
Reading<std::vector<std::string>> readReleaseFrontIDs(std::string_view body);
std::optional<std::set<std::string>> decodeSongAlbumIDs(std::string_view body,
                                                        const std::set<std::string>& asked);
std::optional<std::int64_t> decodeCount(std::string_view body);

}  // namespace orv::MusicBrainzResponse
