/*
 * Checks how two tag sets are compared and how a user's typed edits are kept and applied. TagDiff
 * compares normalised values and names the fields that differ. For TagEdits, saving reduces the
 * typed texts to real changes against the shown tags and any earlier edits, and applying then lays
 * such edits over a TagSet.
 */
#include "model/tag_diff.h"

#include <gtest/gtest.h>

#include "model/tag_edits.h"

namespace orv {
namespace {

using Field = TagDiff::Field;

// The texts are no images, which is enough here because pictures are compared by digest.
Artwork picture(const std::string& bytes, Artwork::PictureType type) {
  return Artwork(Bytes::fromString(bytes), type);
}

TEST(TagDiff, ComparesNormalisedValues) {
  // The two sets differ as written but not once normalised: the title is trimmed, track 0 and a
  // false compilation count as absent, and the missing year is filled in as 1999 from the date.
  TagSet a;
  a.title = "Song  ";
  a.trackNumber = 0;
  a.compilation = false;
  a.releaseDate = "1999-05-12";
  TagSet b;
  b.title = "Song";
  b.year = 1999;
  b.releaseDate = "1999-05-12";
  EXPECT_TRUE(TagDiff::between(a, a).isEmpty());
  EXPECT_TRUE(TagDiff::between(a, b).isEmpty());

  // A year that is set wins over the date, so 1998 stands against the 1999 derived for `a`.
  b.year = 1998;
  EXPECT_EQ(TagDiff::between(a, b).changedFields, std::set<Field>{Field::year});
  // Without it the year is derived as 1999 again, leaving compilation as the only difference.
  b.year.reset();
  b.compilation = true;
  EXPECT_EQ(TagDiff::between(a, b).changedFields, std::set<Field>{Field::compilation});
  b.compilation.reset();
  b.title = "song";
  EXPECT_EQ(TagDiff::between(a, b).changedFields, std::set<Field>{Field::title});
  EXPECT_EQ(TagDiff::between(a, b), TagDiff::between(b, a));
}

TEST(TagDiff, ComparesPictureListsByDigestInOrder) {
  TagSet a, b;
  a.artworks = {picture("one", Artwork::PictureType::frontCover),
                picture("two", Artwork::PictureType::backCover)};
  b.artworks = {a.artworks[1], a.artworks[0]};
  EXPECT_TRUE(TagDiff::between(a, b).contains(Field::artwork));
  // Same bytes in the same order but other picture types: no change for the diff, although the
  // Artwork values themselves are unequal.
  b.artworks = {picture("one", Artwork::PictureType::other),
                picture("two", Artwork::PictureType::media)};
  EXPECT_TRUE(TagDiff::between(a, b).isEmpty());
  b.artworks.pop_back();
  EXPECT_TRUE(TagDiff::between(a, b).contains(Field::artwork));
}

TEST(TagDiff, FieldsHaveRawTexts) {
  ASSERT_EQ(TagDiff::allFields().size(), 15u);
  for (Field f : TagDiff::allFields()) EXPECT_EQ(TagDiff::fieldFromRaw(TagDiff::rawValue(f)), f);
  EXPECT_EQ(TagDiff::rawValue(Field::albumArtist), "albumArtist");
  EXPECT_EQ(TagDiff::rawValue(Field::artwork), "artwork");
  EXPECT_EQ(TagDiff::fieldFromRaw("artworks"), std::nullopt);
}

TEST(TagEdits, ShownAndValidYear) {
  TagSet t;
  t.releaseDate = "2003-01-01";
  t.year = 1999;
  // For display the release date wins over the year field, which is used only when there is no
  // date.
  EXPECT_EQ(TagEdits::shown(TagEdits::Field::year, t), "2003");
  EXPECT_EQ(TagEdits::shown(TagEdits::Field::year, TagSet{}), "");
  t.releaseDate.reset();
  EXPECT_EQ(TagEdits::shown(TagEdits::Field::year, t), "1999");
  t.title = " Song ";
  EXPECT_EQ(TagEdits::shown(TagEdits::Field::title, t), " Song ");

  // Blank text is valid because it clears the year. Otherwise exactly four ASCII digits are needed
  // after trimming, so Arabic-Indic digits fail.
  for (const char* valid : {"", "  ", " 1999 ", "0000"}) EXPECT_TRUE(TagEdits::isValidYear(valid));
  for (const char* invalid : {"199", "19999", "19a9", "\u0661\u0669\u0669\u0669", "-999"}) {
    EXPECT_FALSE(TagEdits::isValidYear(invalid)) << invalid;
  }
}

TEST(TagEdits, SavingKeepsOnlyRealChanges) {
  using F = TagEdits::Field;
  TagSet shown;
  shown.title = "Song";
  shown.artist = "Artist";
  // Outer spaces are ignored and a blank text equals an absent tag, so nothing here is a change
  // and no edits result.
  std::map<F, std::string> same{
      {F::title, "Song"}, {F::artist, " Artist "}, {F::album, ""}, {F::year, ""}, {F::genre, ""}};
  EXPECT_EQ(TagEdits::saving(same, shown, std::nullopt), std::nullopt);

  // A cleared field is stored as an empty text, since an unset one means that the tag is left
  // alone.
  auto cleared = TagEdits::saving({{F::title, "  "}}, shown, std::nullopt);
  ASSERT_TRUE(cleared);
  EXPECT_EQ(cleared->title, "");

  TagEdits previous;
  previous.artist = "Other";
  // Typing the shown artist is no change, so the earlier edit "Other" survives next to the new
  // genre.
  auto kept = TagEdits::saving({{F::artist, "Artist"}, {F::genre, "Rock"}}, shown, previous);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->artist, "Other");
  EXPECT_EQ(kept->genre, "Rock");
}

TEST(TagEdits, ApplyingYearsAndClearings) {
  TagSet t;
  t.releaseDate = "1999-05-12";
  t.genre = "Pop";
  TagEdits e;
  // 2001 contradicts the date of 1999, so the whole date is replaced by the bare year; an edit to
  // 1999 agrees with it and keeps month and day.
  e.year = "2001";
  TagSet r = e.applying(t);
  EXPECT_EQ(r.year, 2001);
  EXPECT_EQ(r.releaseDate, "2001");
  e.year = "1999";
  r = e.applying(t);
  EXPECT_EQ(r.releaseDate, "1999-05-12");
  EXPECT_EQ(r.year, 1999);
  // Clearing the year must remove the date as well, or the year would be derived from it again.
  e.year = "";
  e.genre = "";
  r = e.applying(t);
  EXPECT_EQ(r.year, std::nullopt);
  EXPECT_EQ(r.releaseDate, std::nullopt);
  EXPECT_EQ(r.genre, std::nullopt);
  e = TagEdits{};
  // A text that is not a number leaves the date untouched, while a leading plus sign is accepted.
  e.year = "19x9";
  EXPECT_EQ(e.applying(t).releaseDate, "1999-05-12");
  e.year = "+2005";
  EXPECT_EQ(e.applying(t).year, 2005);
}

TEST(TagEdits, FieldLabels) {
  std::vector<std::string> labels;
  for (auto f : TagEdits::allFields()) labels.emplace_back(TagEdits::rawValue(f));
  EXPECT_EQ(labels, (std::vector<std::string>{"Title", "Artist", "Album", "Year", "Genre"}));
  EXPECT_EQ(TagEdits::fieldFromRaw("Genre"), TagEdits::Field::genre);
}

}  // namespace
}  // namespace orv
