/*
 * Decides whether two song titles name the same song, and prepares a hint's title for searching.
 * Each title first has its starred words filled in from the other, then is reduced to a key of
 * plain words in which small numbers are spelled out. Two keys agree when they are equal or one
 * holds the other, unless the longer one is merely the shorter with a sequel number added. The
 * looser comparison works on the key as text, the stricter one on whole words. A title whose key
 * is empty matches nothing.
 */
#include "recognition/title_comparisons.h"

#include <algorithm>
#include <vector>

#include "matching/filename_query_seed.h"
#include "recognition/recognition_text.h"
#include "support/regex.h"
#include "support/text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv::ShazamPrimaryRules {
namespace {

bool isLetterOrNumberCharacter(std::string_view ch) {
  const char32_t c = text::firstScalar(ch);
  return text::isLetter(c) || text::hasNumericProperty(c);
}

// The other title's words: lower-cased, split at every character that is
// neither a letter nor a number.
std::vector<std::string> wordsOf(std::string_view other) {
  std::vector<std::string> words;
  std::string word;
  for (const std::string& ch : text::characters(text::lowercased(other))) {
    if (isLetterOrNumberCharacter(ch)) {
      word += ch;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A moved-from string has no dependable content, so it is emptied before the next word is
      // built.
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// The token without the characters at either end that are neither
// alphanumeric nor "*".
std::string trimmedToStars(std::string_view token) {
  std::vector<std::string> chars = text::characters(token);
  const auto kept = [](const std::string& ch) {
    return ch == "*" || text::isAlphanumeric(text::firstScalar(ch));
  };
  auto first = std::find_if(chars.begin(), chars.end(), kept);
  // The base of the reverse iterator is one past the last kept character. When nothing is kept,
  // first is the end and last the beginning, so the loop does not run and the answer is empty.
  auto last = std::find_if(chars.rbegin(), chars.rend(), kept).base();
  std::string out;
  for (auto it = first; it < last; ++it) out += *it;
  return out;
}

// The first word with as many characters as the pattern that agrees with it
// wherever the pattern holds no "*".
std::optional<std::string> fillingWord(const std::vector<std::string>& pattern,
                                       const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    const std::vector<std::string> chars = text::characters(word);
    // Lengths are compared in characters, not bytes, so that an accented letter fills exactly one
    // star.
    if (chars.size() != pattern.size()) continue;
    bool fits = true;
    for (std::size_t i = 0; i < chars.size() && fits; ++i) {
      fits = pattern[i] == "*" || pattern[i] == chars[i];
    }
    if (fits) return word;
  }
  return std::nullopt;
}

std::optional<std::int64_t> numberWordValue(std::string_view word) {
  const auto& words = FilenameQuerySeed::numberWords;
  const auto found = std::find(words.begin(), words.end(), word);
  if (found == words.end()) return std::nullopt;
  // The position in the list is taken as the value, so the list must stay in counting order from
  // zero.
  return found - words.begin();
}

// A decimal integer in its own canonical form ("7", "0"; not "07" or "+7").
std::optional<std::int64_t> canonicalInteger(std::string_view token) {
  // The two-character cap leaves longer numbers such as 1999 untouched and keeps stoll well within
  // its range.
  if (token.empty() || token.size() > 2) return std::nullopt;
  if (!std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  if (token.size() > 1 && token[0] == '0') return std::nullopt;
  return std::stoll(std::string(token));
}

bool isPartWord(std::string_view word) {
  return std::find(partWords.begin(), partWords.end(), word) != partWords.end();
}

std::string numberWord(std::int64_t value) {
  // The value is not checked here: callers must keep it within the list, as titleKey does by
  // passing at most 20.
  return std::string(FilenameQuerySeed::numberWords[static_cast<std::size_t>(value)]);
}

const Regex& hyphenBetweenLettersOrNumbers() {
  // The letters or numbers on both sides are only looked at, not consumed, so both hyphens in
  // "a-b-c" are found.
  static const Regex regex("(?<=[\\p{L}\\p{N}])[-\u2010\u2011](?=[\\p{L}\\p{N}])");
  return regex;
}

std::vector<std::string> wholeTitleWords(const std::optional<std::string>& title,
                                         const std::optional<std::string>& other) {
  // Stars are filled before hyphens are split, because the filling works on tokens separated by
  // spaces.
  std::optional<std::string> restored = uncensored(title, other);
  if (restored) restored = hyphenBetweenLettersOrNumbers().replaceAll(*restored, " ");
  return spaceSeparated(titleKey(restored));
}

bool holdsRun(const std::vector<std::string>& longer, const std::vector<std::string>& shorter) {
  return std::search(longer.begin(), longer.end(), shorter.begin(), shorter.end()) != longer.end();
}

}  // namespace

// Fills in starred words with words of the other title. "L*ve Me" against "Love Me Do" gives the
// pattern "l*ve", which "love" fits, so the result is "love Me"; the filled word stays
// lower-cased. A token that no word fits keeps its stars.
std::optional<std::string> uncensored(const std::optional<std::string>& title,
                                      const std::optional<std::string>& other) {
  if (!title) return std::nullopt;
  if (!other || title->find('*') == std::string::npos) return title;
  const std::vector<std::string> otherWords = wordsOf(*other);
  std::string result = *title;
  for (const std::string& token : spaceSeparated(*title)) {
    const std::string trimmed = trimmedToStars(token);
    if (trimmed.find('*') == std::string::npos) continue;
    const std::vector<std::string> pattern = text::characters(text::lowercased(trimmed));
    // A pattern without a letter, such as "***", would fit any word of its length, so it is left
    // alone.
    if (std::none_of(pattern.begin(), pattern.end(),
                     [](const std::string& ch) { return text::isLetter(text::firstScalar(ch)); })) {
      continue;
    }
    if (const auto word = fillingWord(pattern, otherWords)) {
      // Only the trimmed part is replaced, which keeps brackets or commas around the token in
      // place.
      result = text::replaceAll(result, trimmed, *word);
    }
  }
  return result;
}

// Reads lower-case i, v and x from right to left, subtracting a digit smaller than the largest
// seen so far: "xiv" goes 5, 4, 14. The sum alone would accept malformed numerals, so the value is
// written out again and must equal the input; "iix" sums to 8, whose proper form is "viii", and is
// refused.
std::optional<std::int64_t> romanNumeral(std::string_view input) {
  if (input.empty()) return std::nullopt;
  std::int64_t value = 0;
  std::int64_t largest = 0;
  for (auto it = input.rbegin(); it != input.rend(); ++it) {
    std::int64_t digit = 0;
    switch (*it) {
      case 'i':
        digit = 1;
        break;
      case 'v':
        digit = 5;
        break;
      case 'x':
        digit = 10;
        break;
      default:
        return std::nullopt;
    }
    if (digit < largest) {
      value -= digit;
    } else {
      value += digit;
      largest = digit;
    }
  }
  // Malformed input can sum below zero, as eleven "i" before an "x" do; the bound keeps such
  // values out of the repeat count and the array index below.
  if (value < 1 || value > 39) return std::nullopt;
  static constexpr std::array<std::string_view, 10> units = {"",  "i",  "ii",  "iii",  "iv",
                                                             "v", "vi", "vii", "viii", "ix"};
  const std::string canonical =
      std::string(static_cast<std::size_t>(value / 10), 'x') + std::string(units[value % 10]);
  if (canonical != input) return std::nullopt;
  return value;
}

std::string titleKey(const std::optional<std::string>& title) {
  if (!title) return {};
  // The spaces around "and" make "a&b" three words instead of one.
  const std::string base = CandidateSelection::baseTitle(text::replaceAll(*title, "&", " and "));
  std::vector<std::string> out;
  for (const std::string& token : spaceSeparated(base)) {
    if (token == "pt") {
      out.emplace_back("part");
    } else if (token == "u") {
      out.emplace_back("you");
    } else if (const auto n = canonicalInteger(token); n && *n <= 20) {
      // Numbers above 20 stay as digits, since only values up to 20 are spelled out.
      out.push_back(numberWord(*n));
    } else if (const auto roman = romanNumeral(token);
               roman && *roman <= 20 && !out.empty() && isPartWord(out.back())) {
      out.push_back(numberWord(*roman));
    } else {
      out.push_back(token);
    }
  }
  return text::join(out, " ");
}

// Tells whether one key is the other plus a single last word worth 2 or more, in whichever order
// they are given. "rocky" and "rocky ii" are a sequel pair; "rocky" and "rocky i" are not, since a
// first part may be the same song.
bool isSequel(std::string_view a, std::string_view b) {
  std::vector<std::string> first = spaceSeparated(a);
  std::vector<std::string> second = spaceSeparated(b);
  const bool firstShorter = first.size() <= second.size();
  const std::vector<std::string>& shorter = firstShorter ? first : second;
  const std::vector<std::string>& longer = firstShorter ? second : first;
  if (shorter.empty() || longer.size() != shorter.size() + 1) return false;
  if (!std::equal(shorter.begin(), shorter.end(), longer.begin())) return false;
  const std::string& last = longer.back();
  const std::optional<std::int64_t> value =
      romanNumeral(last) ? romanNumeral(last) : numberWordValue(last);
  return value && *value >= 2;
}

bool sameTitle(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  const std::string keyA = titleKey(uncensored(a, b));
  const std::string keyB = titleKey(uncensored(b, a));
  // Sequels must be ruled out before the containment test, because the longer key always contains
  // the shorter one. An empty key would likewise be contained in any other.
  if (keyA.empty() || keyB.empty() || isSequel(keyA, keyB)) return false;
  return keyA == keyB || text::contains(keyA, keyB) || text::contains(keyB, keyA);
}

// Compares word by word, so a match cannot begin or end inside a word, as it could in the joined
// text.
bool sameWholeTitle(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  const std::vector<std::string> wordsA = wholeTitleWords(a, b);
  const std::vector<std::string> wordsB = wholeTitleWords(b, a);
  if (wordsA.empty() || wordsB.empty()) return false;
  if (isSequel(text::join(wordsA, " "), text::join(wordsB, " "))) return false;
  if (wordsA == wordsB) return true;
  const bool aShorter = wordsA.size() <= wordsB.size();
  const std::vector<std::string>& shorter = aShorter ? wordsA : wordsB;
  const std::vector<std::string>& longer = aShorter ? wordsB : wordsA;
  // A single word is too little to match inside a longer title: "home" does not match "home
  // again", while "home again" matches "go home again". Different titles with equally many words
  // end here too.
  if (shorter.size() < 2 || shorter.size() >= longer.size()) return false;
  return holdsRun(longer, shorter);
}

std::optional<std::string> searchTitle(const ShazamHint& hint) {
  const std::optional<std::string> trimmed = text::trimmedNonEmpty(hint.title);
  if (!trimmed) return std::nullopt;
  std::string cleaned = CandidateSelection::searchSeedTitle(*trimmed);
  // When cleaning leaves nothing, the trimmed title is searched for as it stands.
  if (cleaned.empty()) return trimmed;
  return cleaned;
}

}  // namespace orv::ShazamPrimaryRules
