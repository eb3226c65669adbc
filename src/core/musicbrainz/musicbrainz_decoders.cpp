// The answer decoders: each answer body becomes what its operation returns.

#include <algorithm>

#include "model/tag_set.h"
#include "musicbrainz/json_reader.h"
#include "musicbrainz/musicbrainz_response.h"
#include "musicbrainz/response_reading.h"
#include "support/orvellion_error.h"
#include "support/text.h"
#include "textkeys/ascii_text.h"
#include "textkeys/candidate_text_keys.h"
#include "textkeys/title_words.h"

namespace orv::MusicBrainzResponse {

using JsonReader::Json;
using JsonReader::kRoot;
using JsonReader::Path;

namespace {

// --- Records read by one decoder each ---

struct ReleaseGroupLookup {
  std::optional<std::string> firstReleaseDate;
};

struct ReleaseGroupSearchGroup {
  std::optional<std::string> title;
};

struct AliasArtist {
  std::optional<std::string> name;
  std::optional<std::vector<std::optional<std::string>>> aliases;  // alias names
};

struct BrowseReleaseGroup {
  std::optional<std::string> id;
  std::optional<std::string> title;
  std::optional<std::string> primaryType;
  std::optional<std::vector<std::string>> secondaryTypes;
  std::optional<std::string> firstReleaseDate;
  std::optional<std::vector<ArtistCredit>> artistCredit;
};

struct ReleaseWithMedia {
  std::optional<std::string> status;
  std::optional<std::string> date;
  std::optional<std::string> country;
  // Track titles per medium.
  std::optional<std::vector<std::optional<std::vector<std::optional<std::string>>>>> media;
};

struct ReleaseListEnvelope {
  std::optional<std::vector<ReleaseWithMedia>> releases;
  // The service's own total for the group, which can exceed the number of releases in the body.
  // Comparing the two shows whether the whole group was seen.
  std::optional<std::int64_t> releaseCount;
};

struct ReleaseFront {
  std::optional<std::string> id;
  std::optional<std::string> status;
  std::optional<std::string> date;
  std::optional<bool> front;  // from "cover-art-archive"
};

// A raising decoder's failure.
[[noreturn]] void failWith(std::string_view prefix, const std::exception& e) {
  throw OrvellionError::musicBrainzLookupFailed(std::string(prefix) + e.what());
}

// Runs `decodeBody`; a DecodeError becomes musicBrainzLookupFailed with `prefix`.
template <typename F>
auto raising(std::string_view prefix, F&& decodeBody) -> decltype(decodeBody()) {
  // Only DecodeError is translated; other exceptions pass through unchanged. failWith never
  // returns, so no path leaves this function without a value.
  try {
    return decodeBody();
  } catch (const DecodeError& e) {
    failWith(prefix, e);
  }
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return AsciiText::equalsIgnoringCase(a, b);
}

std::optional<std::string> titleOf(const Json& o, const Path& at) {
  return JsonReader::text(o, "title", at);
}

}  // namespace

// --- Raising decoders ---

std::vector<Candidate> decode(std::string_view body) {
  const Envelope envelope =
      raising("could not parse MusicBrainz response: ", [&] { return readEnvelope(body); });
  std::vector<Candidate> out;
  // A body that parses but has no recording list gives an empty result, not an error.
  if (!envelope.recordings) return out;
  out.reserve(envelope.recordings->size());
  for (const Recording& recording : *envelope.recordings) {
    // Recordings that cannot be made into a candidate are dropped, so the result may be shorter
    // than the list in the body.
    if (auto c = candidate(recording)) out.push_back(std::move(*c));
  }
  return out;
}

std::optional<Candidate> decodeRecording(std::string_view body) {
  const Recording recording = raising("could not parse MusicBrainz recording lookup: ",
                                      [&] { return readRecording(body); });
  // An empty optional means the body was read but gave no usable candidate; a body that does not
  // parse throws instead.
  return candidate(recording);
}

std::optional<std::string> decodeFirstReleaseDate(std::string_view body) {
  const ReleaseGroupLookup lookup = raising("could not parse MusicBrainz release group: ", [&] {
    const Json o = JsonReader::parseObject(body);
    return ReleaseGroupLookup{JsonReader::text(o, "first-release-date", kRoot)};
  });
  // A blank date counts as no date, so callers never receive an empty string.
  return TagNormalization::trimmedNonEmpty(lookup.firstReleaseDate);
}

// Returns one element per matching release, with nullopt for an undated one, so the size of the
// list is the number of editions found and not the number of dates.
std::vector<std::optional<std::string>> decodeEditionDates(std::string_view body,
                                                           const std::string& releaseGroupID,
                                                           const std::string& title) {
  const Envelope envelope =
      raising("could not parse MusicBrainz editions search: ", [&] { return readEnvelope(body); });
  const std::set<std::string> wanted = ShazamPrimaryRules::titleWords(title);
  std::vector<std::optional<std::string>> dates;
  if (!envelope.recordings) return dates;
  std::set<std::string> listedReleases;
  for (const Recording& recording : *envelope.recordings) {
    // Titles are compared as sets of words, so a difference in word order alone does not exclude a
    // recording.
    if (!ShazamPrimaryRules::wordSetsAlike(ShazamPrimaryRules::titleWords(recording.title),
                                           wanted)) {
      continue;
    }
    if (!recording.releases) continue;
    for (const Release& release : *recording.releases) {
      // One recording can appear on releases of several groups, so each release is checked against
      // the group asked for. The IDs are compared exactly, case included.
      if (!release.releaseGroup || release.releaseGroup->id != releaseGroupID) continue;
      // A release listed under two matching recordings counts once. One without an ID cannot be
      // recognised again, so it counts each time it is listed.
      if (release.id && !listedReleases.insert(*release.id).second) continue;
      dates.push_back(text::trimmedNonEmpty(release.date));
    }
  }
  return dates;
}

// Produces one entry for each pair of recording and release whose place can be worked out. Pairs
// with missing or impossible numbers are skipped without an error, so an empty result can also
// mean that nothing was usable.
std::vector<AlbumTrackNumbers::Entry> decodeTrackPlaces(std::string_view body) {
  const Envelope envelope = raising("could not parse MusicBrainz album tracks search: ",
                                    [&] { return readEnvelope(body); });
  std::vector<AlbumTrackNumbers::Entry> entries;
  if (!envelope.recordings) return entries;
  for (const Recording& recording : *envelope.recordings) {
    if (!recording.id || !recording.releases) continue;
    for (const Release& release : *recording.releases) {
      // With several media listed it would be unclear which one the place belongs to, so exactly
      // one is required. The number of discs therefore comes from the release's count, not from
      // the media list.
      if (!release.media || release.media->size() != 1 || !release.count) continue;
      const PressingMedium& medium = release.media->front();
      if (!medium.position || !medium.trackCount || !medium.trackOffset) continue;
      const std::int64_t position = *medium.position;
      const std::int64_t count = *release.count;
      const std::int64_t offset = *medium.trackOffset;
      const std::int64_t trackCount = *medium.trackCount;
      // The disc must lie in 1 to count, and the zero-based offset in 0 to trackCount - 1.
      // Position 2 of 3 with offset 0 of 12 becomes disc 2 of 3, track 1 of 12; offset 12 of 12
      // would be track 13, so it is skipped.
      if (position <= 0 || count < position || offset < 0 || offset >= trackCount) continue;
      AlbumTrackNumbers::Entry entry;
      entry.recordingID = *recording.id;
      entry.recordingTitle = recording.title;
      // The service gives milliseconds and the entry holds seconds: 215000 becomes 215.0. A
      // missing length stays unset instead of becoming zero.
      if (recording.length) entry.recordingLength = static_cast<double>(*recording.length) / 1000.0;
      if (release.releaseGroup) entry.releaseGroupID = release.releaseGroup->id;
      entry.status = release.status;
      entry.date = TagNormalization::trimmedNonEmpty(release.date);
      entry.place = AlbumTrackPlace{
          .disc = position, .discTotal = count, .track = offset + 1, .trackTotal = trackCount};
      // A recording without the flag is taken as not being a video.
      entry.isVideo = recording.video.value_or(false);
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

std::vector<std::string> decodeReleaseGroupTitles(std::string_view body) {
  const auto groups = raising("could not parse MusicBrainz release group search: ", [&] {
    const Json o = JsonReader::parseObject(body);
    return JsonReader::objectList(o, "release-groups", kRoot, [](const Json& g, const Path& at) {
      return ReleaseGroupSearchGroup{titleOf(g, at)};
    });
  });
  std::vector<std::string> titles;
  if (!groups) return titles;
  for (const ReleaseGroupSearchGroup& g : *groups) {
    // Groups without a title are skipped; the rest keep the service's order.
    if (g.title) titles.push_back(*g.title);
  }
  return titles;
}

// --- Quiet decoders ---

Reading<std::optional<std::string>> readArtistID(std::string_view body, const std::string& name) {
  const std::string key = artistNameKey(name);
  // A name that reduces to an empty key is answered before the body is read, since it would
  // otherwise match any artist whose own key is empty. This counts as a readable answer, not a
  // garbled one.
  if (key.empty()) return {};
  std::optional<std::vector<Artist>> artists;
  try {
    const Json o = JsonReader::parseObject(body);
    artists = JsonReader::objectList(o, "artists", kRoot, readArtistValue);
  } catch (const DecodeError&) {
    // The quiet decoders do not throw on a body that fails to parse. They return an empty answer
    // with this flag set, which tells the client not to remember it.
    return {.unreadable = true};
  }
  if (!artists) return {};
  for (const Artist& artist : *artists) {
    // The first artist in the service's order whose key matches decides the answer; later artists
    // of the same name are not looked at.
    if (artistNameKey(artist.name) == key) return {.answer = artist.id};
  }
  return {};
}

// Drops the unreadable flag, so a caller of this form cannot tell a garbled body from an artist
// that was not found. The other decode forms built on a read function do the same.
std::optional<std::string> decodeArtistID(std::string_view body, const std::string& name) {
  return readArtistID(body, name).answer;
}

namespace {

std::string aliasKey(const std::optional<std::string>& text) {
  if (!text) return CandidateSelection::norm(std::nullopt);
  // Accents are folded before the usual normalising, so "Beyoncé" and "Beyonce" give the same key.
  return CandidateSelection::norm(text::fold(*text, {.diacriticInsensitive = true}));
}

}  // namespace

Reading<bool> readHasAlias(std::string_view body, const std::string& name,
                           const std::string& alias) {
  std::optional<std::vector<AliasArtist>> artists;
  try {
    const Json o = JsonReader::parseObject(body);
    artists = JsonReader::objectList(o, "artists", kRoot, [](const Json& a, const Path& at) {
      AliasArtist artist;
      artist.name = JsonReader::text(a, "name", at);
      artist.aliases = JsonReader::objectList(
          a, "aliases", at,
          [](const Json& al, const Path& alAt) { return JsonReader::text(al, "name", alAt); });
      return artist;
    });
  } catch (const DecodeError&) {
    return {.unreadable = true};
  }
  if (!artists) return {};
  const std::string nameKey = aliasKey(name);
  const std::string wantedAlias = aliasKey(alias);
  // Without this check, an empty wanted key would match any alias that also reduces to nothing.
  if (wantedAlias.empty()) return {};
  for (const AliasArtist& artist : *artists) {
    // The name and the alias must belong to the same artist. Several artists can share a name, so
    // the search goes on when one of them lacks the alias.
    if (aliasKey(artist.name) != nameKey || !artist.aliases) continue;
    for (const auto& aliasName : *artist.aliases) {
      if (aliasKey(aliasName) == wantedAlias) return {.answer = true};
    }
  }
  return {};
}

bool decodeHasAlias(std::string_view body, const std::string& name, const std::string& alias) {
  return readHasAlias(body, name, alias).answer;
}

Reading<AlbumPage> readAlbumPage(std::string_view body) {
  std::optional<std::vector<BrowseReleaseGroup>> groups;
  try {
    const Json o = JsonReader::parseObject(body);
    groups = JsonReader::objectList(o, "release-groups", kRoot, [](const Json& g, const Path& at) {
      return BrowseReleaseGroup{
          .id = JsonReader::text(g, "id", at),
          .title = JsonReader::text(g, "title", at),
          .primaryType = JsonReader::text(g, "primary-type", at),
          .secondaryTypes = JsonReader::textList(g, "secondary-types", at),
          .firstReleaseDate = JsonReader::text(g, "first-release-date", at),
          .artistCredit = JsonReader::objectList(g, "artist-credit", at, readArtistCreditValue),
      };
    });
  } catch (const DecodeError&) {
    return {.unreadable = true};
  }
  Reading<AlbumPage> page;
  if (!groups) return page;
  // Counted before any group is dropped, because the browse uses it to decide whether to ask for
  // another page. With 100 groups of which 3 are unusable, listed is 100 while albums holds 97.
  page.answer.listed = groups->size();
  for (const BrowseReleaseGroup& g : *groups) {
    if (!g.id) continue;
    auto title = ReleaseGroupRef::albumName(g.title);
    if (!title) continue;
    AlbumRef album;
    album.id = *g.id;
    album.title = std::move(*title);
    // A group without a usable credit is kept with an empty artist name; only a missing ID or
    // title drops it.
    album.artistName = joinArtistCredit(g.artistCredit).value_or("");
    const bool isAlbum = g.primaryType && sameIgnoringCase(*g.primaryType, "Album");
    // A studio album has the primary type Album and no secondary type at all. An album marked Live
    // is thus neither studio nor compilation.
    album.isStudio = isAlbum && (!g.secondaryTypes || g.secondaryTypes->empty());
    album.isCompilation = false;
    // Only groups of primary type Album can be compilations here; an EP with the secondary type
    // Compilation keeps false.
    if (isAlbum && g.secondaryTypes) {
      for (const std::string& s : *g.secondaryTypes) {
        if (sameIgnoringCase(s, "Compilation")) album.isCompilation = true;
      }
    }
    if (g.firstReleaseDate && !g.firstReleaseDate->empty()) album.date = g.firstReleaseDate;
    page.answer.albums.push_back(std::move(album));
  }
  return page;
}

std::vector<AlbumRef> decodeAlbumReleaseGroups(std::string_view body) {
  return readAlbumPage(body).answer.albums;
}

Reading<std::vector<std::string>> readReleaseTrackTitles(std::string_view body) {
  ReleaseListEnvelope envelope;
  try {
    const Json o = JsonReader::parseObject(body);
    envelope.releaseCount = JsonReader::integer(o, "release-count", kRoot);
    envelope.releases =
        JsonReader::objectList(o, "releases", kRoot, [](const Json& r, const Path& at) {
          ReleaseWithMedia release;
          release.status = JsonReader::text(r, "status", at);
          release.date = JsonReader::text(r, "date", at);
          release.country = JsonReader::text(r, "country", at);
          release.media =
              JsonReader::objectList(r, "media", at, [](const Json& m, const Path& mAt) {
                // A medium without a track list and a track without a title each stay as an empty
                // optional, and are skipped when the titles are collected.
                return JsonReader::objectList(m, "tracks", mAt, titleOf);
              });
          return release;
        });
  } catch (const DecodeError&) {
    return {.unreadable = true};
  }
  const std::size_t listed = envelope.releases ? envelope.releases->size() : 0;
  // The unofficial test is made only when the whole group was seen. With 3 releases counted and 3
  // listed it runs; with 40 counted and 25 listed an official one may be among the rest, so it is
  // skipped. A count above zero also ensures that the list exists and is not empty, which the
  // dereference below relies on.
  if (envelope.releaseCount && *envelope.releaseCount > 0 &&
      listed >= static_cast<std::uint64_t>(*envelope.releaseCount)) {
    const bool allUnofficial = std::all_of(
        envelope.releases->begin(), envelope.releases->end(),
        [](const ReleaseWithMedia& r) { return countsAsUnofficial(r.status, r.date, r.country); });
    // An empty list that still counts as readable, so the client remembers it.
    if (allUnofficial) return {};
  }
  Reading<std::vector<std::string>> titles;
  if (listed == 0) return titles;
  // Only the first listed release supplies titles. Its media are run together in order with
  // nothing to mark where a disc ends, and since untitled tracks are left out, an index here is
  // not a track number.
  const ReleaseWithMedia& first = envelope.releases->front();
  if (!first.media) return titles;
  for (const auto& medium : *first.media) {
    if (!medium) continue;
    for (const auto& title : *medium) {
      if (title) titles.answer.push_back(*title);
    }
  }
  return titles;
}

std::vector<std::string> decodeReleaseTrackTitles(std::string_view body) {
  return readReleaseTrackTitles(body).answer;
}

Reading<std::vector<std::string>> readReleaseFrontIDs(std::string_view body) {
  std::optional<std::vector<ReleaseFront>> releases;
  try {
    const Json o = JsonReader::parseObject(body);
    releases = JsonReader::objectList(o, "releases", kRoot, [](const Json& r, const Path& at) {
      ReleaseFront release;
      release.id = JsonReader::text(r, "id", at);
      release.status = JsonReader::text(r, "status", at);
      release.date = JsonReader::text(r, "date", at);
      // Two levels of optional come back: the outer is empty without the object, the inner without
      // the flag. Either way `front` stays unset, which the filter below treats as no front image.
      const auto flags = JsonReader::object(
          r, "cover-art-archive", at,
          [](const Json& c, const Path& cAt) { return JsonReader::boolean(c, "front", cAt); });
      if (flags) release.front = *flags;
      return release;
    });
  } catch (const DecodeError&) {
    return {.unreadable = true};
  }
  if (!releases) return {};
  struct Kept {
    std::string id;
    bool official;
    std::string date;
  };
  std::vector<Kept> kept;
  for (const ReleaseFront& r : *releases) {
    if (!r.id || r.id->empty() || !r.front.value_or(false)) continue;
    kept.push_back(
        Kept{*r.id, r.status && sameIgnoringCase(*r.status, "Official"), r.date.value_or("")});
  }
  // Official releases come first, then dated before undated, then the earlier date. Dates are
  // compared as text, so "1999" sorts before "1999-05-01". The ID breaks the remaining ties, which
  // keeps the order independent of how the service listed them.
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    if (a.official != b.official) return a.official;
    if (a.date.empty() != b.date.empty()) return !a.date.empty();
    if (a.date != b.date) return a.date < b.date;
    return a.id < b.id;
  });
  Reading<std::vector<std::string>> ids;
  ids.answer.reserve(kept.size());
  for (Kept& k : kept) ids.answer.push_back(std::move(k.id));
  return ids;
}

std::vector<std::string> decodeReleaseFrontIDs(std::string_view body) {
  return readReleaseFrontIDs(body).answer;
}

// An empty optional means the body cannot settle the question, while an empty set means that no
// album holds the song; callers must keep the two apart. The IDs in `asked` must already be
// trimmed and lowercased, as those read from the body are before the comparison.
std::optional<std::set<std::string>> decodeSongAlbumIDs(std::string_view body,
                                                        const std::set<std::string>& asked) {
  Envelope envelope;
  std::optional<std::int64_t> total;
  try {
    const Json o = JsonReader::parseObject(body);
    envelope = readEnvelope(o);
    total = JsonReader::integer(o, "count", kRoot);
  } catch (const DecodeError&) {
    return std::nullopt;
  }
  if (!total) return std::nullopt;
  const std::size_t listed = envelope.recordings ? envelope.recordings->size() : 0;
  // A partial list proves nothing about the albums it does not mention: with a count of 130 and
  // 100 recordings listed, the answer is nullopt.
  if (static_cast<std::int64_t>(listed) < *total) return std::nullopt;
  std::set<std::string> result;
  // Reached when the total is zero as well, so this is a complete answer. It also guards the loop
  // below against a missing recording list.
  if (listed == 0) return result;
  for (const Recording& recording : *envelope.recordings) {
    std::set<std::string> groups;
    if (recording.releases) {
      for (const Release& release : *recording.releases) {
        if (!release.releaseGroup || !release.releaseGroup->id) continue;
        // A set, so a group reached through several releases of one recording is looked up once.
        groups.insert(text::lowercased(text::trim(*release.releaseGroup->id)));
      }
    }
    bool any = false;
    for (const std::string& id : groups) {
      if (asked.count(id) != 0) {
        result.insert(id);
        any = true;
      }
    }
    // One recording that names none of the asked groups voids the whole answer, even if earlier
    // ones matched. Its album is unknown, so a group left out of the set could not be said to lack
    // the song.
    if (!any) return std::nullopt;
  }
  return result;
}

// A garbled body and a missing count both give nullopt. wholeWindow then keeps the page it has and
// does not split.
std::optional<std::int64_t> decodeCount(std::string_view body) {
  try {
    const Json o = JsonReader::parseObject(body);
    return JsonReader::integer(o, "count", kRoot);
  } catch (const DecodeError&) {
    return std::nullopt;
  }
}

}  // namespace orv::MusicBrainzResponse
