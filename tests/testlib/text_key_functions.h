/*
 * Rules with differing signatures are brought to one shape here, text in and text out, so that a
 * caller can run each of them over each text in two plain loops. Small lambdas adapt the calls,
 * and the overloads of shown turn flags, options, sets and lists into strings. Both tables are
 * built on their first use and then handed out by const reference, so callers share them and
 * cannot change them.
 */
#pragma once

// Every text key and text rule over names and titles, each as a function from
// one text to a printable result, and the hostile texts they must get through
// quickly: shared by the hostile-text test and the text-key benchmark.
//
// Rules of two texts take the text on one side and an ordinary name or title
// on the other. Sets print joined with "|", an absent result as "\-".

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "artwork/store_song_search.h"
#include "catalogue/lookup_candidates.h"
#include "catalogue/lookup_keys.h"
#include "matching/filename_query_seed.h"
#include "model/tag_set.h"
#include "musicbrainz/musicbrainz_album_browsing.h"
#include "recognition/artist_comparisons.h"
#include "recognition/copy_finders.h"
#include "recognition/title_comparisons.h"
#include "support/bytes.h"
#include "support/numbers.h"
#include "support/text.h"
#include "textkeys/album_disc_text.h"
#include "textkeys/album_keys.h"
#include "textkeys/album_menu_keys.h"
#include "textkeys/album_recovery_keys.h"
#include "textkeys/artwork_text_keys.h"
#include "textkeys/candidate_text_keys.h"
#include "textkeys/featured_artist.h"
#include "textkeys/title_words.h"
#include "textkeys/version_kinds.h"

namespace orv::test {

// The name is written by hand beside the call it labels, so renaming a rule means changing both.
struct TextKeyFunction {
  std::string name;
  std::function<std::string(const std::string&)> of;
};

// The name describes the text in a few words, since the text itself can run to a million bytes.
struct HostileText {
  std::string name;
  std::string text;
};

namespace textkeys {

// The shown overloads are chosen by argument type alone. A bare string literal would land here,
// because a pointer converts to bool before it converts to an optional string; pass a std::string
// instead.
inline std::string shown(bool value) {
  return value ? "true" : "false";
}
// A present but empty string prints as nothing, which keeps it apart from an absent one.
inline std::string shown(const std::optional<std::string>& value) {
  return value ? *value : "\\-";
}
// A set iterates in sorted order, so the printed form does not depend on how it was filled: "b"
// then "a" prints "a|b".
inline std::string shown(const std::set<std::string>& values) {
  return text::join({values.begin(), values.end()}, "|");
}
// A list keeps its own order and its repeats: "b", "a", "b" prints "b|a|b".
inline std::string shown(const std::vector<std::string>& values) {
  return text::join(values, "|");
}
// Optional strings do not come here: the plain overload above fits them equally well, and a
// non-template wins the tie.
template <class Number>
std::string shown(const std::optional<Number>& value) {
  // The cast gives numbers::format one integer type whatever Number is; a fraction would be cut
  // off.
  return value ? numbers::format(static_cast<std::int64_t>(*value)) : "\\-";
}

// The names an album browser that knows no artist is asked for.
class AskedNames final : public MusicBrainzAlbumBrowsing {
 public:
  // Names in the order they were asked for, repeats included.
  std::vector<std::string> asked;
  // Each name is noted and then reported as unknown, so a lookup that tries another name after a
  // miss gets to do so and leaves both names behind.
  std::optional<std::string> artistMBID(const std::string& name) override {
    asked.push_back(name);
    return std::nullopt;
  }
  // The remaining overrides answer with nothing and record nothing, so asked holds names from
  // artist lookups alone.
  std::vector<AlbumRef> albumReleaseGroups(const std::string&) override { return {}; }
  std::vector<std::string> releaseTrackTitles(const std::string&) override { return {}; }
  std::optional<std::string> firstReleaseDate(const std::string&) override { return {}; }
  std::optional<AlbumTrackPlace> albumTrackPlace(const std::string&, const std::string&,
                                                 const std::string&,
                                                 std::optional<double>) override {
    return {};
  }
  std::vector<AlbumTrackNumbers::Entry> albumEditions(const std::string&, const std::string&,
                                                      std::optional<double>) override {
    return {};
  }
  bool albumNameKnown(const std::string&) override { return false; }
  std::vector<std::string> releaseFrontIDs(const std::string&) override { return {}; }
  // The empty braces make an absent optional here, not a present but empty set.
  std::optional<std::set<std::string>> albumsHoldingSong(const std::vector<std::string>&,
                                                         const std::vector<std::string>&,
                                                         const std::string&) override {
    return {};
  }
};

// Quotes a text for use inside a JSON document, so that a quote or a backslash in it cannot end
// the string early. Bytes from 0x20 up, UTF-8 sequences included, pass through unchanged, apart
// from those two characters.
inline std::string jsonString(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    // The text a"b comes out as "a\"b", outer quotes included.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // The cast in the condition matters where char is signed: bytes of 0x80 and above would
      // count as negative, fall below 0x20 and be escaped one by one, breaking UTF-8 text.
      static constexpr char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[(c >> 4) & 0xF];
      out += hex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The genre the store's answer gives for an album named "Night Songs" when
// the answer's song stands on the album named `collection`.
inline std::string storeGenre(const std::string& collection) {
  // Everything but the collection name is fixed, and the artist and song match what the decoder is
  // asked for below. The outcome therefore turns on how the text compares with "Night Songs".
  const std::string answer =
      R"({"resultCount":1,"results":[{"wrapperType":"track","kind":"song","artistName":"A",)"
      R"("trackName":"Song","collectionName":)" +
      jsonString(collection) + R"(,"primaryGenreName":"Pop"}]})";
  return shown(ArtworkSource::decodeITunesSongGenre(Bytes::fromString(answer), "A", 1, "Song",
                                                    std::string("Night Songs")));
}

}  // namespace textkeys

// The table is filled once, under the language's guarantee that a local static is initialised by
// one thread only. Adding a rule means adding an entry with its name and a lambda that returns a
// std::string; a rule with a further parameter gets a fixed, ordinary value for it.
inline const std::vector<TextKeyFunction>& textKeyFunctions() {
  using namespace textkeys;
  namespace C = CandidateSelection;
  namespace R = ShazamPrimaryRules;
  namespace A = ArtworkSource;
  namespace F = FilenameQuerySeed;
  static const std::vector<TextKeyFunction> list = {
      // The catalogue's keys.
      {"LookupKeys::fold", [](const std::string& s) { return LookupKeys::fold(s); }},
      {"LookupKeys::fullNameKey", [](const std::string& s) { return LookupKeys::fullNameKey(s); }},
      {"LookupKeys::artistKeys",
       [](const std::string& s) { return shown(LookupKeys::artistKeys(s)); }},
      {"LookupKeys::titleKey", [](const std::string& s) { return LookupKeys::titleKey(s); }},
      {"LookupFilesMapping::albumKey",
       [](const std::string& s) { return LookupFilesMapping::albumKey(s); }},
      // The candidate keys.
      {"CandidateSelection::norm", [](const std::string& s) { return C::norm(s); }},
      {"CandidateSelection::stripParentheticals",
       [](const std::string& s) { return C::stripParentheticals(s); }},
      {"CandidateSelection::baseTitle", [](const std::string& s) { return C::baseTitle(s); }},
      {"CandidateSelection::searchSeedTitle",
       [](const std::string& s) { return C::searchSeedTitle(s); }},
      {"CandidateSelection::parentheticalContents",
       [](const std::string& s) { return C::parentheticalContents(s); }},
      {"CandidateSelection::dateSortKey",
       [](const std::string& s) { return numbers::format(C::dateSortKey(s)); }},
      // Album names.
      {"AlbumDiscText::split",
       [](const std::string& s) {
         // Both parts are printed, so a change in either shows: album "Night Songs" with disc 2
         // gives "Night Songs|2". A text without a disc part gives the absent mark.
         const auto split = AlbumDiscText::split(s);
         return split ? split->album + "|" + numbers::format(split->disc) : "\\-";
       }},
      {"AlbumKeys::albumTitleKey",
       [](const std::string& s) { return AlbumKeys::albumTitleKey(s); }},
      {"AlbumKeys::spacelessArtistKey",
       [](const std::string& s) { return AlbumKeys::spacelessArtistKey(s); }},
      {"AlbumKeys::hasCharacterPrefix",
       [](const std::string& s) { return shown(AlbumKeys::hasCharacterPrefix(s, "Night")); }},
      {"AlbumMenu::readsAlike",
       [](const std::string& s) { return shown(AlbumMenu::readsAlike(s, std::string("Songs"))); }},
      {"AlbumRecovery::normalizeForMatch",
       [](const std::string& s) { return AlbumRecovery::normalizeForMatch(s); }},
      {"AlbumRecovery::coreTitle",
       [](const std::string& s) { return AlbumRecovery::coreTitle(s); }},
      {"AlbumRecovery::namesMayMatch",
       [](const std::string& s) { return shown(AlbumRecovery::namesMayMatch(s, "Night Songs")); }},
      // The recognition rules.
      {"ShazamPrimaryRules::titleKey", [](const std::string& s) { return R::titleKey(s); }},
      {"ShazamPrimaryRules::uncensored",
       [](const std::string& s) { return shown(R::uncensored(s, std::string("Song of Night"))); }},
      {"ShazamPrimaryRules::sameTitle",
       [](const std::string& s) { return shown(R::sameTitle(s, std::string("Song (Live)"))); }},
      {"ShazamPrimaryRules::sameWholeTitle",
       [](const std::string& s) { return shown(R::sameWholeTitle(s, std::string("Song Two"))); }},
      {"ShazamPrimaryRules::artistKey", [](const std::string& s) { return R::artistKey(s); }},
      {"ShazamPrimaryRules::creditNames",
       [](const std::string& s) { return shown(R::creditNames(R::artistKey(s))); }},
      {"ShazamPrimaryRules::creditedNames",
       [](const std::string& s) { return shown(R::creditedNames(s)); }},
      {"ShazamPrimaryRules::leadArtist",
       [](const std::string& s) { return shown(R::leadArtist(s)); }},
      {"ShazamPrimaryRules::sameSong",
       [](const std::string& s) {
         // The text serves as title and as artist at once, so one call puts it through both
         // comparisons.
         return shown(R::sameSong(s, s, std::string("Song"), std::string("Ann & Bob")));
       }},
      {"ShazamPrimaryRules::sharesArtist",
       [](const std::string& s) { return shown(R::sharesArtist(s, std::string("Ann"))); }},
      {"ShazamPrimaryRules::titleWords",
       [](const std::string& s) { return shown(R::titleWords(s)); }},
      {"ShazamPrimaryRules::titlesAlike",
       [](const std::string& s) { return shown(R::titlesAlike(s, std::string("Song"))); }},
      {"ShazamPrimaryRules::versionKinds",
       [](const std::string& s) { return shown(R::versionKinds(s)); }},
      {"ShazamPrimaryRules::noteKinds",
       [](const std::string& s) { return shown(R::noteKinds(s)); }},
      {"ShazamPrimaryRules::mixLabel", [](const std::string& s) { return R::mixLabel(s); }},
      {"ShazamPrimaryRules::featuredCredit",
       [](const std::string& s) { return shown(R::featuredCredit(s)); }},
      {"FeaturedArtist::split",
       [](const std::string& s) {
         // The main artist comes first, then the guests as one string; a credit that does not
         // split gives the absent mark.
         const auto split = FeaturedArtist::split(s);
         return split ? split->main + "|" + split->guests : "\\-";
       }},
      {"FeaturedArtist::appleStyle",
       [](const std::string& s) { return shown(FeaturedArtist::appleStyle(s, s).title); }},
      // The artwork keys.
      {"ArtworkSource::artistFoldKey", [](const std::string& s) { return A::artistFoldKey(s); }},
      {"ArtworkSource::artistTokens",
       [](const std::string& s) { return shown(A::artistTokens(s)); }},
      {"ArtworkSource::primaryArtistName",
       [](const std::string& s) { return shown(A::primaryArtistName(s)); }},
      {"ArtworkSource::titleKey", [](const std::string& s) { return A::titleKey(s); }},
      {"ArtworkSource::albumNameRank",
       [](const std::string& s) { return shown(A::albumNameRank(std::string("Night Songs"), s)); }},
      {"ArtworkSource::isCompilationCollection",
       [](const std::string& s) { return shown(A::isCompilationCollection(s)); }},
      {"ArtworkSource::decodeITunesSongGenre", storeGenre},
      // File names and title tags as search seeds.
      {"FilenameQuerySeed::seed",
       [](const std::string& s) {
         // The text comes in twice, as the title tag and as the file's name in the path, so the
         // seed rules meet it from both sources. The two results are joined with "|", each with
         // its own absent mark.
         TagSet tags;
         tags.title = s;
         const auto seed = F::seed("/music/" + s + ".mp3", tags);
         return shown(seed.title) + "|" + shown(seed.artist);
       }},
      {"FilenameQuerySeed::retryTitles",
       [](const std::string& s) { return shown(F::retryTitles(s)); }},
      {"FilenameQuerySeed::cleanedForSearch",
       [](const std::string& s) { return F::cleanedForSearch(s); }},
      {"FilenameQuerySeed::cleanedTitleTag",
       [](const std::string& s) { return F::cleanedTitleTag(s); }},
      {"FilenameQuerySeed::swappingNumbers",
       [](const std::string& s) { return F::swappingNumbers(s, true); }},
      // The lead artist of a credit the music database does not know.
      {"MusicBrainzAlbumBrowsing::artistMBIDOrLead",
       [](const std::string& s) {
         // A new browser for each call keeps the names of one text out of the result of the next.
         AskedNames browser;
         (void)browser.artistMBIDOrLead(s);
         // What counts is which names were asked for, not what the call returned. More than one
         // question means the lookup went on to a further name, and the last one is shown; one
         // question or none gives the absent mark.
         return browser.asked.size() > 1 ? browser.asked.back() : "\\-";
       }},
  };
  return list;
}

// A text of at least `size` bytes: `piece` over and over.
inline std::string repeated(std::string_view piece, std::size_t count) {
  // The result is exactly count copies long: "feat " taken 100,000 times is 500,000 bytes.
  // Reserving that size first avoids moving the text while it grows.
  std::string out;
  out.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// A title of a million bytes in many scripts, with brackets, featuring words,
// combining marks, ligatures and emoji among them.
inline std::string mixedScriptsTitle() {
  static constexpr std::string_view words[] = {
      "Sommarnatt ", "夜明けの街で ", "Москва ", "مرحبا ", "Καλημέρα ", "Café ", "Zoe\u0301 ",
      "(Live) ",     "[Remix] ",      "feat. ",  "& ",     "\uFB01ve ", "😀 ",    "한국어 ",
      "- ",          "disc 2 ",       "\t",      "Ω ",     "नमस्ते ",     "(",     "] ",
  };
  // Whole words are appended until the size is reached, so the text ends at or just past 1,000,000
  // bytes and no UTF-8 sequence is cut.
  std::string out;
  for (std::size_t i = 0; out.size() < 1'000'000; ++i) out += words[(i * 7) % std::size(words)];
  return out;
}

// Long runs that start a match but never finish it are what make a rule slow. One that scans on to
// the end from each of 100,000 blanks takes about 5 billion steps, while a single pass takes
// 100,000.
inline const std::vector<HostileText>& hostileTexts() {
  // The counts in the names are pieces, not bytes: " feat x" is 7 bytes, so 20,000 of them make
  // 140,000, plus "Song" and the two line feeds.
  static const std::vector<HostileText> list = {
      {"100,000 blanks", std::string(100'000, ' ')},
      {"100,000 blanks between two letters", "a" + std::string(100'000, ' ') + "b"},
      {"100,000 (", std::string(100'000, '(')},
      {"100,000 \"feat \"", repeated("feat ", 100'000)},
      {"\"(feat\" and 100,000 blanks", "(feat" + std::string(100'000, ' ') + "x"},
      {"20,000 \" feat x\" before two line feeds", "Song" + repeated(" feat x", 20'000) + "\n\n"},
      {"a 1 MB title of mixed scripts", mixedScriptsTitle()},
  };
  return list;
}

}  // namespace orv::test
