/*
 * Finds a song's genre in the answer of the store's search. A caller makes a term with
 * iTunesSongSearchTerm, puts it in an address with iTunesSongSearchURL and hands the bytes
 * received to decodeITunesSongGenre. That function lets guardedSongResults drop songs of another
 * artist or title, ranks the rest by how well their collection fits the wanted album, and returns
 * the genre of the best one. A damaged answer ends as an empty result, not as an error.
 */
#include "artwork/store_song_search.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "musicbrainz/json_reader.h"
#include "musicbrainz/musicbrainz_urls.h"
#include "support/regex.h"
#include "support/text.h"
#include "textkeys/artwork_text_keys.h"
#include "textkeys/candidate_text_keys.h"
#include "web/web_address.h"

namespace orv::ArtworkSource {
namespace {

// A live tag in round or square brackets at the end of an album name:
// "\s*[\(\[]\s*live\s*[\)\]]" without regard to case, written so that no
// search starts inside a run of white space (a match from there is also one
// from the run's start, which comes first) and no run is handed back: the
// same matches, in linear time.
const Regex& liveMarker() {
  // Built once, on the first call. The pattern has no end anchor, so replaceAll takes out a tag
  // wherever it stands: "Songs (Live) Deluxe" becomes "Songs Deluxe".
  static const Regex pattern("(?<!\\s)\\s*+[\\(\\[]\\s*+live\\s*+[\\)\\]]", Regex::Options{true});
  return pattern;
}

ITunesResponse::Item readItem(const JsonReader::Json& object, const JsonReader::Path& at) {
  ITunesResponse::Item item;
  item.artistName = JsonReader::text(object, "artistName", at);
  item.trackName = JsonReader::text(object, "trackName", at);
  item.collectionName = JsonReader::text(object, "collectionName", at);
  item.primaryGenreName = JsonReader::text(object, "primaryGenreName", at);
  return item;
}

}  // namespace

std::optional<ITunesResponse> ITunesResponse::decode(const Bytes& data) {
  // A DecodeError from the root or from a single item discards the whole response; other
  // exceptions pass through to the caller.
  try {
    const JsonReader::Json root = JsonReader::parseObject(data.view());
    ITunesResponse response;
    response.resultCount = JsonReader::integer(root, "resultCount", JsonReader::kRoot);
    response.results = JsonReader::objectList(root, "results", JsonReader::kRoot, readItem);
    return response;
  } catch (const MusicBrainzResponse::DecodeError&) {
    return std::nullopt;
  }
}

std::optional<std::string> iTunesSongSearchTerm(const std::optional<std::string>& artist,
                                                const std::optional<std::string>& title) {
  std::vector<std::string> words;
  // Goes through pointers so that the optionals are not copied. Splitting and joining also evens
  // out blanks: " The  Band " and "Up" give "The Band Up".
  for (const auto* part : {&artist, &title}) {
    const auto pieces = text::whitespaceSeparated(part->value_or(""));
    words.insert(words.end(), pieces.begin(), pieces.end());
  }
  if (words.empty()) return std::nullopt;
  return text::join(words, " ");
}

std::optional<std::string> iTunesSongSearchURL(const CoverServices& services,
                                               const std::string& term) {
  if (WebAddress::refused(services.storeBaseURL)) return std::nullopt;
  std::string base = services.storeBaseURL;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return MusicBrainzRequest::withQuery(base + "/search",
                                       {{"term", term}, {"entity", "song"}, {"limit", "25"}});
}

std::vector<GuardedSongResult> guardedSongResults(const Bytes& data,
                                                  const std::optional<std::string>& artist,
                                                  std::int64_t artistCount,
                                                  const std::optional<std::string>& title) {
  const auto response = ITunesResponse::decode(data);
  if (!response || !response->results || response->results->empty()) return {};
  const std::set<std::string> wanted = artistTokens(artist);
  // A collective name says nothing about who performs a song, so it cannot confirm a match.
  if (wanted.empty() || artistFoldKey(artist) == "various artists") return {};
  const std::string wantedTitle = titleKey(title);
  // An empty key would equal that of any item whose own title key is empty.
  if (wantedTitle.empty()) return {};
  const std::string plainTitle = CandidateSelection::norm(title);

  std::vector<GuardedSongResult> kept;
  for (const auto& item : *response->results) {
    const std::set<std::string> tokens = artistTokens(item.artistName);
    // With several artists the item may name more than the wanted ones: {a, b} accepts {a, b, c}.
    // With a count of 1 or less the sets must be equal, and the same item is dropped.
    // std::includes needs sorted ranges, which std::set provides.
    const bool sameArtist =
        artistCount > 1 ? std::includes(tokens.begin(), tokens.end(), wanted.begin(), wanted.end())
                        : tokens == wanted;
    if (!sameArtist || titleKey(item.trackName) != wantedTitle) continue;
    // The title keys already agree here; the second value records whether the titles also agree
    // under `norm`, which the genre choice uses to prefer one song over another.
    kept.push_back({item, CandidateSelection::norm(item.trackName) == plainTitle});
  }
  return kept;
}

std::optional<std::string> decodeITunesSongGenre(const Bytes& data,
                                                 const std::optional<std::string>& artist,
                                                 std::int64_t artistCount,
                                                 const std::optional<std::string>& title,
                                                 const std::optional<std::string>& album) {
  const auto wantedAlbum = text::trimmedNonEmpty(album);
  if (!wantedAlbum) return std::nullopt;

  struct Choice {
    std::string genre;
    int albumRank;
    bool exactTitle;
    std::string collection;
  };
  std::vector<Choice> choices;
  for (const auto& result : guardedSongResults(data, artist, artistCount, title)) {
    const std::string genre = text::trim(result.item.primaryGenreName.value_or(""));
    if (genre.empty()) continue;
    const auto& collection = result.item.collectionName;
    if (auto rank = albumNameRank(*wantedAlbum, collection)) {
      choices.push_back({genre, *rank, result.exactTitle, collection.value_or("")});
      continue;
    }
    if (!collection) continue;
    const std::string stripped = liveMarker().replaceAll(*collection, "");
    // Nothing was removed, so a second comparison would repeat the one that has just failed.
    if (stripped == *collection) continue;
    if (albumNameRank(*wantedAlbum, stripped)) {
      // The rank is 1 whatever rank the stripped name earned, and the collection keeps its tag for
      // the sort below.
      choices.push_back({genre, 1, result.exactTitle, *collection});
    }
  }
  // Smaller tuples come first: the lower album rank, then an exact title (negated, because false
  // sorts before true), then collection and genre in text order. The last two make the choice
  // independent of the order of the answer. std::cref lets the tuples refer to the strings instead
  // of copying them for each comparison.
  std::stable_sort(choices.begin(), choices.end(), [](const Choice& a, const Choice& b) {
    return std::make_tuple(a.albumRank, !a.exactTitle, std::cref(a.collection),
                           std::cref(a.genre)) <
           std::make_tuple(b.albumRank, !b.exactTitle, std::cref(b.collection), std::cref(b.genre));
  });
  if (choices.empty()) return std::nullopt;
  return choices.front().genre;
}

}  // namespace orv::ArtworkSource
