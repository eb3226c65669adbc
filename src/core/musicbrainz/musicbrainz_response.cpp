/*
 * Turns JSON answer bodies into structs of optional fields and derives a few values from those
 * fields. A body is parsed once, then small object readers descend through it, from recording to
 * releases to media and tracks. Each object reader takes a JSON object and its Path, and passes
 * the reader of the level below to JsonReader as a callback. Scores and alias lists go round the
 * strict typed accessors, so an odd value there costs only itself. The last functions work on
 * fields already read and touch no JSON.
 */
#include "musicbrainz/musicbrainz_response.h"

#include <cmath>
#include <cstdint>

#include "musicbrainz/json_reader.h"
#include "musicbrainz/response_reading.h"
#include "support/numbers.h"
#include "support/text.h"
#include "textkeys/artwork_text_keys.h"
#include "textkeys/ascii_text.h"

namespace orv::MusicBrainzResponse {

using JsonReader::Json;
using JsonReader::Path;

namespace {

// The score of a search hit, from any JSON value; never fails.
ScoreBox scoreOf(const Json& value) {
  // These are -2^63 and 2^63, both exact as doubles. INT64_MAX itself is not, so the upper test
  // below is a strict "less than": 2^63 would overflow the cast, which is undefined behaviour.
  constexpr double kLow = -9223372036854775808.0;
  constexpr double kHigh = 9223372036854775808.0;
  switch (value.type()) {
    case Json::value_t::number_integer:
      return {value.get<std::int64_t>()};
    case Json::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      // A value above INT64_MAX has no signed counterpart, so it gives an empty box rather than a
      // wrapped negative score.
      if (u <= static_cast<std::uint64_t>(INT64_MAX)) return {static_cast<std::int64_t>(u)};
      return {};
    }
    case Json::value_t::number_float: {
      // 87.5 becomes 88 and -0.5 becomes -1. The range is checked after rounding, on the very
      // value that is cast.
      const double rounded = std::round(value.get<double>());  // halves away from zero
      if (std::isfinite(rounded) && rounded >= kLow && rounded < kHigh) {
        return {static_cast<std::int64_t>(rounded)};
      }
      return {};
    }
    case Json::value_t::string: {
      const auto& s = value.get_ref<const std::string&>();
      // An optional sign and decimal digits only; no blanks, no point.
      return {numbers::parseInt(s, true)};
    }
    default:
      return {};
  }
}

// The alias names of an artist: the text names of the objects of its
// "aliases" list; anything else there is passed over.
std::vector<std::string> aliasNames(const Json& artist) {
  std::vector<std::string> names;
  // Walked by hand with type checks, because the strict list readers would fail the whole answer
  // over one bad alias. A missing list and an unusable one both give an empty vector, so the two
  // can't be told apart afterwards.
  const Json* aliases = JsonReader::member(artist, "aliases");
  if (aliases == nullptr || !aliases->is_array()) return names;
  for (const Json& alias : *aliases) {
    if (!alias.is_object()) continue;
    const auto name = alias.find("name");
    if (name != alias.end() && name->is_string()) names.push_back(name->get<std::string>());
  }
  return names;
}

Artist readArtist(const Json& o, const Path& at) {
  return Artist{
      .id = JsonReader::text(o, "id", at),
      .name = JsonReader::text(o, "name", at),
      .aliases = aliasNames(o),
  };
}

ArtistCredit readArtistCredit(const Json& o, const Path& at) {
  return ArtistCredit{
      .name = JsonReader::text(o, "name", at),
      .joinphrase = JsonReader::text(o, "joinphrase", at),
      .artist = JsonReader::object(o, "artist", at, readArtist),
  };
}

ReleaseGroup readReleaseGroup(const Json& o, const Path& at) {
  return ReleaseGroup{
      .id = JsonReader::text(o, "id", at),
      .title = JsonReader::text(o, "title", at),
      .primaryType = JsonReader::text(o, "primary-type", at),
      .secondaryTypes = JsonReader::textList(o, "secondary-types", at),
      .firstReleaseDate = JsonReader::text(o, "first-release-date", at),
  };
}

PressingTrack readPressingTrack(const Json& o, const Path& at) {
  return PressingTrack{.length = JsonReader::integer(o, "length", at)};
}

PressingMedium readPressingMedium(const Json& o, const Path& at) {
  return PressingMedium{
      .tracks = JsonReader::objectList(o, "tracks", at, readPressingTrack),
      .track = JsonReader::objectList(o, "track", at, readPressingTrack),
      .position = JsonReader::integer(o, "position", at),
      .trackCount = JsonReader::integer(o, "track-count", at),
      .trackOffset = JsonReader::integer(o, "track-offset", at),
  };
}

// The nested readers run with the same strictness, so one wrongly typed track length deep inside
// "media" makes the whole answer undecodable, not just this release.
Release readRelease(const Json& o, const Path& at) {
  return Release{
      .id = JsonReader::text(o, "id", at),
      .date = JsonReader::text(o, "date", at),
      .status = JsonReader::text(o, "status", at),
      .country = JsonReader::text(o, "country", at),
      .releaseGroup = JsonReader::object(o, "release-group", at, readReleaseGroup),
      .artistCredit = JsonReader::objectList(o, "artist-credit", at, readArtistCredit),
      .media = JsonReader::objectList(o, "media", at, readPressingMedium),
      .count = JsonReader::integer(o, "count", at),
  };
}

Recording readRecordingObject(const Json& o, const Path& at) {
  Recording r;
  r.id = JsonReader::text(o, "id", at);
  r.title = JsonReader::text(o, "title", at);
  r.length = JsonReader::integer(o, "length", at);
  // Fetched untyped, since a strict accessor would reject a score written as text. An absent score
  // leaves r.score empty, while an unreadable one such as true sets it to a box without a value.
  if (const Json* score = JsonReader::member(o, "score")) r.score = scoreOf(*score);
  r.artistCredit = JsonReader::objectList(o, "artist-credit", at, readArtistCredit);
  r.isrcs = JsonReader::textList(o, "isrcs", at);
  r.releases = JsonReader::objectList(o, "releases", at, readRelease);
  r.disambiguation = JsonReader::text(o, "disambiguation", at);
  r.video = JsonReader::boolean(o, "video", at);
  return r;
}

}  // namespace

// This and the next two functions expose the internal readers under the same signature, so they
// too can serve as JsonReader callbacks.
Recording readRecordingValue(const Json& o, const Path& at) {
  return readRecordingObject(o, at);
}
ArtistCredit readArtistCreditValue(const Json& o, const Path& at) {
  return readArtistCredit(o, at);
}
Artist readArtistValue(const Json& o, const Path& at) {
  return readArtist(o, at);
}

Envelope readEnvelope(const Json& o) {
  return Envelope{.recordings = JsonReader::objectList(o, "recordings", JsonReader::kRoot,
                                                       readRecordingObject)};
}

Envelope readEnvelope(std::string_view body) {
  return readEnvelope(JsonReader::parseObject(body));
}

// Here the top-level object is the recording itself; readEnvelope instead expects a "recordings"
// list inside it.
Recording readRecording(std::string_view body) {
  return readRecordingObject(JsonReader::parseObject(body), JsonReader::kRoot);
}

ScoreBox readScore(std::string_view jsonValue) {
  return scoreOf(JsonReader::parseValue(jsonValue));
}

std::optional<std::string> joinArtistCredit(
    const std::optional<std::vector<ArtistCredit>>& credit) {
  if (!credit || credit->empty()) return std::nullopt;
  std::string line;
  for (const ArtistCredit& entry : *credit) {
    // The fallback depends on the name being absent, not empty: an empty credited name is used as
    // it is. An entry with no name at all still adds its join phrase.
    if (entry.name) {
      line += *entry.name;
    } else if (entry.artist && entry.artist->name) {
      line += *entry.artist->name;
    }
    if (entry.joinphrase) line += *entry.joinphrase;
  }
  // Credits "A" with " & " and "B" with " feat. " build "A & B feat. ", which is trimmed to "A & B
  // feat.".
  return text::trimmedNonEmpty(line);
}

bool countsAsUnofficial(const std::optional<std::string>& status,
                        const std::optional<std::string>& date,
                        const std::optional<std::string>& country) {
  // A status that isn't blank settles the matter alone: "Official", or a word not listed here,
  // gives false even without date or country. A blank status counts as none and falls through to
  // the date.
  if (const auto s = text::trimmedNonEmpty(status)) {
    return AsciiText::equalsIgnoringCase(*s, "Bootleg") ||
           AsciiText::equalsIgnoringCase(*s, "Promotion") ||
           AsciiText::equalsIgnoringCase(*s, "Cancelled");
  }
  if (text::trimmedNonEmpty(date)) return false;
  if (text::trimmedNonEmpty(country)) return false;
  return true;
}

std::string artistNameKey(const std::optional<std::string>& name) {
  if (!name) return {};
  std::string key = ArtworkSource::artistFoldKey(name);
  // A name that artistFoldKey reduces to nothing gets a second chance with its folded text, its
  // words joined by single spaces. An absent name gives the empty key, so two absent names compare
  // equal.
  if (!key.empty()) return key;
  return text::join(text::whitespaceSeparated(text::foldAll(*name)), " ");
}

}  // namespace orv::MusicBrainzResponse
