#include "textkeys/featured_artist.h"

#include <vector>

#include "support/text.h"

namespace orv::FeaturedArtist {
namespace {

std::vector<std::string> blankSeparatedWords(std::string_view s) {
  std::vector<std::string> words;
  for (std::string& piece : text::split(s, " ")) {
    if (!piece.empty()) words.push_back(std::move(piece));
  }
  return words;
}

bool isLineBreak(char32_t c) {
  return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 ||
         c == 0x2029;
}

// Trims white space but not line breaks.
std::string trimWhiteSpace(std::string_view s) {
  std::u32string u = text::toUtf32(s);
  auto blank = [](char32_t c) { return text::isWhitespaceOrNewline(c) && !isLineBreak(c); };
  std::size_t b = 0, e = u.size();
  while (b < e && blank(u[b])) ++b;
  while (e > b && blank(u[e - 1])) --e;
  return text::fromUtf32(std::u32string_view(u).substr(b, e - b));
}

std::string stripChars(std::string_view s, std::string_view chars) {
  std::size_t b = 0, e = s.size();
  while (b < e && chars.find(s[b]) != std::string_view::npos) ++b;
  while (e > b && chars.find(s[e - 1]) != std::string_view::npos) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

const std::set<std::string>& markers() {
  static const std::set<std::string> set{"feat", "ft", "featuring"};
  return set;
}

bool isMarkerWord(std::string_view word) {
  return markers().count(stripChars(text::lowercased(word), punct)) != 0;
}

std::optional<Split> split(std::string_view credit) {
  const std::string trimmed = text::trim(credit);
  if (trimmed.empty()) return std::nullopt;
  const auto words = blankSeparatedWords(trimmed);
  std::size_t marker = words.size();
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (isMarkerWord(words[i])) {
      marker = i;
      break;
    }
  }
  if (marker == words.size()) return std::nullopt;
  const std::vector<std::string> before(words.begin(), words.begin() + marker);
  const std::vector<std::string> after(words.begin() + marker + 1, words.end());
  Split s;
  s.main = stripChars(text::join(before, " "), " ,");
  s.guests = trimWhiteSpace(text::join(after, " "));
  const char first = words[marker].front();
  if ((first == '(' || first == '[') && !s.guests.empty() &&
      (s.guests.back() == ')' || s.guests.back() == ']')) {
    s.guests.pop_back();
    s.guests = trimWhiteSpace(s.guests);
  }
  if (s.main.empty() || s.guests.empty()) return std::nullopt;
  return s;
}

bool titleNamesFeaturing(std::string_view title) {
  for (const std::string& word : blankSeparatedWords(title)) {
    if (isMarkerWord(word)) return true;
  }
  return false;
}

TitleAndArtist appleStyle(const std::optional<std::string>& title,
                          const std::optional<std::string>& artistCredit) {
  TitleAndArtist out{text::trimmedNonEmpty(title), text::trimmedNonEmpty(artistCredit)};
  if (!out.title || !out.artist) return out;
  const auto parts = split(*out.artist);
  if (!parts) return out;
  out.artist = parts->main;
  if (!titleNamesFeaturing(*out.title)) *out.title += " (feat. " + parts->guests + ")";
  return out;
}

}  // namespace orv::FeaturedArtist
