/*
 * Reduces artist credits, song titles and album names to folded words and compares them by those
 * words. Artist keys are built here, while title keys and album words go through
 * CandidateSelection::norm and so keep a leading "the". The main artist of a credit keeps its
 * written form, with folding used just to spot the featuring word. Ranking two album names rests
 * on the edition word test, which separates another edition from another album.
 */
#include "textkeys/artwork_text_keys.h"

#include <algorithm>
#include <array>

#include "support/text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv::ArtworkSource {
namespace {

bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A letter or number of any script (a character counts by its first scalar).
bool isKept(std::string_view ch) {
  // A character of one byte is ASCII, so a range test answers without a Unicode lookup.
  if (ch.size() == 1) {
    const char c = ch[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  return text::isLetterOrNumber(text::firstScalar(ch));
}

// Splits at the space character, dropping empty pieces.
std::vector<std::string> wordList(std::string_view s) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= s.size()) {
    // Without a further blank, find gives npos and min turns it into the size; the last word is
    // then taken and start moves past the size, which ends the loop. In "a  b" the second blank
    // gives end == start and adds nothing.
    const std::size_t end = std::min(s.find(' ', start), s.size());
    if (end > start) words.emplace_back(s.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

bool isFeaturingWord(std::string_view w) {
  return w == "feat" || w == "ft" || w == "featuring";
}

std::string foldedLower(std::string_view s) {
  return text::lowercased(text::fold(s, {.diacriticInsensitive = true}));
}

// These are compared with whole words from norm, which splits at an apostrophe: "Collector's"
// arrives as "collector" and "s", hence the entry "s".
constexpr std::array<std::string_view, 34> kEditionWords{
    "remaster", "remastered", "remasters",  "deluxe",    "edition",    "expanded",   "anniversary",
    "version",  "bonus",      "track",      "tracks",    "ep",         "single",     "mono",
    "stereo",   "legacy",     "special",    "collector", "collectors", "s",          "super",
    "reissue",  "digital",    "original",   "motion",    "picture",    "soundtrack", "music",
    "from",     "the",        "television", "series",    "film",       "score",
};

// Searched for as plain substrings of a lowercased title without diacritics, so a new phrase must
// be written that way. Punctuation and blanks count: "rock!" needs its mark, and the title "Hits"
// alone matches neither " hits" nor "hits ".
constexpr std::array<std::string_view, 25> kCompilationPhrases{
    "best of",   "very best",  "greatest hit", "greatest",       "collection",
    "collected", "essential",  "anthology",    "compilation",    " hits",
    "hits ",     "super hits", "smash hits",   "megamix",        "mixes",
    "remixes",   "soundtrack", "music from",   "motion picture", "rock!",
    "classics",  "definitive", "number ones",  "the ultimate",   "sampler",
};

std::vector<std::string> albumWords(const std::optional<std::string>& name) {
  if (!name) return {};
  // The sign must become a word before norm, which would drop it as a separator. "Rock & Roll" and
  // "Rock and Roll" thus give the same list.
  std::string s = text::replaceAll(*name, "&", " and ");
  s = text::replaceAll(s, "\xEF\xBC\x86", " and ");  // fullwidth ampersand
  return wordList(CandidateSelection::norm(s));
}

}  // namespace

std::string artistFoldKey(const std::optional<std::string>& name) {
  if (!name) return {};
  // ASCII has no diacritics or width forms to fold, so the lowercasing below is enough for it.
  std::string s = isAscii(*name) ? *name : text::keyFold(*name);
  if (isAscii(s)) {
    for (char& c : s) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  s = text::replaceAll(s, "&", " and ");
  s = text::replaceAll(s, "+", " and ");

  std::string out;
  out.reserve(s.size());
  bool separated = false;
  const auto visit = [&](std::string_view ch) {
    if (isKept(ch)) {
      // The blank is written when the next kept character arrives, so the text never starts or
      // ends with one or holds two in a row.
      if (separated && !out.empty()) out.push_back(' ');
      separated = false;
      out.append(ch);
    } else {
      separated = true;
    }
  };
  if (isAscii(s)) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      // A carriage return and line feed are one character, not kept either way.
      visit(std::string_view(s).substr(i, 1));
    }
  } else {
    for (const std::string& ch : text::characters(s)) visit(ch);
  }

  std::vector<std::string> words = wordList(out);
  // The size test keeps a name that is just "The". "The Nova & Bo feat. Kim" loses "the" here and
  // "feat kim" below, leaving "nova and bo"; a name that starts with a featuring word ends up
  // empty.
  if (words.size() >= 2 && words.front() == "the") words.erase(words.begin());
  const auto cut = std::find_if(words.begin(), words.end(),
                                [](const std::string& w) { return isFeaturingWord(w); });
  words.erase(cut, words.end());
  return text::join(words, " ");
}

std::set<std::string> artistTokens(const std::optional<std::string>& name) {
  const std::vector<std::string> words = wordList(artistFoldKey(name));
  return {words.begin(), words.end()};
}

std::optional<std::string> primaryArtistName(const std::optional<std::string>& credit) {
  if (!credit) return std::nullopt;
  const std::string trimmed = text::trim(*credit);
  if (trimmed.empty()) return std::nullopt;
  std::vector<std::string> kept;
  for (const std::string& word : wordList(trimmed)) {
    // A lowercased copy is stripped of edge marks for the test, so "(feat." is recognised, while
    // the word that is kept retains its case and punctuation. "Nova (feat. Bo)" gives "Nova".
    std::string test = text::lowercased(word);
    const auto edge = [](char c) {
      return c == '.' || c == ',' || c == '(' || c == ')' || c == '[' || c == ']' || c == '{' ||
             c == '}';
    };
    std::size_t b = 0;
    std::size_t e = test.size();
    while (b < e && edge(test[b])) ++b;
    while (e > b && edge(test[e - 1])) --e;
    if (isFeaturingWord(std::string_view(test).substr(b, e - b))) break;
    kept.push_back(word);
  }
  const std::string joined = text::trim(text::join(kept, " "));
  if (joined.empty()) return std::nullopt;
  return joined;
}

std::string titleKey(const std::optional<std::string>& title) {
  if (!title) return {};
  // Brackets have to go before norm, which would turn them into separators and keep the words
  // inside. "Song (Live)" gives "song".
  return CandidateSelection::norm(
      CandidateSelection::stripParentheticals(text::lowercased(*title)));
}

bool isEditionWord(std::string_view word) {
  if (std::find(kEditionWords.begin(), kEditionWords.end(), word) != kEditionWords.end()) {
    return true;
  }
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // Years from 1900 to 2099 count. "1812" falls through to the ordinal test and fails there, as
  // nothing follows its digits.
  if (word.size() == 4 && std::all_of(word.begin(), word.end(), isDigit)) {
    if (word.substr(0, 2) == "19" || word.substr(0, 2) == "20") return true;
  }
  std::size_t digits = 0;
  while (digits < word.size() && isDigit(word[digits])) ++digits;
  if (digits == 0) return false;
  const std::string_view rest = word.substr(digits);
  return rest == "st" || rest == "nd" || rest == "rd" || rest == "th";
}

std::optional<int> albumNameRank(const std::optional<std::string>& want,
                                 const std::optional<std::string>& got) {
  const std::vector<std::string> wanted = albumWords(want);
  const std::vector<std::string> found = albumWords(got);
  if (wanted.empty() || found.empty()) return std::nullopt;
  if (wanted == found) return 0;
  // Different lists of equal length are not examined further, even when just edition words differ:
  // "nova deluxe" against "nova remastered" is absent, not 1.
  if (wanted.size() == found.size()) return std::nullopt;

  const bool foundIsShorter = found.size() < wanted.size();
  const std::vector<std::string>& shorter = foundIsShorter ? found : wanted;
  const std::vector<std::string>& longer = foundIsShorter ? wanted : found;
  // Slides the shorter name along the longer one; each word outside the matched stretch must be an
  // edition word. "nova" in "nova deluxe edition" gives 1, but in "nova live" the word "live"
  // prevents it.
  for (std::size_t p = 0; p + shorter.size() <= longer.size(); ++p) {
    if (!std::equal(shorter.begin(), shorter.end(),
                    longer.begin() + static_cast<std::ptrdiff_t>(p))) {
      continue;
    }
    bool restIsEdition = true;
    for (std::size_t i = 0; i < longer.size() && restIsEdition; ++i) {
      if (i >= p && i < p + shorter.size()) continue;
      restIsEdition = isEditionWord(longer[i]);
    }
    if (restIsEdition) return 1;
  }

  const auto withoutEditionWords = [](const std::vector<std::string>& words) {
    std::vector<std::string> out;
    for (const std::string& w : words) {
      if (!isEditionWord(w)) out.push_back(w);
    }
    return out;
  };
  const std::vector<std::string> filteredWanted = withoutEditionWords(wanted);
  // Catches names whose edition words differ on both sides: "nova deluxe" and "nova remastered
  // 2011" both shrink to "nova". The test for empty keeps two names made up of edition words
  // alone, such as "the score" and "original motion picture", from counting as one album.
  if (!filteredWanted.empty() && filteredWanted == withoutEditionWords(found)) return 1;
  return std::nullopt;
}

bool isCompilationCollection(const std::optional<std::string>& title) {
  if (!title || title->empty()) return false;
  const std::string folded = foldedLower(*title);
  return std::any_of(
      kCompilationPhrases.begin(), kCompilationPhrases.end(),
      [&](std::string_view phrase) { return folded.find(phrase) != std::string::npos; });
}

}  // namespace orv::ArtworkSource
