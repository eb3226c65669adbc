/*
 * Checks how displays of identified songs become the lines of a tab, with headers above albums in
 * some tabs and plain songs in others. The tests build displays with the shared helpers, pass them
 * to ReviewRow::rows with a filter and compare the line ids, where "h:" starts a header and "t:" a
 * song. The resulting lines then go to selectableIDs and groupedIDs, which depend on the line
 * order that rows produced. Tests that need other states change the displays of their own Library
 * before they call rows.
 */
#include "review/review_row.h"

#include <gtest/gtest.h>

#include "review_test_rows.h"

namespace orv {
namespace {

using State = ReviewMatchState;
using test::displayOf;
using test::identified;
using test::option;
using test::tags;

TagSet onDisc(TagSet t, std::int64_t track, std::int64_t disc, std::int64_t discs) {
  t.trackNumber = track;
  t.discNumber = disc;
  t.discTotal = discs;
  return t;
}

// The flag decides the grouping: displayOf then puts the shared various-artists owner in the group
// key instead of the album artist set here.
TagSet compilation(TagSet t) {
  t.albumArtist = "Various Artists";
  t.compilation = true;
  return t;
}

// A two-disc album (one song on each disc), a song of a compilation, and a
// single without an album, in the order the user added them.
struct Library {
  // No album artist is proposed, so the key is built from the lowercased album and song artist.
  // Disc two yields the same key, as disc numbers play no part in it.
  ReviewDisplay discOne =
      displayOf(10,
                identified("/music/Skylines/1-01.mp3", tags("1-01", "Nova Lark", "Skylines"),
                           onDisc(tags("Skylines", "Nova Lark", "Skylines", 2019), 1, 1, 2), true,
                           {option("Skylines", "Nova Lark")}),
                State::confident);
  // Neither tag set has an album, so displayOf leaves the group key empty.
  ReviewDisplay single =
      displayOf(11,
                identified("/music/loose/kit ember - ember.mp3", tags({}, {}, {}),
                           tags("Ember", "Kit Ember", {}), false, {option("Ember", "Kit Ember")}),
                State::pickMatch);
  ReviewDisplay compiled = displayOf(
      12,
      identified("/music/now12/07.mp3", tags("07", {}, "Now 12"),
                 compilation(tags("Glass Harbour", "The Larks", "Now That's Music 12", 2004)), true,
                 {option("Glass Harbour", "The Larks")}),
      State::confident);
  ReviewDisplay discTwo =
      displayOf(13,
                identified("/music/Skylines/2-04.mp3", tags("2-04", "Nova Lark", "Skylines"),
                           onDisc(tags("Low Tide", "Nova Lark", "Skylines", 2019), 4, 2, 2), true,
                           {option("Low Tide", "Nova Lark")}),
                State::confident);

  // The ids run 10, 11, 12, 13, so the two discs of the album lie apart and grouping has to bring
  // them together.
  std::vector<ReviewDisplay> all() const { return {discOne, single, compiled, discTwo}; }
};

std::vector<std::string> idsOf(const std::vector<ReviewRow>& lines) {
  std::vector<std::string> ids;
  for (const auto& line : lines) ids.push_back(line.id());
  return ids;
}

TEST(ReviewRow, EmptyListInEveryTab) {
  for (ReviewFilter tab : ReviewFilter::allCases()) {
    const auto lines = ReviewRow::rows({}, tab);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(ReviewRow::selectableIDs(lines).empty());
    EXPECT_TRUE(ReviewRow::groupedIDs(lines).empty());
  }
}

TEST(ReviewRow, AllTabGathersAlbumsUnderHeaders) {
  const Library library;
  ASSERT_TRUE(library.discOne.groupKey);
  EXPECT_EQ(library.discOne.groupKey, library.discTwo.groupKey) << "both discs are one album";
  EXPECT_EQ(library.single.groupKey, std::nullopt);

  const auto lines = ReviewRow::rows(library.all(), ReviewFilter::all);
  const std::string header = "h:" + *library.discOne.groupKey;
  // Song 13 moves up from last place to join 10 under the header. Song 12 has a group key but is
  // alone in its group, so it gets no header, and 11, without a key, comes last.
  EXPECT_EQ(idsOf(lines), (std::vector<std::string>{header, "t:10", "t:13", "t:12", "t:11"}));
  const ReviewHeader& h = *lines[0].asHeader();
  EXPECT_EQ(h.title, "Skylines");
  EXPECT_EQ(h.trackCount, 2);
  EXPECT_EQ(h.applyAllCount, 2);
  EXPECT_EQ(h.trackIDs, std::nullopt);
  EXPECT_TRUE(h.consolidateWouldChange);
  EXPECT_TRUE(h.canConsolidate());
  EXPECT_EQ(*lines[1].asTrack(), library.discOne);

  // Headers are left out of the selectable ids, but the order of the lines is kept. Song 12 is
  // missing from the grouped ids because no header stands over it.
  EXPECT_EQ(ReviewRow::selectableIDs(lines), (std::vector<std::int64_t>{10, 13, 12, 11}));
  EXPECT_EQ(ReviewRow::groupedIDs(lines), (std::set<std::int64_t>{10, 13}));
}

TEST(ReviewRow, HeaderCounts) {
  Library library;
  // Both songs of the album lose canApply, so applyAllCount drops from 2 to 0 while trackCount
  // stays at 2.
  library.discOne.canApply = false;
  library.discTwo.canApply = false;
  library.discOne.consolidateWouldChange = false;
  library.discTwo.consolidateWouldChange = false;
  const auto lines = ReviewRow::rows(library.all(), ReviewFilter::all);
  const ReviewHeader& h = *lines[0].asHeader();
  EXPECT_EQ(h.applyAllCount, 0);
  EXPECT_EQ(h.trackCount, 2);
  EXPECT_FALSE(h.consolidateWouldChange);
  EXPECT_FALSE(h.canConsolidate());
}

TEST(ReviewRow, FlatTabs) {
  Library library;
  // With the single confident too, all four songs pass the filter and appear in the order given,
  // without headers.
  library.single.state = State::confident;
  EXPECT_EQ(idsOf(ReviewRow::rows(library.all(), ReviewFilter::confident)),
            (std::vector<std::string>{"t:10", "t:11", "t:12", "t:13"}));

  // The failed tab takes possiblyNonMusic songs as well as failed ones. Both share a group key
  // here, yet no header appears.
  library.discOne.state = State::failed;
  library.discTwo.state = State::possiblyNonMusic;
  const auto failed = ReviewRow::rows(library.all(), ReviewFilter::failed);
  EXPECT_EQ(idsOf(failed), (std::vector<std::string>{"t:10", "t:13"}));
  EXPECT_TRUE(ReviewRow::groupedIDs(failed).empty());
}

TEST(ReviewRow, ToReviewGroupsOnlyTheShownSongs) {
  Library library;
  // A copy under a new id keeps the group key, so the album still has two songs to show once disc
  // one is left out.
  ReviewDisplay discThree = library.discTwo;
  discThree.id = 14;
  for (ReviewDisplay* row : {&library.discOne, &library.discTwo, &discThree}) {
    row->needsReview = true;
    row->state = State::pickMatch;
    // Set on all three songs, so the false expected from the header below cannot come from the
    // displays.
    row->consolidateWouldChange = true;
  }
  // The first disc's song is confident and waits for nobody.
  library.discOne.needsReview = false;
  library.discOne.state = State::confident;

  auto displays = library.all();
  displays.push_back(discThree);
  const auto lines = ReviewRow::rows(displays, ReviewFilter::toReview);
  const std::string header = "h:" + *library.discTwo.groupKey;
  // Songs without a group come after every group.
  EXPECT_EQ(idsOf(lines), (std::vector<std::string>{header, "t:13", "t:14", "t:11"}));
  const ReviewHeader& h = *lines[0].asHeader();
  // The header counts the two songs shown, not the three in the album, and names them in trackIDs.
  EXPECT_EQ(h.trackCount, 2);
  EXPECT_EQ(h.trackIDs, (std::vector<std::int64_t>{13, 14}));
  EXPECT_FALSE(h.consolidateWouldChange);
  EXPECT_FALSE(h.canConsolidate());
  EXPECT_EQ(ReviewRow::groupedIDs(lines), (std::set<std::int64_t>{13, 14}));
}

TEST(ReviewRow, EqualTitlesNameTheirArtists) {
  // The album artist stays unset, so the key falls back to the song's artist and the two albums of
  // one title get separate groups.
  auto greatestHits = [](std::int64_t id, const char* artist, const char* title) {
    return displayOf(
        id,
        identified(std::string("/music/") + artist + "/" + title + ".mp3", tags(title, artist, {}),
                   tags(title, artist, "Greatest Hits", 2001), true),
        State::confident);
  };
  const std::vector<ReviewDisplay> rows{
      greatestHits(1, "Nova Lark", "Skylines"), greatestHits(2, "Kit Ember", "Ember"),
      greatestHits(3, "Nova Lark", "Low Tide"), greatestHits(4, "Kit Ember", "Ash")};
  const auto lines = ReviewRow::rows(rows, ReviewFilter::all);
  // Two headers and four songs make six lines, which puts the second header at index 3. Groups
  // follow the first appearance of their songs: 1 and 3, then 2 and 4.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].asHeader()->title, "Greatest Hits - Nova Lark");
  EXPECT_EQ(lines[3].asHeader()->title, "Greatest Hits - Kit Ember");
  EXPECT_EQ(ReviewRow::selectableIDs(lines), (std::vector<std::int64_t>{1, 3, 2, 4}));
}

TEST(ReviewRow, IdentitiesAndEquality) {
  ReviewDisplay song;
  song.id = 7;
  EXPECT_EQ(ReviewRow::track(song).id(), "t:7");
  EXPECT_EQ(ReviewRow::header(ReviewHeader{.groupKey = "k"}).id(), "h:k");
  const std::string other = ReviewHeader{}.id();
  // The explicit length is needed because the text has a zero byte after "h:"; without it the
  // string would end there with 2 characters instead of 12.
  EXPECT_EQ(other, std::string("h:\0__other__", 12));
  EXPECT_EQ(other.size(), 12u);
  EXPECT_FALSE((ReviewHeader{.trackCount = 2, .consolidateWouldChange = true}.canConsolidate()))
      << "a header without a key offers no consolidation";

  // A header never equals a song, even with nothing in either.
  EXPECT_NE(ReviewRow::header(ReviewHeader{}), ReviewRow::track(ReviewDisplay{}));
  // The order of trackIDs counts in equality, and an empty list differs from having no list.
  const ReviewHeader ordered{.groupKey = "k", .trackIDs = std::vector<std::int64_t>{1, 2}};
  ReviewHeader reversed = ordered;
  reversed.trackIDs = std::vector<std::int64_t>{2, 1};
  EXPECT_NE(ordered, reversed);
  EXPECT_NE(ReviewHeader{.trackIDs = std::vector<std::int64_t>{}}, ReviewHeader{});
  EXPECT_EQ(ReviewRow::header(ordered), ReviewRow::header(ordered));
}

// groupedIDs takes as many lines after a header as its trackCount says. With a count of 2 these
// are songs 1 and 4; the ids are shuffled to show that position decides, not the number.
TEST(ReviewRow, GroupedIDsFollowHeaderCounts) {
  ReviewDisplay a, b, c, d;
  a.id = 1, b.id = 2, c.id = 3, d.id = 4;
  const std::vector<ReviewRow> lines{
      ReviewRow::header(ReviewHeader{.groupKey = "g", .trackCount = 2}), ReviewRow::track(a),
      ReviewRow::track(d), ReviewRow::track(c), ReviewRow::track(b)};
  EXPECT_EQ(ReviewRow::groupedIDs(lines), (std::set<std::int64_t>{1, 4}));
}

}  // namespace
}  // namespace orv
