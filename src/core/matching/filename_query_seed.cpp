#include "matching/filename_query_seed.h"

#include "matching/candidate_scoring.h"
#include "support/numbers.h"
#include "support/regex.h"
#include "support/text.h"
#include "textkeys/candidate_text_keys.h"
#include "textkeys/placeholder_tags.h"

namespace orv::FilenameQuerySeed {
namespace {

bool holdsLetter(std::string_view s) {
  for (char32_t c : text::toUtf32(s)) {
    if (text::isLetter(c)) return true;
  }
  return false;
}

// Pieces of `s` between runs of characters for which `separates` holds.
template <typename Separates>
std::vector<std::string> piecesOf(std::string_view s, Separates separates) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char32_t c : text::toUtf32(s)) {
    if (separates(c)) {
      if (!piece.empty()) pieces.push_back(std::move(piece));
      piece.clear();
    } else {
      piece += text::fromCodePoint(c);
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

// The last path component without its extension ("Song.live.mp3" gives
// "Song.live"; a name whose only dot leads or ends it keeps it).
std::string stemOf(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::string(name);
  return std::string(name.substr(0, dot));
}

const std::vector<Regex>& trackNumberPatterns() {
  static const std::vector<Regex> patterns = [] {
    std::vector<Regex> p;
    p.emplace_back("^\\s*\\d{1,2}[-xX]\\d{1,3}[-._) ]+");
    p.emplace_back("^\\s*\\d{1,3}\\s*[-._)]\\s*");
    p.emplace_back("^\\s*\\d{1,3}\\s+");
    return p;
  }();
  return patterns;
}

// A track number before a title tag: only with a separator after it, so that
// titles that begin with a number ("22 Acacia Avenue", "3.10 to Yuma",
// "2-4-6-8 Motorway") keep it: "01 - Title", "07. Title", "07.Title",
// "1-02 - Title", "01_Title".
const Regex& taggedTrackNumberPattern() {
  static const Regex regex(
      "^\\s*(?:\\d{1,2}[-.xX])?\\d{1,3}\\s*(?:[-\u2013\u2014._)]\\s+|[._](?=\\p{L}))");
  return regex;
}

// A part between separators that is only a track number: "02", "02.", "1-02".
const Regex& bareTrackNumberPattern() {
  static const Regex regex("^(?:\\d{1,2}[-.xX])?\\d{1,3}[.)]?$");
  return regex;
}

// The separators of "Artist - Title": a file name splits at a hyphen only,
// a title tag also at an en or em dash.
constexpr std::array<std::string_view, 1> kNameSeparators = {" - "};
constexpr std::array<std::string_view, 3> kTagSeparators = {" - ", " \u2013 ", " \u2014 "};

template <std::size_t N>
std::vector<std::string> partsBetween(std::string_view s,
                                      const std::array<std::string_view, N>& separators) {
  std::string marked(s);
  for (std::size_t i = 1; i < N; ++i)
    marked = text::replaceAll(marked, separators[i], separators[0]);
  return text::split(marked, separators[0]);
}

// The text without a tag-form track number before it, when a letter follows.
std::string withoutTaggedTrackNumber(std::string_view input) {
  const auto match = taggedTrackNumberPattern().firstMatch(input);
  if (!match || match->position() != 0 || match->length() == 0) return std::string(input);
  const std::string_view rest = input.substr(match->length());
  return holdsLetter(rest) ? std::string(rest) : std::string(input);
}

// The parts of "Artist - 02 - Title" without the track number: a part that is
// only a number goes unless it is the last one, and a later part loses a
// track number written before it ("Artist - 02. Title"). The parts are joined
// again with " - ".
template <std::size_t N>
std::string withoutInnerTrackNumbers(std::string_view s,
                                     const std::array<std::string_view, N>& separators) {
  const std::vector<std::string> parts = partsBetween(s, separators);
  if (parts.size() < 2) return std::string(s);
  std::vector<std::string> kept = {parts.front()};
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string part = text::trimBlanks(parts[i]);
    if (i + 1 < parts.size() && bareTrackNumberPattern().fullMatch(part)) continue;
    kept.push_back(withoutTaggedTrackNumber(part));
  }
  return text::join(kept, " - ");
}

// Case, diacritics and punctuation ignored, "&" read as "and": the key under
// which a name in a title or file name is the artist tag.
std::string nameKey(std::string_view name) {
  const std::string folded =
      text::fold(text::replaceAll(name, "&", " and "),
                 {.caseInsensitive = true, .diacriticInsensitive = true, .widthInsensitive = true});
  return text::join(piecesOf(folded, [](char32_t c) { return !text::isLetterOrNumber(c); }), " ");
}

// The part after "Artist - " names a version of a title rather than the
// title ("Song - Remastered 2009", "Song - Live").
bool namesVersion(std::string_view part) {
  const std::string words = " " + CandidateSelection::norm(part) + " ";
  for (std::string_view word : CandidateSelection::kVariantWords) {
    if (text::contains(words, " " + std::string(word) + " ")) return true;
  }
  return false;
}

// "Artist - Title" cut at its first separator, when the artist tag is absent
// or names the same artist as the first part, and both parts are searchable.
// The seed's artist is the tag when there is one.
template <std::size_t N>
std::optional<Seed> artistAndTitle(std::string_view s, const std::optional<std::string>& artist,
                                   const std::array<std::string_view, N>& separators) {
  std::vector<std::string> parts = partsBetween(s, separators);
  if (parts.size() < 2) return std::nullopt;
  std::string before = text::trimBlanks(parts.front());
  parts.erase(parts.begin());
  std::string after = text::trimBlanks(text::join(parts, " - "));
  if (!isSearchable(before) || !isSearchable(after)) return std::nullopt;
  if (!artist) return Seed{std::move(after), std::move(before)};
  const std::string key = nameKey(*artist);
  if (key.empty() || key != nameKey(before)) return std::nullopt;
  return Seed{std::move(after), artist};
}

const Regex& numberWordPattern() {
  static const Regex regex = [] {
    std::string alternatives;
    for (std::string_view word : numberWords) {
      if (!alternatives.empty()) alternatives += '|';
      alternatives += word;
    }
    return Regex("\\b(" + alternatives + ")\\b", Regex::Options{.caseInsensitive = true});
  }();
  return regex;
}

const Regex& smallNumberPattern() {
  static const Regex regex("\\b(1?[0-9]|20)\\b", Regex::Options{.caseInsensitive = true});
  return regex;
}

}  // namespace

const std::set<std::string>& noiseTokens() {
  static const std::set<std::string> tokens = {"official video",
                                               "official audio",
                                               "official music video",
                                               "official lyric video",
                                               "lyric video",
                                               "lyrics",
                                               "audio",
                                               "video",
                                               "hd",
                                               "hq",
                                               "4k",
                                               "mv",
                                               "m/v",
                                               "visualizer",
                                               "full album",
                                               "explicit",
                                               "clean"};
  return tokens;
}

bool isSearchable(std::string_view input) {
  const std::string trimmed = text::trim(input);
  return text::characterCount(trimmed) >= 2 && holdsLetter(trimmed);
}

std::string stripLeadingTrackNumber(std::string_view input) {
  const std::vector<Regex>& patterns = trackNumberPatterns();
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const auto match = patterns[i].firstMatch(input);
    if (!match || match->position() != 0 || match->length() == 0) continue;
    const std::string_view rest = input.substr(match->length());
    if (!holdsLetter(rest)) continue;
    const bool bareNumber = i == 2;
    if (bareNumber &&
        piecesOf(rest, [](char32_t c) { return c == U' ' || c == U'\t'; }).size() < 2) {
      continue;
    }
    return std::string(rest);
  }
  return std::string(input);
}

std::string dropNoiseGroups(std::string_view input) {
  std::string out;
  std::optional<std::string> opening;  // set while inside a group
  std::string closing;
  std::string content;
  int depth = 0;
  for (const std::string& ch : text::characters(input)) {
    if (!opening) {
      if (ch == "(" || ch == "[") {
        opening = ch;
        closing = ch == "(" ? ")" : "]";
        content.clear();
        depth = 1;
      } else {
        out += ch;
      }
      continue;
    }
    if (ch == *opening) {
      ++depth;
      content += ch;
    } else if (ch == closing) {
      if (--depth > 0) {
        content += ch;
        continue;
      }
      if (!noiseTokens().contains(text::lowercased(text::trim(content)))) {
        out += *opening + content + closing;
      }
      opening.reset();
    } else {
      content += ch;
    }
  }
  if (opening) out += *opening + content;
  return out;
}

std::string cleanedForSearch(std::string_view fileName) {
  std::string s = text::replaceAll(stemOf(fileName), "_", " ");
  s = dropNoiseGroups(stripLeadingTrackNumber(s));
  s = text::join(piecesOf(s, text::isWhitespaceOrNewline), " ");
  return withoutInnerTrackNumbers(s, kNameSeparators);
}

std::string cleanedTitleTag(std::string_view title) {
  std::string s = dropNoiseGroups(withoutTaggedTrackNumber(text::trim(title)));
  s = text::join(piecesOf(s, text::isWhitespaceOrNewline), " ");
  return withoutInnerTrackNumbers(s, kTagSeparators);
}

std::string swappingNumbers(std::string_view input, bool toDigits) {
  if (toDigits) {
    return numberWordPattern().replaceAll(input, [](const Regex::Match& m) {
      const std::string word = text::lowercased(m.text());
      for (std::size_t i = 0; i < numberWords.size(); ++i) {
        if (numberWords[i] == word) return std::to_string(i);
      }
      return m.text();
    });
  }
  return smallNumberPattern().replaceAll(input, [](const Regex::Match& m) {
    const auto value = numbers::parseInt(m.text(), true);
    if (!value || *value < 0 || *value > 20) return m.text();
    std::string word(numberWords[static_cast<std::size_t>(*value)]);
    word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
  });
}

std::vector<std::string> retryTitles(std::string_view title) {
  std::string base = CandidateSelection::searchSeedTitle(title);
  if (base.empty()) base = std::string(title);
  const std::string givenKey = text::lowercased(title);

  std::vector<std::string> titles;
  std::set<std::string> keys;
  const auto add = [&](std::string_view offered) {
    std::string candidate = text::trimBlanks(offered);
    if (!isSearchable(candidate)) return;
    std::string key = text::lowercased(candidate);
    if (key == givenKey || keys.contains(key)) return;
    keys.insert(std::move(key));
    titles.push_back(std::move(candidate));
  };
  add(base);
  add(swappingNumbers(base, true));
  add(swappingNumbers(base, false));
  return titles;
}

Seed seed(std::string_view path, const TagSet& tags) {
  // A ripper's "Track 07" or "Unknown Artist" names nothing: the file name
  // speaks in its place.
  const TagSet current = PlaceholderTags::withoutPlaceholders(tags);
  const std::optional<std::string> artist = text::trimmedNonEmpty(current.artist);
  if (auto title = text::trimmedNonEmpty(current.title)) {
    const std::string cleaned = cleanedTitleTag(*title);
    if (!isSearchable(cleaned)) return {std::move(title), artist};
    if (auto split = artistAndTitle(cleaned, artist, kTagSeparators)) {
      // Without an artist tag, "Song - Live" is a title with its version.
      if (artist || !namesVersion(*split->title)) return std::move(*split);
    }
    return {cleaned, artist};
  }

  const std::string cleaned = cleanedForSearch(path);
  if (auto split = artistAndTitle(cleaned, artist, kNameSeparators)) return std::move(*split);
  std::string title = text::trimBlanks(text::replaceAll(cleaned, " - ", " "));
  if (!isSearchable(title)) return {std::nullopt, artist};
  return {std::move(title), artist};
}

}  // namespace orv::FilenameQuerySeed
