/*
 * Holds the outcome of comparing two tag sets as a set of field identifiers, filled by `between`
 * and then queried; the same identifiers have text names that can be read back.
 */
#pragma once

#include <array>
#include <optional>
#include <set>
#include <string_view>

#include "model/tag_set.h"

namespace orv {

// The fields that differ between two normalised tag sets.
struct TagDiff {
  enum class Field {
    title,
    artist,
    album,
    albumArtist,
    composer,
    genre,
    releaseDate,
    year,
    trackNumber,
    trackTotal,
    discNumber,
    discTotal,
    compilation,
    comment,
    artwork,
  };
  static const std::array<Field, 15>& allFields();
  static std::string_view rawValue(Field field);
  static std::optional<Field> fieldFromRaw(std::string_view raw);

  // Iterates in the order the enumerators are declared, title first and artwork last.
  std::set<Field> changedFields;

  // Order-independent: between(a, b) == between(b, a).
  static TagDiff between(const TagSet& a, const TagSet& b);
  bool isEmpty() const { return changedFields.empty(); }
  bool contains(Field f) const { return changedFields.count(f) != 0; }

  friend bool operator==(const TagDiff&, const TagDiff&) = default;
};

}  // namespace orv
