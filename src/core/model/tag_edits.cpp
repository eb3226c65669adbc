/*
 * Turns what the user types into a record of edits and lays that record over a tag set. `saving`
 * stores only texts that differ from what `shown` gives for the same tags, and `applying` writes
 * the stored ones into a copy. The year is the special case: it is shown from the release date
 * when that yields one, so an edit has to keep both in step.
 */
#include "model/tag_edits.h"

#include "support/numbers.h"
#include "support/text.h"

namespace orv {

const std::array<TagEdits::Field, 5>& TagEdits::allFields() {
  static const std::array<Field, 5> kAll{Field::title, Field::artist, Field::album, Field::year,
                                         Field::genre};
  return kAll;
}

std::string_view TagEdits::rawValue(Field f) {
  switch (f) {
    case Field::title:
      return "Title";
    case Field::artist:
      return "Artist";
    case Field::album:
      return "Album";
    case Field::year:
      return "Year";
    case Field::genre:
      return "Genre";
  }
  return {};
}

std::optional<TagEdits::Field> TagEdits::fieldFromRaw(std::string_view raw) {
  for (Field f : allFields()) {
    if (rawValue(f) == raw) return f;
  }
  return std::nullopt;
}

std::optional<std::string>& TagEdits::operator[](Field f) {
  switch (f) {
    case Field::title:
      return title;
    case Field::artist:
      return artist;
    case Field::album:
      return album;
    case Field::year:
      return year;
    case Field::genre:
      return genre;
  }
  return title;
}

const std::optional<std::string>& TagEdits::operator[](Field f) const {
  // The other overload just picks a member and writes nothing, and the result goes back out as
  // const.
  return const_cast<TagEdits&>(*this)[f];
}

namespace {

std::optional<std::int64_t> shownYear(const TagSet& t) {
  // A release date "2004-03-01" beside a stored year of 1998 shows 2004.
  if (auto y = TagNormalization::year(t.releaseDate)) return y;
  return t.year;
}

}  // namespace

std::string TagEdits::shown(Field f, const TagSet& in) {
  switch (f) {
    case Field::title:
      return in.title.value_or("");
    case Field::artist:
      return in.artist.value_or("");
    case Field::album:
      return in.album.value_or("");
    case Field::genre:
      return in.genre.value_or("");
    case Field::year: {
      auto y = shownYear(in);
      return y ? numbers::format(*y) : std::string();
    }
  }
  return {};
}

bool TagEdits::isValidYear(std::string_view typed) {
  const std::string t = text::trim(typed);
  // An empty text is accepted because it stands for clearing the year.
  if (t.empty()) return true;
  if (t.size() != 4) return false;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<TagEdits> TagEdits::saving(const std::map<Field, std::string>& typed,
                                         const TagSet& shownTags,
                                         const std::optional<TagEdits>& previous) {
  TagEdits record = previous.value_or(TagEdits{});
  for (Field f : allFields()) {
    auto it = typed.find(f);
    if (it == typed.end()) continue;
    const std::string t = text::trim(it->second);
    // Unchanged text is no edit, so the field keeps whatever `previous` held.
    if (text::canonicallyEqual(t, shown(f, shownTags))) continue;
    record[f] = t;
  }
  for (Field f : allFields()) {
    // Tests presence, not content: an empty text is a request to clear and keeps the record alive.
    if (record[f]) return record;
  }
  return std::nullopt;
}

TagSet TagEdits::applying(const TagSet& to) const {
  TagSet t = to;
  auto apply = [](std::optional<std::string>& field, const std::optional<std::string>& edit) {
    if (!edit) return;
    if (edit->empty()) {
      field.reset();
    } else {
      field = *edit;
    }
  };
  apply(t.title, title);
  apply(t.artist, artist);
  apply(t.album, album);
  apply(t.genre, genre);
  if (year) {
    if (year->empty()) {
      t.year.reset();
      // Both go, since normalisation would otherwise derive the year again from the date left
      // behind.
      t.releaseDate.reset();
    } else if (auto parsed = numbers::parseInt(*year, true)) {
      // An edit that matches the shown year leaves a fuller date alone: "2004" over "2004-03-01"
      // changes nothing, while "1999" replaces both year and date.
      if (parsed != shownYear(to)) {
        t.year = parsed;
        t.releaseDate = *year;
      }
    }
  }
  return TagNormalization::normalized(t);
}

bool operator==(const TagEdits& a, const TagEdits& b) {
  for (TagEdits::Field f : TagEdits::allFields()) {
    if (!sameOptionalText(a[f], b[f])) return false;
  }
  return true;
}

}  // namespace orv
