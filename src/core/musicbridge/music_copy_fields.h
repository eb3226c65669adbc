#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/tag_set.h"

// The tag fields that a Music copy of a file carries, and the changes that
// bring a copy up to date with its file.
namespace orv::MusicCopies {

// One property to set on a Music track: Music's property name and its value.
struct Detail {
  std::string field;
  std::string value;
  friend bool operator==(const Detail&, const Detail&) = default;
};

// One row of the field table: Music's property name, the tag's value (a
// number in decimal digits), absent when the tag has none.
struct FieldValue {
  std::string field;
  std::optional<std::string> value;
  bool number = false;
};

// The 11 fields in table order: "name", "artist", "album", "album artist",
// "composer", "genre", "year", "track number", "track count", "disc number",
// "disc count" (from title, artist, album, album artist, composer, genre,
// year, track number and total, disc number and total).
std::vector<FieldValue> fieldValues(const TagSet& tags);

// The names of the table's fields that hold a value, in table order. The
// compilation flag is never among them.
std::vector<std::string> heldFields(const TagSet& tags);

// What to set on the copy so that it shows the original's values: a value
// that differs from the copy's (texts compared by canonical equivalence); a
// value holding a tab or a line break is never sent. A field the original
// lost is cleared on the copy ("" for a text, "0" for a number) only when
// the application carried it there before. Then "compilation" ("1" or "0")
// when the two flags differ, an absent flag counting as false.
std::vector<Detail> details(const TagSet& original, const TagSet& copy,
                            const std::set<std::string>& carried);

// True when the text holds a tab or a line break (LF, VT, FF, CR, NEL, line
// or paragraph separator): such a text cannot travel in a manifest cell.
bool breaksManifestCell(std::string_view text);

}  // namespace orv::MusicCopies
