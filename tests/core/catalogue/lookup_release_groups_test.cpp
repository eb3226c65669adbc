// Catalogue album rows as release groups: types from flags and counts, the
// bootleg and credit flags, and the main tracklist of an album.
#include "catalogue/lookup_release_groups.h"

#include <gtest/gtest.h>

#include "lookup_rows.h"

namespace orv {
namespace {

using namespace LookupFilesMapping;
using Types = std::vector<std::string>;

// Follows a hit, an album row paired with a song row, into a release group: its types, dates,
// title, and bootleg and credit flags. The later tests pick an album's main tracklist out of its
// song rows. Rows from here carry no flags and no album count, so a test sets just the counts that
// should decide the type. Limits are tried from both sides, since one release more or less changes
// the answer.
LookupAlbumRow counted(std::int64_t releases) {
  LookupAlbumRow row = test::albumRow("rg-1");
  row.mainFlags = "";
  row.releases = releases;
  row.album = 0;
  return row;
}

TEST(LookupReleaseGroups, PrimaryTypesComeFromFlagsFirstThenFromMajorities) {
  LookupAlbumRow row = counted(10);
  row.single = 10;
  row.mainFlags = "A";
  EXPECT_EQ(primaryType(row), "Album");  // the flag wins over the counts
  // With both flags set, EP wins over Single.
  row.mainFlags = "ES";
  EXPECT_EQ(primaryType(row), "EP");
  row.mainFlags = "";
  EXPECT_EQ(primaryType(row), "Single");
  row.single = 4;
  row.ep = 5;
  EXPECT_EQ(primaryType(row), "EP");  // 5 x 2 >= 10
  // Now 4 x 2 = 8 falls short of 10 for both counts, so no type has a majority.
  row.ep = 4;
  EXPECT_EQ(primaryType(row), "Other");
  // No releases counts as one: a single count of 1 is a majority.
  LookupAlbumRow none = counted(0);
  none.album = 1;
  EXPECT_EQ(primaryType(none), "Album");
}

TEST(LookupReleaseGroups, SecondaryTypesAndTheLiveTest) {
  LookupAlbumRow row = counted(100);
  row.liveStrong = 4;
  EXPECT_EQ(secondaryTypes(row), Types{"Live"});  // 4 x 25 = 100
  row.liveStrong = 3;
  EXPECT_EQ(secondaryTypes(row), Types{});
  // Titles alone do not make an album live: 50 of 100 with 3 strong signs is enough, yet 60 with
  // none is not.
  row.liveTitle = 50;
  EXPECT_EQ(secondaryTypes(row), Types{"Live"});
  row.liveStrong = 0;
  row.liveTitle = 60;
  EXPECT_EQ(secondaryTypes(row), Types{});
  // The counts no longer give Live, so all four types come from the flags, and they come out in
  // alphabetical order, not in flag order.
  row.mainFlags = "OLMC";
  EXPECT_EQ(secondaryTypes(row), (Types{"Compilation", "DJ-mix", "Live", "Soundtrack"}));
}

TEST(LookupReleaseGroups, CountsNearTheLargestNumberDoNotWrapRound) {
  const std::int64_t most = 9223372036854775807;
  LookupAlbumRow row = counted(most);
  // Twice this count is 2^63, one past the largest value, so plain doubling would overflow and
  // lose the majority. The strong live count times 25 and the sum of unofficial and promo would
  // overflow as well.
  row.compilation = most / 2 + 1;
  row.liveStrong = most;
  row.unofficial = most;
  row.promo = most;
  EXPECT_EQ(secondaryTypes(row), (Types{"Compilation", "Live"}));
  auto h = test::hit("rg-1", {200}, 1);
  h.album = row;
  EXPECT_EQ(releaseGroup(h).isBootleg, true);
  row.unofficial = 0;
  // One promo among so many releases is far from ninety percent. Were releases x 90 to wrap, it
  // would give -90, a bar that any count passes.
  row.promo = 1;
  h.album = row;
  EXPECT_FALSE(releaseGroup(h).isBootleg);
}

TEST(LookupReleaseGroups, AReleaseGroupOfAHit) {
  auto h = test::hit("rg-nordljus", {215}, 4);
  h.album.date = "2019-03-01";
  h.album.musicBrainzLinks = {"https://musicbrainz.org/release-group/1", "second"};
  // The two dates differ to show which goes where: the group's date follows the song row and falls
  // back to the album's, while the first release date is the album's alone.
  h.song.date = "2019-03-15";
  const ReleaseGroupRef group = releaseGroup(h);
  EXPECT_EQ(group.id, "lookup:rg-nordljus");
  EXPECT_EQ(group.title, "Nordljus");
  EXPECT_EQ(group.type, "Album");
  EXPECT_EQ(group.primaryType, "Album");
  EXPECT_TRUE(group.secondaryTypes.empty());
  EXPECT_EQ(group.date, "2019-03-15");
  EXPECT_EQ(group.firstReleaseDate, "2019-03-01");
  EXPECT_FALSE(group.isVariousArtists);
  EXPECT_FALSE(group.isBootleg);
  EXPECT_EQ(group.isCreditedToSongArtist, true);
  EXPECT_FALSE(group.isCreditedToOtherArtist);
  EXPECT_EQ(group.musicBrainzLink, "https://musicbrainz.org/release-group/1");

  h.song.date = "";
  EXPECT_EQ(releaseGroup(h).date, "2019-03-01");
  h.album.date = "";
  EXPECT_FALSE(releaseGroup(h).date);
  EXPECT_FALSE(releaseGroup(h).firstReleaseDate);
  // This placeholder counts as no title.
  h.album.title = "[untitled]";
  EXPECT_FALSE(releaseGroup(h).title);
}

TEST(LookupReleaseGroups, BootlegsAreAtLeastNinetyPercentUnofficialOrPromotional) {
  auto h = test::hit("rg-1", {200}, 1);
  h.album.releases = 10;
  h.album.unofficial = 6;
  h.album.promo = 3;
  // The two counts are added: 6 + 3 = 9 of 10 reaches the limit, and 6 + 2 = 8 does not.
  EXPECT_EQ(releaseGroup(h).isBootleg, true);
  h.album.promo = 2;
  EXPECT_FALSE(releaseGroup(h).isBootleg);
}

TEST(LookupReleaseGroups, CreditFlags) {
  auto h = test::hit("rg-1", {200}, 1);
  h.album.credit = "Various Artists";
  // A various artists album is credited neither to the song's artist nor to another, so both flags
  // stay unset.
  h.album.various = true;
  EXPECT_FALSE(releaseGroup(h).isCreditedToSongArtist);
  EXPECT_FALSE(releaseGroup(h).isCreditedToOtherArtist);
  h.album.various = false;
  EXPECT_EQ(releaseGroup(h).isCreditedToOtherArtist, true);
  // A hit found through an alias counts as the song artist's own, even though the credit does not
  // name them.
  h.viaAlias = true;
  EXPECT_EQ(releaseGroup(h).isCreditedToSongArtist, true);
  EXPECT_FALSE(releaseGroup(h).isCreditedToOtherArtist);
}

TEST(LookupReleaseGroups, CreditNames) {
  const struct {
    const char* albumCredit;
    const char* songKey;
    const char* songCredit;
    bool names;
  } cases[] = {
      {"Zoë Vale", "zoe vale", "Zoë Vale", true},
      {"Zoë Vale feat. Tomas Brae", "zoe vale", "Zoë Vale", true},  // the lead key
      {"Mira & Oskar", "oskar", "Mira & Oskar", true},              // a shared key
      {"Someone, The Band (2)", "band", "The Band", true},          // a joined name
      {"Mira & Oskar / Zoë Vale", "zoe vale", "Zoë Vale", true},
      {"Kestrel, The Hollow", "hollow", "The Hollow", true},
      {"Tomas Brae", "zoe vale", "Zoë Vale", false},
      {"坂本龍一", "zoe vale", "Zoë Vale", false},
  };
  // Matching goes beyond the album credit's full and lead keys: "band" is found after the comma,
  // once the article and the number are gone. A credit that yields no key matches nothing.
  for (const auto& c : cases) {
    EXPECT_EQ(creditNames(c.albumCredit, c.songKey, c.songCredit), c.names) << c.albumCredit;
  }
}

LookupSongRow placed(std::string titleKey, std::string position, std::int64_t releases) {
  LookupSongRow row = test::songRow("rg-1", {200}, releases);
  row.titleKey = std::move(titleKey);
  // Copied from the row, because the parameter has already been moved from.
  row.title = row.titleKey;
  row.position = std::move(position);
  return row;
}

// Keeps the order of the rows, so the comparisons check sorting as well as which rows stay.
std::vector<std::string> positionsOf(const std::vector<LookupSongRow>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.position + " " + row.titleKey);
  return out;
}

TEST(LookupReleaseGroups, MainReleaseRowsKeepTheTracksOfHalfTheReleases) {
  // Of 10 releases, 5 x 2 = 10 stays and 4 x 2 = 8 goes. With a release count of 0 the best row
  // stands in: 3 x 2 = 6 stays and 2 x 2 = 4 goes.
  const std::vector<LookupSongRow> rows = {placed("a", "1", 5), placed("b", "2", 4)};
  EXPECT_EQ(positionsOf(mainReleaseRows(rows, 10)), (Types{"1 a"}));
  EXPECT_EQ(positionsOf(mainReleaseRows(
                {placed("a", "1", 6), placed("b", "2", 3), placed("c", "3", 2)}, 0)),
            (Types{"1 a", "2 b"}));  // the best row's 6 is the measure
  EXPECT_TRUE(mainReleaseRows({}, 0).empty());
  // A best row of 0 leaves no measure, and 0 must not pass as half of 0.
  EXPECT_TRUE(mainReleaseRows({placed("a", "1", 0)}, 0).empty());
}

TEST(LookupReleaseGroups, MainReleaseRowsKeepOneRowPerTitleAndPositionSortedAsText) {
  LookupSongRow first = placed("a", "1", 4);
  // The date serves as a label that tells which of two equal rows was kept: the earlier on a tie,
  // otherwise the one with more releases.
  first.date = "first";
  LookupSongRow second = placed("a", "1", 4);
  second.date = "second";
  EXPECT_EQ(mainReleaseRows({first, second}, 4).front().date, "first");
  second.releases = 5;
  EXPECT_EQ(mainReleaseRows({first, second}, 4).front().date, "second");
  EXPECT_EQ(
      positionsOf(mainReleaseRows(
          {placed("b", "2", 1), placed("a", "10", 1), placed("z", "", 1), placed("c", "2", 1)}, 1)),
      (Types{" z", "10 a", "2 b", "2 c"}));
}

}  // namespace
}  // namespace orv
