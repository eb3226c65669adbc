/*
 * Lays a tag set out as a table of Music property names and values, and compares two such tables
 * to find what a copy still needs. Both heldFields and details go through fieldValues, so the
 * names recorded as carried match the names sent to Music. The compilation flag stays outside the
 * table and is compared on its own.
 */
#include "musicbridge/music_copy_fields.h"

#include "support/numbers.h"
#include "support/text.h"

namespace orv::MusicCopies {
namespace {

std::optional<std::string> numberText(const std::optional<std::int64_t>& number) {
  if (!number) return std::nullopt;
  return numbers::format(*number);
}

}  // namespace

std::vector<FieldValue> fieldValues(const TagSet& tags) {
  return {
      {"name", tags.title, false},
      {"artist", tags.artist, false},
      {"album", tags.album, false},
      {"album artist", tags.albumArtist, false},
      {"composer", tags.composer, false},
      {"genre", tags.genre, false},
      {"year", numberText(tags.year), true},
      {"track number", numberText(tags.trackNumber), true},
      {"track count", numberText(tags.trackTotal), true},
      {"disc number", numberText(tags.discNumber), true},
      {"disc count", numberText(tags.discTotal), true},
  };
}

std::vector<std::string> heldFields(const TagSet& tags) {
  std::vector<std::string> held;
  for (const FieldValue& field : fieldValues(tags)) {
    if (field.value) held.push_back(field.field);
  }
  return held;
}

bool breaksManifestCell(std::string_view value) {
  // Decoding comes first because NEL and the two Unicode separators take several bytes in UTF-8.
  for (const char32_t c : text::toUtf32(value)) {
    if (c == U'\t' || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029) {
      return true;
    }
  }
  return false;
}

std::vector<Detail> details(const TagSet& original, const TagSet& copy,
                            const std::set<std::string>& carried) {
  std::vector<Detail> changes;
  const auto mine = fieldValues(original);
  const auto theirs = fieldValues(copy);
  // Rows pair up by index, which holds because fieldValues returns the same rows in the same order
  // for any tag set.
  for (std::size_t i = 0; i < mine.size(); ++i) {
    const FieldValue& o = mine[i];
    const std::optional<std::string>& c = theirs[i].value;
    if (o.value) {
      if (c && text::canonicallyEqual(*c, *o.value)) continue;
      if (breaksManifestCell(*o.value)) continue;
      changes.push_back({o.field, *o.value});
    } else if (c && carried.count(o.field) > 0) {
      changes.push_back({o.field, o.number ? "0" : ""});
    }
  }
  const bool originalFlag = original.compilation.value_or(false);
  if (originalFlag != copy.compilation.value_or(false)) {
    changes.push_back({"compilation", originalFlag ? "1" : "0"});
  }
  return changes;
}

}  // namespace orv::MusicCopies
