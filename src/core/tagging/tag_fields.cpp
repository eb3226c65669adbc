/*
 * Turns a TagLib property map into a TagSet and converts text between TagLib's strings and UTF-8.
 * `read` drives the rest: descriptive fields take all values of a key joined together, while
 * numbers and the flag take only the first value, since a joined list would not parse as one
 * number. A missing key travels through the helpers as an empty optional, so an absent field stays
 * distinct from zero or false.
 */
#include "tagging/tag_fields.h"

#include <vector>

#include "support/numbers.h"
#include "support/text.h"

namespace orv::TagFields {
namespace {

std::string asciiTrim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// A number is tried first, and any nonzero one means true; then the words are compared without
// regard to case. Other text gives no answer rather than false.
std::optional<bool> compilationFlag(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string t = asciiTrim(*text);
  if (auto n = numbers::parseInt(t)) return *n != 0;
  const std::string lower = text::lowercased(t);
  if (lower == "true" || lower == "yes") return true;
  if (lower == "false" || lower == "no") return false;
  return std::nullopt;
}

}  // namespace

TagLib::String taglibText(const std::string& s) {
  return TagLib::String(s, TagLib::String::UTF8);
}

std::string utf8(const TagLib::String& s) {
  // The argument asks for UTF-8; without it TagLib would give Latin-1 and lose other characters.
  return s.to8Bit(true);
}

std::optional<std::string> text(const TagLib::PropertyMap& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || it->second.isEmpty()) return std::nullopt;
  std::vector<std::string> values;
  for (const TagLib::String& v : it->second) values.push_back(utf8(v));
  return text::join(values, "; ");
}

std::optional<std::string> first(const TagLib::PropertyMap& map, const char* key) {
  auto it = map.find(key);
  // front() needs at least one value, so a key with an empty list counts as missing.
  if (it == map.end() || it->second.isEmpty()) return std::nullopt;
  return utf8(it->second.front());
}

std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> numberAndTotal(
    const std::optional<std::string>& text) {
  if (!text) return {};
  const auto slash = text->find('/');
  // Without a slash, `slash` is npos and substr takes the whole text, so "3" gives 3 and no total.
  // Each side is trimmed by itself: " 3 / 12 " gives 3 and 12.
  const std::string number = asciiTrim(std::string_view(*text).substr(0, slash));
  std::optional<std::int64_t> total;
  if (slash != std::string::npos) total = numbers::parseInt(asciiTrim(text->substr(slash + 1)));
  return {numbers::parseInt(number), total};
}

TagSet read(const TagLib::PropertyMap& map, bool vorbis) {
  TagSet t;
  t.title = TagNormalization::trimmedNonEmpty(text(map, "TITLE"));
  t.artist = TagNormalization::trimmedNonEmpty(text(map, "ARTIST"));
  t.album = TagNormalization::trimmedNonEmpty(text(map, "ALBUM"));
  t.albumArtist = TagNormalization::trimmedNonEmpty(text(map, "ALBUMARTIST"));
  t.composer = TagNormalization::trimmedNonEmpty(text(map, "COMPOSER"));
  t.genre = TagNormalization::trimmedNonEmpty(text(map, "GENRE"));
  t.releaseDate = TagNormalization::trimmedNonEmpty(text(map, "DATE"));
  t.comment = TagNormalization::trimmedNonEmpty(text(map, "COMMENT"));
  // The year is taken from the DATE text itself, not from the trimmed releaseDate.
  t.year = TagNormalization::year(text(map, "DATE"));
  std::tie(t.trackNumber, t.trackTotal) = numberAndTotal(first(map, "TRACKNUMBER"));
  std::tie(t.discNumber, t.discTotal) = numberAndTotal(first(map, "DISCNUMBER"));
  if (vorbis) {
    // Vorbis comments keep the totals in fields of their own.
    for (const char* key : {"TRACKTOTAL", "TOTALTRACKS"}) {
      // A total already found in TRACKNUMBER wins, then TRACKTOTAL, then TOTALTRACKS. These fields
      // hold the total as their leading number, hence `first`: "3" with TRACKTOTAL "12" gives 3 of
      // 12, but "3/10" keeps 10.
      if (!t.trackTotal) t.trackTotal = numberAndTotal(first(map, key)).first;
    }
    for (const char* key : {"DISCTOTAL", "TOTALDISCS"}) {
      if (!t.discTotal) t.discTotal = numberAndTotal(first(map, key)).first;
    }
    // DESCRIPTION is the Vorbis field for what other formats call a comment.
    if (!t.comment) t.comment = TagNormalization::trimmedNonEmpty(text(map, "DESCRIPTION"));
  }
  t.compilation = compilationFlag(first(map, "COMPILATION"));
  return t;
}

}  // namespace orv::TagFields
