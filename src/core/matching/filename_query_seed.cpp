#include "matching/filename_query_seed.h"

#include "support/numbers.h"
#include "support/regex.h"
#include "support/text.h"
#include "textkeys/candidate_text_keys.h"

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
  return text::join(piecesOf(s, text::isWhitespaceOrNewline), " ");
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

Seed seed(std::string_view path, const TagSet& current) {
  const std::optional<std::string> artist = text::trimmedNonEmpty(current.artist);
  if (auto title = text::trimmedNonEmpty(current.title)) return {std::move(title), artist};

  const std::string cleaned = cleanedForSearch(path);
  if (!artist) {
    const std::size_t cut = cleaned.find(" - ");
    if (cut != std::string::npos) {
      std::string before = text::trimBlanks(std::string_view(cleaned).substr(0, cut));
      std::string after = text::trimBlanks(std::string_view(cleaned).substr(cut + 3));
      if (isSearchable(before) && isSearchable(after)) return {std::move(after), std::move(before)};
    }
  }
  std::string title = text::trimBlanks(text::replaceAll(cleaned, " - ", " "));
  if (!isSearchable(title)) return {std::nullopt, artist};
  return {std::move(title), artist};
}

}  // namespace orv::FilenameQuerySeed
