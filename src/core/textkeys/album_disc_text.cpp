#include "textkeys/album_disc_text.h"

#include <map>
#include <vector>

#include "support/numbers.h"
#include "support/regex.h"
#include "support/text.h"
#include "textkeys/album_keys.h"

namespace orv::AlbumDiscText {
namespace {

bool isSeparator(char32_t c) {
  static const std::u32string extra = U",:;-\u2013\u2014_~/|";
  return text::isWhitespaceOrNewline(c) || extra.find(c) != std::u32string::npos;
}

const std::map<std::string, std::int64_t>& words() {
  static const std::map<std::string, std::int64_t> table{
      {"one", 1}, {"two", 2},   {"three", 3}, {"four", 4}, {"five", 5},
      {"six", 6}, {"seven", 7}, {"eight", 8}, {"nine", 9}, {"ten", 10}};
  return table;
}

struct Pattern {
  Regex regex;
  bool bracketed;
};

// The disc suffix in brackets, then without: "^(.*?)[sep]*[\[(]\s*(?:cd|disc|
// disk)\s*[-#.]?\s*(number)(?:\s*(?:of|/)\s*(\d{1,2}))?\s*[\])]$" and
// "^(.*?)[sep]+(?:cd|disc|disk)…$", where [sep] is [\s,:;\-–—_~]. Written so
// that the title is not read again from every character of a run of
// separators (a run gives the same result from its start, which the lazy
// group reaches first) and no run of white space is handed back and forth
// between neighbouring \s* (only the sum of them counts): the same matches,
// found in linear time.
const std::vector<Pattern>& patterns() {
  static const std::vector<Pattern> list = [] {
    const char* sources[2] = {
        R"(^(.*?)(?<![\s,:;\-–—_~])[\s,:;\-–—_~]*+[\[(]\s*+(?:cd|disc|disk)\s*+[-#.]?\s*+(\d{1,2}|one|two|three|four|five|six|seven|eight|nine|ten)(?:\s*+(?:of|/)\s*+(\d{1,2}))?\s*+[\])]$)",
        R"(^(.*?)(?<![\s,:;\-–—_~])[\s,:;\-–—_~]++(?:cd|disc|disk)\s*+[-#.]?\s*+(\d{1,2}|one|two|three|four|five|six|seven|eight|nine|ten)(?:\s*+(?:of|/)\s*+(\d{1,2}))?$)",
    };
    std::vector<Pattern> out;
    Regex::Options options;
    options.caseInsensitive = true;
    for (int i = 0; i < 2; ++i) {
      try {
        out.push_back(Pattern{Regex(sources[i], options), i == 0});
      } catch (const std::exception&) {
        // A pattern that does not compile is left out.
      }
    }
    return out;
  }();
  return list;
}

std::optional<std::int64_t> number(const std::string& s) {
  if (auto v = numbers::parseInt(s, true)) return v;
  auto it = words().find(text::lowercased(s));
  if (it != words().end()) return it->second;
  return std::nullopt;
}

bool holdsLetterOrNumber(const std::string& s) {
  for (char32_t c : text::toUtf32(s)) {
    if (text::isLetter(c) || text::isNumber(c)) return true;
  }
  return false;
}

// Removes trailing characters all of whose scalars are separators.
std::string trimTrailingSeparators(const std::string& s) {
  std::vector<std::string> chars = text::characters(s);
  while (!chars.empty()) {
    bool allSeparators = true;
    for (char32_t c : text::toUtf32(chars.back())) {
      if (!isSeparator(c)) {
        allSeparators = false;
        break;
      }
    }
    if (!allSeparators) break;
    chars.pop_back();
  }
  return text::join(chars, "");
}

}  // namespace

std::optional<Split> split(const std::optional<std::string>& album) {
  if (!album) return std::nullopt;
  const std::string trimmed = text::trim(*album);
  if (trimmed.empty()) return std::nullopt;
  for (const Pattern& pattern : patterns()) {
    const auto m = pattern.regex.firstMatch(trimmed);
    if (!m || m->groups.size() < 4 || !(*m)[1].matched || !(*m)[2].matched) continue;
    const auto disc = number((*m)[2].text);
    if (!disc || *disc <= 0) continue;
    std::optional<std::int64_t> total;
    if ((*m)[3].matched && !(*m)[3].text.empty()) {
      total = numbers::parseInt((*m)[3].text, false);
      if (total && *total < *disc) continue;
    }
    const std::string base = trimTrailingSeparators((*m)[1].text);
    if (!holdsLetterOrNumber(base)) return std::nullopt;
    return Split{base, *disc, total, pattern.bracketed};
  }
  return std::nullopt;
}

std::optional<Split> fileSplit(const TagSet& tags) {
  const TagSet n = TagNormalization::normalized(tags);
  auto s = split(n.album);
  if (!s) return std::nullopt;
  if (n.discNumber && *n.discNumber != s->disc) return std::nullopt;
  if (n.discTotal && (*n.discTotal < s->disc || (s->total && *s->total != *n.discTotal))) {
    return std::nullopt;
  }
  if (s->bracketed || s->total) return s;
  if (n.discNumber && *n.discNumber == s->disc) return s;
  return std::nullopt;
}

TagSet movingDiscText(const TagSet& current, const TagSet& proposed) {
  const auto s = fileSplit(current);
  if (!s) return proposed;
  TagSet p = TagNormalization::normalized(proposed);
  const auto c = TagNormalization::trimmedNonEmpty(current.album);
  if (sameOptionalText(p.album, c)) {
    p.album = s->album;
  } else if (!p.album && c) {
    return proposed;
  } else if (AlbumKeys::albumTitleKey(p.album) != AlbumKeys::albumTitleKey(s->album)) {
    return proposed;
  }
  if (!p.discNumber) p.discNumber = s->disc;
  if (!p.discTotal && s->total) p.discTotal = s->total;
  return TagNormalization::normalized(p);
}

}  // namespace orv::AlbumDiscText
