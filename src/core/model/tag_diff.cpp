/*
 * Finds which fields two tag sets disagree on and converts fields to and from their text names.
 * Both sets are normalised first, then texts, numbers and pictures are each compared in their own
 * way, and a mismatch puts the field into `changedFields`. Reading a name back goes through the
 * field list and the naming switch, so a new field needs an entry in both as well as a comparison
 * in `between`.
 */
#include "model/tag_diff.h"

namespace orv {

const std::array<TagDiff::Field, 15>& TagDiff::allFields() {
  static const std::array<Field, 15> kAll{Field::title,       Field::artist,     Field::album,
                                          Field::albumArtist, Field::composer,   Field::genre,
                                          Field::releaseDate, Field::year,       Field::trackNumber,
                                          Field::trackTotal,  Field::discNumber, Field::discTotal,
                                          Field::compilation, Field::comment,    Field::artwork};
  return kAll;
}

std::string_view TagDiff::rawValue(Field f) {
  switch (f) {
    case Field::title:
      return "title";
    case Field::artist:
      return "artist";
    case Field::album:
      return "album";
    case Field::albumArtist:
      return "albumArtist";
    case Field::composer:
      return "composer";
    case Field::genre:
      return "genre";
    case Field::releaseDate:
      return "releaseDate";
    case Field::year:
      return "year";
    case Field::trackNumber:
      return "trackNumber";
    case Field::trackTotal:
      return "trackTotal";
    case Field::discNumber:
      return "discNumber";
    case Field::discTotal:
      return "discTotal";
    case Field::compilation:
      return "compilation";
    case Field::comment:
      return "comment";
    case Field::artwork:
      return "artwork";
  }
  return {};
}

std::optional<TagDiff::Field> TagDiff::fieldFromRaw(std::string_view raw) {
  for (Field f : allFields()) {
    // The match is exact, letter case included: "Title" finds nothing.
    if (rawValue(f) == raw) return f;
  }
  return std::nullopt;
}

TagDiff TagDiff::between(const TagSet& x, const TagSet& y) {
  // Without this step mere notation would count as a change: a track number 0 against an absent
  // one, or padding around a title.
  const TagSet a = TagNormalization::normalized(x);
  const TagSet b = TagNormalization::normalized(y);
  TagDiff d;
  auto text = [&](Field f, const std::optional<std::string>& l,
                  const std::optional<std::string>& r) {
    // Texts in different but canonically equivalent Unicode forms count as the same; absent
    // against present counts as a change.
    if (!sameOptionalText(l, r)) d.changedFields.insert(f);
  };
  auto value = [&](Field f, const auto& l, const auto& r) {
    if (l != r) d.changedFields.insert(f);
  };
  text(Field::title, a.title, b.title);
  text(Field::artist, a.artist, b.artist);
  text(Field::album, a.album, b.album);
  text(Field::albumArtist, a.albumArtist, b.albumArtist);
  text(Field::composer, a.composer, b.composer);
  text(Field::genre, a.genre, b.genre);
  text(Field::releaseDate, a.releaseDate, b.releaseDate);
  value(Field::year, a.year, b.year);
  value(Field::trackNumber, a.trackNumber, b.trackNumber);
  value(Field::trackTotal, a.trackTotal, b.trackTotal);
  value(Field::discNumber, a.discNumber, b.discNumber);
  value(Field::discTotal, a.discTotal, b.discTotal);
  value(Field::compilation, a.compilation, b.compilation);
  text(Field::comment, a.comment, b.comment);
  bool samePictures = a.artworks.size() == b.artworks.size();
  for (std::size_t i = 0; samePictures && i < a.artworks.size(); ++i) {
    // Pictures are compared by position and hash, so swapping two different ones is a change,
    // while a new picture type alone is not. The size check before the loop keeps `i` valid in
    // both lists.
    samePictures = a.artworks[i].sha256Hex == b.artworks[i].sha256Hex;
  }
  if (!samePictures) d.changedFields.insert(Field::artwork);
  return d;
}

}  // namespace orv
