/*
 * Tests how rows of one album come to show one cover. alignAlbumCovers groups rows by album key,
 * picks the largest cover among those that qualify, and sets albumCover on rows that would show
 * another one. The tests build rows with song(), alter single fields, run the alignment and read
 * albumCover back, comparing pictures by sha256Hex. The fixture's AlbumCoverCopies is handed to
 * each alignment and keeps shrunk copies of covers that are too large to write as they are.
 */
#include "controller/album_cover_alignment.h"

#include <gtest/gtest.h>

#include "review_test_items.h"
#include "review_test_pictures.h"

namespace orv {
namespace {

using AlbumCoverAlignment::alignAlbumCovers;
using Status = ReviewItem::Status;

// A confident ready row of group "g" whose file has no picture and whose
// look-up found `found`.
std::unique_ptr<ReviewItem> song(std::int64_t id, std::string album, std::string albumArtist,
                                 std::optional<Artwork> found) {
  auto item = test::newItem(id, "/music/" + std::to_string(id) + ".mp3");
  test::makeReady(*item, true);
  // The literal is split because a hex escape takes in every hex digit that follows: in one piece,
  // the "a" of "ann" would be read as part of \x1F.
  item->groupKey =
      "blue\x1F"
      "ann";
  item->proposed.album = std::move(album);
  item->proposed.albumArtist = std::move(albumArtist);
  item->artwork = std::move(found);
  return item;
}

// `big` and `small` are the same picture at 600 and 300, so size alone decides which one an album
// shares.
struct Fixture : ::testing::Test {
  Artwork big = test::coverA(600);
  Artwork small = test::coverA(300);
  AlbumCoverCopies copies;
};

TEST_F(Fixture, AnAlbumSharesItsLargestCoverAndASecondRunChangesNothing) {
  std::vector<std::unique_ptr<ReviewItem>> items;
  items.push_back(song(1, "Blue", "Ann", big));
  // Differs from the first row in case, in an accent and in outer spaces. The album key must level
  // all three for the two rows to count as one album.
  items.push_back(song(2, " blúe ", "ANN", small));
  const auto rows = test::pointers(items);
  EXPECT_TRUE(alignAlbumCovers(rows, false, copies));
  EXPECT_FALSE(items[0]->albumCover) << "the row already shows the chosen cover";
  ASSERT_TRUE(items[1]->albumCover);
  EXPECT_EQ(items[1]->albumCover->sha256Hex, big.sha256Hex);
  // The second run finds each row already showing the chosen cover, so it reports no change.
  EXPECT_FALSE(alignAlbumCovers(rows, false, copies));
  EXPECT_EQ(items[1]->albumCover->sha256Hex, big.sha256Hex);
}

TEST_F(Fixture, RowsThatDoNotShareAnAlbumTakeNothing) {
  struct Case {
    const char* name;
    std::function<void(ReviewItem&)> second;
  };
  // Each case breaks one condition for sharing: the same album, the same group, a settled cover, a
  // confident and ready row, or no cover picked by the user.
  const std::vector<Case> cases = {
      {"another album artist", [](ReviewItem& i) { i.proposed.albumArtist = "Bob"; }},
      {"another group", [](ReviewItem& i) { i.groupKey = "other"; }},
      {"no group", [](ReviewItem& i) { i.groupKey.reset(); }},
      {"blank album", [](ReviewItem& i) { i.proposed.album = " "; }},
      {"cover search running", [](ReviewItem& i) { i.artworkFetchInFlight = true; }},
      {"pick waits for the connection", [](ReviewItem& i) { i.pickWaitsForConnection = true; }},
      {"not backed", [](ReviewItem& i) { i.verdict.isConfident = false; }},
      {"failed", [](ReviewItem& i) { i.status = Status::failed; }},
      {"a chosen cover", [](ReviewItem& i) { i.chosenCover = test::coverB(50); }},
  };
  for (const auto& c : cases) {
    std::vector<std::unique_ptr<ReviewItem>> items;
    items.push_back(song(1, "Blue", "Ann", big));
    items.push_back(song(2, "Blue", "Ann", small));
    // Without this leftover, a row that was merely skipped would pass too. The alignment has to
    // clear a shared cover from a row that no longer qualifies.
    items[1]->albumCover = big;  // left from an earlier alignment
    c.second(*items[1]);
    alignAlbumCovers(test::pointers(items), false, copies);
    EXPECT_FALSE(items[1]->albumCover) << c.name;
  }
}

TEST_F(Fixture, BlankAlbumArtistFallsBackToTheArtist) {
  std::vector<std::unique_ptr<ReviewItem>> items;
  items.push_back(song(1, "Blue", " ", big));
  items.push_back(song(2, "Blue", "", small));
  // One row now has a blank album artist and the other has none at all. Both must fall back to the
  // artist and so give the same key.
  items[1]->proposed.albumArtist.reset();
  EXPECT_EQ(AlbumCoverAlignment::albumKey(*items[0]), AlbumCoverAlignment::albumKey(*items[1]));
  EXPECT_NE(AlbumCoverAlignment::albumKey(*items[0]).find("\x01"
                                                          "ann"),
            std::string::npos);
  items[0]->proposed.artist.reset();
  items[0]->proposed.albumArtist.reset();
  // With no artist either, the artist part is empty and the key ends in its separator.
  EXPECT_EQ(AlbumCoverAlignment::albumKey(*items[0]).substr(
                AlbumCoverAlignment::albumKey(*items[0]).size() - 1),
            "\x01");
}

TEST_F(Fixture, AppliedRowsKeepTheCoverTheyWereWrittenWith) {
  std::vector<std::unique_ptr<ReviewItem>> items;
  items.push_back(song(1, "Blue", "Ann", std::nullopt));
  items[0]->status = Status::applied;
  // The row was written with the 300 cover, as its file tags and writtenCover both say. A 600
  // cover found by another row of the album must not replace it, or the row would show a picture
  // its file doesn't hold.
  items[0]->albumCover = small;
  items[0]->current.artworks = {small};
  items[0]->writtenCover = small;
  items.push_back(song(2, "Blue", "Ann", big));
  const auto rows = test::pointers(items);
  alignAlbumCovers(rows, false, copies);
  ASSERT_TRUE(items[0]->albumCover);
  EXPECT_EQ(items[0]->albumCover->sha256Hex, small.sha256Hex);
}

TEST_F(Fixture, NothingChangesWhileABulkApplyWrites) {
  std::vector<std::unique_ptr<ReviewItem>> items;
  items.push_back(song(1, "Blue", "Ann", big));
  items.push_back(song(2, "Blue", "Ann", small));
  // Outside a bulk apply this would change: the first row found the larger cover itself, and the
  // second would be given it. The flag must leave both rows exactly as they are.
  items[0]->albumCover = small;
  EXPECT_FALSE(alignAlbumCovers(test::pointers(items), true, copies));
  EXPECT_EQ(items[0]->albumCover->sha256Hex, small.sha256Hex);
  EXPECT_FALSE(items[1]->albumCover);
}

TEST_F(Fixture, ALargeCoverIsShrunkOnceAndFoundAgainByItsOwnHash) {
  const Artwork huge = test::grainyCoverA(1800);
  const Artwork first = copies.copyOf(huge);
  EXPECT_NE(first.sha256Hex, huge.sha256Hex);
  EXPECT_EQ(first.pictureType, Artwork::PictureType::frontCover);
  // The source is 1800 wide or high, above the limit of 1500, so copyOf has to return a smaller
  // picture with a hash of its own.
  EXPECT_LE(std::max(*first.pixelWidth, *first.pixelHeight), 1500);
  const Artwork second = copies.copyOf(huge);
  // Shared storage proves that the second call returned the kept copy. Equal hashes would not,
  // since shrinking twice could give the same bytes.
  EXPECT_TRUE(second.data.sharesStorageWith(first.data)) << "the copy is made once";
  EXPECT_EQ(copies.shrunkCount(), 1u);
  // A cover within the limits is written as it is.
  EXPECT_EQ(copies.copyOf(big).sha256Hex, big.sha256Hex);
  // The 600 cover passed through unshrunk, so the count stays at 1.
  EXPECT_EQ(copies.shrunkCount(), 1u);
}

}  // namespace
}  // namespace orv
