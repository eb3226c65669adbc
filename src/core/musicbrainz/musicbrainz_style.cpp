/*
 * Converts titles in two opposite directions. styled produces display text, with small words
 * lowered and typographic marks put in, while words undoes such marks and returns lowercase
 * tokens. Both are pure functions; the shared patterns and word set are built on first use and
 * then only read.
 */
#include "musicbrainz/musicbrainz_style.h"

#include <set>

#include "support/regex.h"
#include "support/text.h"

namespace orv::MusicBrainzStyle {
namespace {

const std::set<std::string>& smallWords() {
  static const std::set<std::string> set{"a",  "an",  "and", "as", "at", "but", "by", "for",
                                         "in", "nor", "of",  "on", "or", "the", "to"};
  return set;
}

const Regex& apostrophe() {
  static const Regex r(R"((?<=\w)'|'(?=\w))");
  return r;
}

// Needs a letter on both sides, so "Jay-Z" changes but "1999-2000" keeps its plain hyphen.
const Regex& hyphen() {
  static const Regex r(R"((?<=\p{L})-(?=\p{L}))");
  return r;
}

const Regex& token() {
  static const Regex r(R"([\w'&/+.\-]+)");
  return r;
}

// The second test excludes characters without case: a digit equals both its forms, so it is
// neither upper nor lower.
bool isUpper(const std::string& ch) {
  return text::uppercased(ch) == ch && text::lowercased(ch) != ch;
}

bool isLower(const std::string& ch) {
  return text::lowercased(ch) == ch && text::uppercased(ch) != ch;
}

bool isTitleCase(const std::string& word) {
  // The length test below would reject this one-letter word.
  if (word == "A") return true;
  const auto chars = text::characters(word);
  if (chars.size() < 2 || !isUpper(chars[0])) return false;
  for (std::size_t i = 1; i < chars.size(); ++i) {
    if (!isLower(chars[i])) return false;
  }
  return true;
}

bool leavesNextAlone(const std::string& previous) {
  return text::endsWith(previous, ":") || previous == "-" || previous == "\u2013" ||
         previous == "\u2014" || previous == "/";
}

std::string trimDotsAndApostrophes(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == '.' || s[b] == '\'')) ++b;
  while (e > b && (s[e - 1] == '.' || s[e - 1] == '\'')) --e;
  return s.substr(b, e - b);
}

}  // namespace

std::string styled(std::string_view title) {
  std::vector<std::string> pieces = text::split(title, " ");
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!pieces[i].empty()) positions.push_back(i);
  }
  // Starts at the second word and stops before the last, so both ends keep their case. Writing k +
  // 1 avoids unsigned underflow when there are no words.
  for (std::size_t k = 1; k + 1 < positions.size(); ++k) {
    std::string& word = pieces[positions[k]];
    // In "Live: The Best Of The Band" the first "The" stays after the colon, while "Of The"
    // becomes "of the".
    if (leavesNextAlone(pieces[positions[k - 1]])) continue;
    const std::string lower = text::lowercased(word);
    if (smallWords().count(lower) && isTitleCase(word)) word = lower;
  }
  std::string out = text::join(pieces, " ");
  out = apostrophe().replaceAll(out, "\u2019");
  out = hyphen().replaceAll(out, "\u2010");
  return text::replaceAll(out, "...", "\u2026");
}

std::vector<std::string> words(std::string_view title) {
  std::string t = text::nfc(title);
  t = text::replaceAll(t, "\u2019", "'");
  t = text::replaceAll(t, "\u2018", "'");
  t = text::replaceAll(t, "\u2010", "-");
  t = text::replaceAll(t, "\u2011", "-");
  t = text::replaceAll(t, "\u201C", "\"");
  t = text::replaceAll(t, "\u201D", "\"");
  t = text::replaceAll(t, "\u2026", "...");
  t = text::lowercased(t);
  std::vector<std::string> out;
  for (const auto& m : token().allMatches(t)) {
    // "wait..." becomes "wait", and a token of dots alone becomes empty and is dropped.
    std::string w = trimDotsAndApostrophes(m.text());
    if (!w.empty()) out.push_back(std::move(w));
  }
  return out;
}

}  // namespace orv::MusicBrainzStyle
