/*
 * Checks how a disc marker at the end of an album title, such as "(Disc 2)" or "CD 1 of 2", is
 * taken off and turned into disc numbers. The first test works on the text alone, the second also
 * weighs the disc fields of the same tags, and the third carries the numbers from a file's current
 * tags into a proposed set. Both later tests build their tags with one small helper.
 */
#include <gtest/gtest.h>

#include "textkeys/album_disc_text.h"

namespace orv {
namespace {

using AlbumDiscText::Split;

TEST(AlbumDiscText, Split) {
  // The fields of an expected split are, in order, the title without its marker, the disc, the
  // total if one was told, and whether the marker stood in brackets.
  struct Case {
    std::optional<std::string> album;
    std::optional<Split> expected;
  };
  // The rows without a split fix the limits: a disc above its total (3 of 2), disc 0, a number of
  // three digits, a marker with no title before it, and a word that merely starts like a marker
  // ("Discovery"). Separators before the marker go too, so "Best Of / [CD 2]" leaves "Best Of".
  const std::vector<Case> cases{
      {"Greatest Hits (Disc 2)", Split{"Greatest Hits", 2, std::nullopt, true}},
      {"Live, CD 1 of 2", Split{"Live", 1, 2, false}},
      {"Live CD1/2", Split{"Live", 1, 2, false}},
      {"Anthology [disc TWO]", Split{"Anthology", 2, std::nullopt, true}},
      {"  Hits - Disk #3  ", Split{"Hits", 3, std::nullopt, false}},
      {"Best Of / [CD 2]", Split{"Best Of", 2, std::nullopt, true}},
      {"Hits – disc ten", Split{"Hits", 10, std::nullopt, false}},
      {"Hits (CD 2 of 2)", Split{"Hits", 2, 2, true}},
      {"Hits - Disc 3 of 2", std::nullopt},
      {"Hits [CD 3/2]", std::nullopt},
      {"Hits CD 0", std::nullopt},
      {"(CD 1)", std::nullopt},
      {", Disc 1", std::nullopt},
      {"CD 1", std::nullopt},
      {"Hits Discovery 2", std::nullopt},
      {"Hits CD 123", std::nullopt},
      {"Plain Album", std::nullopt},
      {"   ", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlbumDiscText::split(c.album), c.expected) << c.album.value_or("(none)");
  }
}

TagSet album(const std::string& title, std::optional<std::int64_t> disc = std::nullopt,
             std::optional<std::int64_t> total = std::nullopt) {
  TagSet t;
  t.album = title;
  t.discNumber = disc;
  t.discTotal = total;
  return t;
}

// A bare marker such as "CD 2" could belong to the title, so it splits only when the disc field
// agrees. Brackets or a told total are enough without that field, but a total that contradicts
// them (1 of 2 against 3, or disc 3 against 2) still prevents the split.
TEST(AlbumDiscText, FileSplitAgreesWithTheDiscFields) {
  EXPECT_EQ(AlbumDiscText::fileSplit(album("Hits CD 2")), std::nullopt);
  EXPECT_EQ(AlbumDiscText::fileSplit(album("Hits CD 2", 2)),
            (Split{"Hits", 2, std::nullopt, false}));
  EXPECT_EQ(AlbumDiscText::fileSplit(album("Hits CD 2", 1)), std::nullopt);
  EXPECT_EQ(AlbumDiscText::fileSplit(album("Hits CD 2", 0)), std::nullopt)
      << "a disc number of 0 counts as missing";
  EXPECT_EQ(AlbumDiscText::fileSplit(album("Hits (CD 2)")), (Split{"Hits", 2, std::nullopt, true}));
  EXPECT_EQ(AlbumDiscText::fileSplit(album("Hits CD 1 of 2")), (Split{"Hits", 1, 2, false}));
  EXPECT_EQ(AlbumDiscText::fileSplit(album("Hits CD 1 of 2", std::nullopt, 3)), std::nullopt);
  EXPECT_EQ(AlbumDiscText::fileSplit(album("Hits (CD 3)", std::nullopt, 2)), std::nullopt);
}

TEST(AlbumDiscText, MovingDiscText) {
  // The bracketed marker lets this title split although no disc number is set.
  const TagSet current = album("Hits (Disc 2)");
  struct Case {
    TagSet proposed;
    std::optional<std::string> album;
    std::optional<std::int64_t> disc;
  };
  // A proposal that equals the current title with or without its marker gets the disc: "hits"
  // keeps its own spelling and gains 2. A disc number in the proposal wins over the one in the
  // text, hence 1 in the third row.
  const std::vector<Case> cases{
      {album(" Hits (Disc 2) "), "Hits", 2},
      {album("hits"), "hits", 2},
      {album("Hits (Disc 2)", 1), "Hits", 1},
      {album("Other"), "Other", std::nullopt},
  };
  for (const Case& c : cases) {
    const TagSet moved = AlbumDiscText::movingDiscText(current, c.proposed);
    EXPECT_EQ(moved.album, c.album) << *c.proposed.album;
    EXPECT_EQ(moved.discNumber, c.disc) << *c.proposed.album;
  }
  // Unchanged proposals come back exactly, not normalised.
  const TagSet other = album("  Other  ");
  EXPECT_EQ(AlbumDiscText::movingDiscText(current, other), other);
  TagSet noAlbum;
  noAlbum.title = " Song ";
  EXPECT_EQ(AlbumDiscText::movingDiscText(current, noAlbum), noAlbum);
  // The total travels too, when the proposal has none.
  const TagSet moved =
      AlbumDiscText::movingDiscText(album("Live, CD 1 of 2"), album("Live, CD 1 of 2"));
  EXPECT_EQ(moved.album, "Live");
  EXPECT_EQ(moved.discTotal, 2);
}

}  // namespace
}  // namespace orv
