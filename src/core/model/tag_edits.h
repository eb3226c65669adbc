#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "model/tag_set.h"

namespace orv {

// The user's manual edits of five fields. Absent: not edited; empty: cleared.
struct TagEdits {
  enum class Field { title, artist, album, year, genre };
  static const std::array<Field, 5>& allFields();
  // The sheet's labels: "Title", "Artist", "Album", "Year", "Genre".
  static std::string_view rawValue(Field field);
  static std::optional<Field> fieldFromRaw(std::string_view raw);

  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> album;
  std::optional<std::string> year;
  std::optional<std::string> genre;

  std::optional<std::string>& operator[](Field f);
  const std::optional<std::string>& operator[](Field f) const;

  // The text the edit sheet shows for a field of a tag set.
  static std::string shown(Field field, const TagSet& in);
  static bool isValidYear(std::string_view text);
  static std::optional<TagEdits> saving(const std::map<Field, std::string>& typed,
                                        const TagSet& shown,
                                        const std::optional<TagEdits>& previous);
  // Lays the edits over a tag set; the result is normalised.
  TagSet applying(const TagSet& to) const;

  friend bool operator==(const TagEdits& a, const TagEdits& b);
};

}  // namespace orv
