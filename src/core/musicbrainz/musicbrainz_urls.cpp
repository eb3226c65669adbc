/*
 * Builds finished MusicBrainz URLs as text and sends nothing itself. Each URL method picks an
 * endpoint on base_, collects its parameters as plain text and hands them to withQuery, which
 * percent-encodes them, so values must arrive there unencoded. Search text passes an inner layer
 * first: phrase and escape make it a Lucene string, and the encoding then wraps the result.
 * Identifiers in a path are encoded beforehand, because withQuery leaves its base untouched. No
 * method changes the object after construction, and the static pieces keep no state.
 */
#include "musicbrainz/musicbrainz_urls.h"

#include <algorithm>
#include <cmath>

#include "support/numbers.h"
#include "support/text.h"
#include "textkeys/candidate_text_keys.h"

#ifndef ORV_VERSION
#define ORV_VERSION "0.0.0"
#endif

namespace orv {
namespace {

// Compares plain ASCII ranges, so the locale plays no part. The bytes of a multi-byte UTF-8
// character fail every test and are therefore encoded one by one.
bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// The word list of a text, as the album-song query reads it.
std::vector<std::string> wordList(std::string_view input) {
  // Words are cut from the search-seed form of the text, not from the raw title.
  const std::string s = CandidateSelection::searchSeedTitle(input);
  std::vector<std::string> words;
  std::string piece;
  // One flag covers the whole piece, so a single other character drops all of it: a seed text
  // "AC/DC live" yields only "live".
  bool pieceIsWord = true;
  const auto flush = [&] {
    // Runs of whitespace produce empty pieces, which are passed over here.
    if (!piece.empty() && pieceIsWord) words.push_back(piece);
    piece.clear();
    pieceIsWord = true;
  };
  for (char32_t c : text::toUtf32(s)) {
    if (text::isWhitespaceOrNewline(c)) {
      flush();
      continue;
    }
    // Letters and numbers in the Unicode sense; combining marks belong to the
    // letter they sit on.
    if (!text::isAlphanumeric(c)) pieceIsWord = false;
    piece += text::fromCodePoint(c);
  }
  // The last word has no whitespace after it and needs its own flush.
  flush();
  return words;
}

// Trims first, since blanks around an identifier would otherwise end up as %20 in the path. A
// blank identifier gives an empty segment, so the lookup methods expect a real one.
std::string trimmedPathSegment(std::string_view id) {
  return MusicBrainzRequest::percentEncode(text::trim(id));
}

}  // namespace

MusicBrainzRequest::Settings MusicBrainzRequest::Settings::from(const SettingsStore& settings) {
  Settings out;
  if (auto base = text::trimmedNonEmpty(settings.string(baseURLSetting))) out.baseURL = *base;
  out.contact = SupportContact::address(settings);
  return out;
}

MusicBrainzRequest::MusicBrainzRequest() : MusicBrainzRequest(Settings{}) {}

MusicBrainzRequest::MusicBrainzRequest(Settings settings) : settings_(std::move(settings)) {
  base_ = settings_.baseURL;
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

std::string MusicBrainzRequest::userAgent() const {
  return std::string("Orvellion/") + ORV_VERSION + " ( " + settings_.contact + " )";
}

std::string MusicBrainzRequest::endpoint() const {
  return base_ + "/ws/2/recording";
}
// Ends in a slash because the identifier is appended directly, whereas endpoint() takes its query
// straight away. The ISRC endpoint follows the same pattern.
std::string MusicBrainzRequest::recordingEndpoint() const {
  return base_ + "/ws/2/recording/";
}
std::string MusicBrainzRequest::releaseGroupBrowseEndpoint() const {
  return base_ + "/ws/2/release-group";
}
std::string MusicBrainzRequest::releaseBrowseEndpoint() const {
  return base_ + "/ws/2/release";
}
std::string MusicBrainzRequest::isrcEndpoint() const {
  return base_ + "/ws/2/isrc/";
}
std::string MusicBrainzRequest::artistEndpoint() const {
  return base_ + "/ws/2/artist";
}

std::string MusicBrainzRequest::isrcURL(std::string_view isrc) const {
  // The code is trimmed and upper-cased before it is encoded, so " usabc1234567 " and
  // "USABC1234567" give the same URL. The plus sign between the inc values leaves withQuery as
  // %2B, like one in any other value.
  return withQuery(isrcEndpoint() + percentEncode(text::uppercased(text::trim(isrc))),
                   {{"inc", "artist-credits+releases"}, {"fmt", "json"}});
}

std::string MusicBrainzRequest::recordingLookupURL(std::string_view mbid) const {
  return withQuery(
      recordingEndpoint() + trimmedPathSegment(mbid),
      {{"inc", "releases+release-groups+artist-credits+isrcs+media"}, {"fmt", "json"}});
}

std::string MusicBrainzRequest::releaseGroupLookupURL(std::string_view mbid) const {
  // This endpoint also serves browsing and searching and has no closing slash, so the lookup adds
  // one itself.
  return withQuery(releaseGroupBrowseEndpoint() + "/" + trimmedPathSegment(mbid),
                   {{"fmt", "json"}});
}

std::string MusicBrainzRequest::releaseGroupNameQueryURL(std::string_view name,
                                                         std::int64_t limit) const {
  return withQuery(releaseGroupBrowseEndpoint(), {{"query", "releasegroup:" + phrase(name)},
                                                  {"limit", numbers::format(limit)},
                                                  {"fmt", "json"}});
}

std::string MusicBrainzRequest::artistSearchURL(std::string_view name) const {
  return withQuery(artistEndpoint(),
                   {{"query", "artist:" + phrase(name)}, {"fmt", "json"}, {"limit", "10"}});
}

std::string MusicBrainzRequest::artistAliasQueryURL(std::string_view name,
                                                    std::string_view alias) const {
  return withQuery(artistEndpoint(),
                   {{"query", "artist:" + phrase(name) + " AND alias:" + phrase(alias)},
                    {"fmt", "json"},
                    {"limit", "5"}});
}

std::string MusicBrainzRequest::albumBrowseURL(std::string_view artistMBID,
                                               std::int64_t offset) const {
  // The offset counts release groups, not pages: with 100 to a page, the second page starts at 100
  // and the third at 200. The artist identifier is passed on untrimmed, unlike those of the
  // lookups.
  return withQuery(releaseGroupBrowseEndpoint(), {{"artist", std::string(artistMBID)},
                                                  {"type", "album"},
                                                  {"release-group-status", "website-default"},
                                                  {"limit", "100"},
                                                  {"offset", numbers::format(offset)},
                                                  {"fmt", "json"}});
}

std::string MusicBrainzRequest::releaseTracklistURL(std::string_view releaseGroupMBID) const {
  // A limit of 1 asks for a single release of the group, whose recordings then serve as the track
  // list.
  return withQuery(releaseBrowseEndpoint(), {{"release-group", std::string(releaseGroupMBID)},
                                             {"limit", "1"},
                                             {"inc", "recordings"},
                                             {"fmt", "json"}});
}

std::string MusicBrainzRequest::releaseFrontsURL(std::string_view releaseGroupMBID) const {
  return withQuery(
      releaseBrowseEndpoint(),
      {{"release-group", std::string(releaseGroupMBID)}, {"limit", "100"}, {"fmt", "json"}});
}

// Inside the release group, either the title or the length is enough for a match. For the title
// Hello and 200 to 210 seconds the query is rgid:ID AND (recording:"Hello" OR dur:[200000 TO
// 210000]).
std::string MusicBrainzRequest::onReleaseGroupQueryURL(
    std::string_view releaseGroupID, std::string_view title,
    const std::optional<LengthRange>& lengthRange, std::int64_t limit) const {
  const std::string recording = "recording:" + phrase(title);
  const std::string clause = lengthClause(lengthRange);
  // lengthClause brings its own leading " AND ", which has to go before the clause can stand after
  // OR. Its only other content is the dur range, so nothing else is replaced.
  const std::string songPart =
      clause.empty() ? recording
                     : "(" + recording + " OR " + text::replaceAll(clause, " AND ", "") + ")";
  const std::string query = "rgid:" + escape(releaseGroupID) + " AND " + songPart;
  return withQuery(endpoint(),
                   {{"query", query}, {"fmt", "json"}, {"limit", numbers::format(limit)}});
}

std::optional<std::string> MusicBrainzRequest::albumSongQueryURL(
    const std::vector<std::string>& titles, const std::vector<std::string>& releaseGroupIDs) const {
  const auto query = albumSongQuery(titles, releaseGroupIDs);
  if (!query) return std::nullopt;
  return withQuery(endpoint(), {{"query", *query}, {"fmt", "json"}, {"limit", "100"}});
}

std::string MusicBrainzRequest::recordingSearchURL(std::string_view query,
                                                   std::int64_t limit) const {
  return withQuery(
      endpoint(),
      {{"query", std::string(query)}, {"fmt", "json"}, {"limit", numbers::format(limit)}});
}

// Works in one pass, so a backslash added before a quote is never doubled in turn: a"b becomes
// a\"b. Going byte by byte cannot split a character, as neither sign occurs inside a multi-byte
// UTF-8 sequence.
std::string MusicBrainzRequest::escape(std::string_view input) {
  std::string out;
  out.reserve(input.size() + 4);
  for (char c : input) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else {
      out += c;
    }
  }
  return out;
}

// Inside the quotes Lucene reads operators such as AND or a colon as ordinary text, which is why
// escape has to treat only the backslash and the quote.
std::string MusicBrainzRequest::phrase(std::string_view input) {
  std::string out(1, '"');
  out += escape(input);
  out += '"';
  return out;
}

std::string MusicBrainzRequest::luceneQuery(std::string_view title,
                                            const std::optional<std::string>& artist) {
  std::string query = "recording:" + phrase(title);
  if (artist) {
    const std::string trimmed = text::trim(*artist);
    // A blank artist adds no clause, so the search is then by title alone, as with an absent
    // artist.
    if (!trimmed.empty()) query += " AND artist:" + phrase(trimmed);
  }
  return query;
}

std::string MusicBrainzRequest::lengthClause(const std::optional<LengthRange>& range) {
  // Written as a negated comparison so that an upper bound that is not a number also gives no
  // clause.
  if (!range || !(range->upper > 0)) return {};
  const double lower = std::max(range->lower, 0.0);
  // The bounds are rounded outwards, so the range never shrinks: 200.0004 to 210.0004 seconds
  // becomes 200000 to 210001.
  const double lo = std::floor(lower * 1000);
  const double hi = std::ceil(range->upper * 1000);
  // Whole milliseconds; a bound beyond the 64-bit range is held at its end.
  const auto whole = [](double v) -> std::int64_t {
    // Converting a double beyond the 64-bit range is undefined, so the test comes before the cast.
    // The limit lies just under the largest value, and infinity and values that are not numbers
    // fail the comparison too. The lower bound was raised to 0 above, so no negative limit is
    // needed.
    if (!(v < 9.2e18)) return INT64_MAX;
    return static_cast<std::int64_t>(v);
  };
  return " AND dur:[" + numbers::format(whole(lo)) + " TO " + numbers::format(whole(hi)) + "]";
}

std::vector<std::string> MusicBrainzRequest::albumSongWords(std::string_view title) {
  std::string spaced;
  spaced.reserve(title.size() + 8);
  for (char c : title) {
    if (c == '(' || c == '[') {
      spaced += ' ';
      spaced += c;
    } else if (c == ')' || c == ']') {
      spaced += c;
      spaced += ' ';
    } else {
      spaced += c;
    }
  }
  // The title is read twice, as it stands and with blanks put outside its brackets. If the seed
  // text keeps the brackets, "Song(Live)" is one dropped piece in the first reading, while the
  // second still finds "Song"; the lists differ and the title yields no words.
  std::vector<std::string> words = wordList(title);
  if (words != wordList(spaced)) return {};
  return words;
}

std::optional<std::string> MusicBrainzRequest::albumSongQuery(
    const std::vector<std::string>& titles, const std::vector<std::string>& releaseGroupIDs) {
  std::vector<std::string> clauses;
  for (const std::string& title : titles) {
    const std::vector<std::string> words = albumSongWords(title);
    // One title without usable words gives up the whole query, so a result never covers just some
    // of the titles without the caller knowing.
    if (words.empty()) return std::nullopt;
    std::vector<std::string> phrases;
    phrases.reserve(words.size());
    for (const std::string& w : words) phrases.push_back(phrase(w));
    std::string clause(1, '(');
    clause += text::join(phrases, " AND ");
    clause += ')';
    // Titles that reduce to the same words share one clause. The search through the list keeps the
    // clauses in order of first appearance.
    if (std::find(clauses.begin(), clauses.end(), clause) == clauses.end()) {
      clauses.push_back(std::move(clause));
    }
  }
  std::vector<std::string> ids;
  for (const std::string& id : releaseGroupIDs) {
    std::string cleaned = text::lowercased(text::trim(id));
    if (!cleaned.empty()) ids.push_back(escape(cleaned));
  }
  if (clauses.empty() || ids.empty()) return std::nullopt;
  const std::string c = text::join(clauses, " OR ");
  const std::string r = text::join(ids, " OR ");
  // The words Hey and Jude with the id ab give (recording:(("Hey" AND "Jude")) OR alias:(("Hey"
  // AND "Jude"))) AND rgid:(ab). The outer brackets keep the id condition applying to both the
  // recording and the alias half.
  return "(recording:(" + c + ") OR alias:(" + c + ")) AND rgid:(" + r + ")";
}

std::string MusicBrainzRequest::percentEncode(std::string_view input) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(input.size() * 3);
  for (char ch : input) {
    // Plain char may be signed, and a negative value shifted right would index outside kHex.
    const auto c = static_cast<unsigned char>(ch);
    if (isUnreserved(c)) {
      out += ch;
    } else {
      out += '%';
      // The high half of the byte comes first: 0xC3 splits into 12 and 3 and is written %C3.
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string MusicBrainzRequest::withQuery(std::string_view base, const QueryItems& items) {
  std::string url(base);
  // The first pair follows "?", the later ones "&", in the order given. The base must not hold a
  // query already; without items it comes back unchanged.
  char separator = '?';
  for (const auto& [name, value] : items) {
    url += separator;
    url += percentEncode(name);
    url += '=';
    url += percentEncode(value);
    separator = '&';
  }
  return url;
}

}  // namespace orv
