/*
 * Checks the rules that bring tags into a common form, and what TagSet equality does without them.
 * Normalising trims texts, drops values that say nothing and derives a missing year from the
 * release date; plain equality only treats equivalent Unicode spellings as the same. The table of
 * file extensions is checked at the end.
 */
#include "model/tag_set.h"

#include <gtest/gtest.h>

#include "model/tag_diff.h"

namespace orv {
namespace {

using TagNormalization::normalized;
using TagNormalization::trimmedNonEmpty;

// A std::string must not be built from a null pointer, so null is turned into an absent date
// first.
std::optional<std::int64_t> yearOf(const char* text) {
  return TagNormalization::year(text ? std::optional<std::string>(text) : std::nullopt);
}

TEST(TagNormalization, TrimmedNonEmpty) {
  EXPECT_EQ(trimmedNonEmpty(std::string(" \n \t")), std::nullopt);
  EXPECT_EQ(trimmedNonEmpty(std::string(" Title\t")), "Title");
  EXPECT_EQ(trimmedNonEmpty(std::nullopt), std::nullopt);
}

TEST(TagNormalization, YearFromReleaseDate) {
  struct Case {
    const char* date;
    std::optional<std::int64_t> year;
  };
  // The first run of digits decides, read up to four digits, and must give 1000 to 2999. Later
  // runs are not tried: "12/05/1999" stops at 12, and leading Arabic-Indic digits block the 1999
  // behind them.
  const Case cases[] = {
      {"1999-05-12", 1999},
      {"   2003", 2003},
      {"released 1987", 1987},
      {"19990512", 1999},            // the walk stops after four numbers
      {"12/05/1999", std::nullopt},  // the first run is 12
      {"0999", std::nullopt},
      {"3000", std::nullopt},
      {"99", std::nullopt},
      {"2999", 2999},
      {"1000", 1000},
      {"\u0661\u0669\u0669\u0669", std::nullopt},  // four Arabic-Indic digits
      {"\u0661\u0669\u0669\u0669-1999", std::nullopt},
      {"", std::nullopt},
      {" \n", std::nullopt},
      {nullptr, std::nullopt},
      {"2001\u0301", std::nullopt},  // a combining mark makes the last digit another character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(yearOf(c.date), c.year) << (c.date ? c.date : "(absent)");
  }
}

TEST(TagNormalization, NormalizedFillsYearAndDropsEmptyValues) {
  TagSet t;
  t.title = "  Song ";
  t.comment = " ";
  t.releaseDate = " 2001-02-03 ";
  t.trackNumber = 0;
  t.trackTotal = -1;
  t.discNumber = 2;
  t.compilation = false;
  TagSet n = normalized(t);
  EXPECT_EQ(n.title, "Song");
  EXPECT_EQ(n.comment, std::nullopt);
  EXPECT_EQ(n.releaseDate, "2001-02-03");
  EXPECT_EQ(n.year, 2001);
  EXPECT_EQ(n.trackNumber, std::nullopt);
  EXPECT_EQ(n.trackTotal, std::nullopt);
  EXPECT_EQ(n.discNumber, 2);
  EXPECT_EQ(n.compilation, std::nullopt);
  // Normalising twice changes nothing more, so it does no harm to values that are already
  // normalised.
  EXPECT_EQ(normalized(n), n);

  TagSet kept;
  kept.releaseDate = "2001";
  // A year that is set is never replaced from the date, here 2001. Even 0 stays, unlike a track
  // number of 0.
  kept.year = 1875;
  kept.compilation = true;
  EXPECT_EQ(normalized(kept).year, 1875);
  EXPECT_EQ(normalized(kept).compilation, true);
  kept.year = 0;
  EXPECT_EQ(normalized(kept).year, 0);
}

TEST(TagSet, EqualityIsCanonicalButDoesNotNormalise) {
  TagSet a;
  // The same letter, once as a single code point and once as e with a combining accent. A leading
  // space still makes the sets unequal, but the diff trims it away.
  a.title = "Caf\u00E9";
  TagSet b;
  b.title = "Cafe\u0301";
  EXPECT_EQ(a, b);
  b.title = " Caf\u00E9";
  EXPECT_NE(a, b);
  EXPECT_TRUE(TagDiff::between(a, b).isEmpty());
  EXPECT_EQ(TagSet::empty, TagSet{});
  TagSet withPicture;
  // Only the picture differs from the empty set, so this shows that artworks take part in
  // equality.
  withPicture.artworks.push_back(
      Artwork(Bytes::fromString("GIF89a"), Artwork::PictureType::frontCover));
  EXPECT_NE(withPicture, TagSet::empty);
}

TEST(AudioFormat, FromFileExtension) {
  // Extensions are given without a dot and in any case; several spellings lead to one format, and
  // unsupported or empty ones give no value.
  EXPECT_EQ(AudioFormats::fromFileExtension("MP3"), AudioFormat::mp3);
  EXPECT_EQ(AudioFormats::fromFileExtension("Wave"), AudioFormat::wav);
  EXPECT_EQ(AudioFormats::fromFileExtension("AIFC"), AudioFormat::aiff);
  EXPECT_EQ(AudioFormats::fromFileExtension("aif"), AudioFormat::aiff);
  EXPECT_EQ(AudioFormats::fromFileExtension("m4a"), AudioFormat::m4a);
  EXPECT_EQ(AudioFormats::fromFileExtension("flac"), AudioFormat::flac);
  EXPECT_EQ(AudioFormats::fromFileExtension("ogg"), std::nullopt);
  EXPECT_EQ(AudioFormats::fromFileExtension(""), std::nullopt);
  EXPECT_EQ(AudioFormats::supportedExtensions().size(), 8u);
  EXPECT_EQ(AudioFormats::supportedExtensions().count("wave"), 1u);
}

}  // namespace
}  // namespace orv
