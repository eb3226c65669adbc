/*
 * Checks how a review row decides whether it has something to write and which cover goes into the
 * song. Most tests start from a ready row, set its tags, pictures or flags directly, then compare
 * the row's yes-or-no answers with the tag set it would write. Pictures are compared through their
 * sha256Hex and drawn in memory, so no image files are needed.
 */
#include "controller/review_item.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <limits>

namespace orv {
namespace {

// A 200-pixel PNG front cover: a background with a shape of another colour
// (a disc, or the left half), so that the two covers look different.
Artwork cover(QColor background, QColor shape, bool disc) {
  // A new QImage holds uninitialised pixels, so the fill has to come before the shape is drawn.
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(background);
  QPainter painter(&image);
  painter.setBrush(shape);
  painter.setPen(Qt::NoPen);
  if (disc) {
    painter.drawEllipse(QPoint(100, 100), 60, 60);
  } else {
    painter.drawRect(0, 0, 100, 200);
  }
  // The painter must let go of the image before it is encoded below.
  painter.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return Artwork(Bytes(png.constData(), static_cast<std::size_t>(png.size())),
                 Artwork::PictureType::frontCover);
}

// Drawn and encoded once, on the first call; later calls return the same object, so its hash can
// be compared across a test.
const Artwork& redCover() {
  static const Artwork a = cover(Qt::darkRed, Qt::yellow, true);
  return a;
}
const Artwork& blueCover() {
  static const Artwork a = cover(Qt::white, Qt::black, false);
  return a;
}

// Score 0.95 and margin 0.5 lie above the apply-all limits, and the titles are equal with the diff
// left empty. A test that needs a tag change must set both the proposal and the diff.
ReviewItem readyItem(bool confident) {
  ReviewItem item("/music/song.mp3", 1);
  item.status = ReviewItem::Status::ready;
  item.verdict.isConfident = confident;
  item.verdict.adjustedScore = 0.95;
  item.verdict.margin = 0.5;
  item.current.title = "Song";
  item.proposed.title = "Song";
  return item;
}

// Keeps order and repeats, so comparing two results also checks how many pictures there are.
std::vector<std::string> shas(const std::vector<Artwork>& pictures) {
  std::vector<std::string> out;
  for (const Artwork& p : pictures) out.push_back(p.sha256Hex);
  return out;
}

TEST(ReviewItem, NewItemHasNothingToApply) {
  ReviewItem item("/music/a.flac", 7);
  EXPECT_EQ(item.status, ReviewItem::Status::pending);
  EXPECT_EQ(item.current, TagSet::empty);
  EXPECT_EQ(item.proposed, TagSet::empty);
  EXPECT_TRUE(item.diff.isEmpty());
  EXPECT_TRUE(item.options.empty());
  EXPECT_FALSE(item.verdict.candidate.has_value());
  EXPECT_FALSE(item.canApplySingle());
  EXPECT_FALSE(item.qualifiesForApplyAll());
}

// The pair 0.9 and 0.2 passes, so both limits are inclusive, while 0.89 or 0.19 alone fails.
// Comparisons with NaN are false, so a limit check written as "not below 0.9" would wrongly let
// NaN through.
TEST(ReviewItem, ApplyAllTakesConfidentRowsFromScoreNineTenthsAndMarginOneFifth) {
  struct Case {
    double score;
    double margin;
    bool qualifies;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case& c : {Case{0.9, 0.2, true}, Case{0.89, 0.2, false}, Case{0.9, 0.19, false},
                        Case{nan, 0.5, false}, Case{0.95, nan, false}}) {
    ReviewItem item = readyItem(true);
    item.verdict.adjustedScore = c.score;
    item.verdict.margin = c.margin;
    // Without a changed title and a fresh diff, the row would fail for having nothing to write,
    // whatever its score.
    item.proposed.title = "Song (Remastered)";
    item.diff = TagDiff::between(item.current, item.proposed);
    EXPECT_EQ(item.qualifiesForApplyAll(), c.qualifies) << c.score << " " << c.margin;
  }
  ReviewItem nothingToWrite = readyItem(true);
  EXPECT_FALSE(nothingToWrite.qualifiesForApplyAll());
}

TEST(ReviewItem, RepeatedPictureAloneMakesARowApplicableAndIsWrittenOnce) {
  ReviewItem item = readyItem(false);
  // The proposal repeats the same two pictures and the diff stays empty, so the repeat is the sole
  // reason to write.
  item.current.artworks = {redCover(), redCover()};
  item.proposed.artworks = item.current.artworks;
  EXPECT_TRUE(item.canApplySingle());
  EXPECT_TRUE(item.showsArtworkChange());
  EXPECT_EQ(shas(item.tagSetToWrite().artworks), shas({redCover()}));
}

TEST(ReviewItem, ChosenCoverEqualToTheOnlyShownCoverIsNoChange) {
  ReviewItem item = readyItem(false);
  item.current.artworks = {redCover()};
  item.chosenCover = redCover();
  EXPECT_FALSE(item.choosesCover());
  // Red is already first, yet choosing it counts as a change because a second, different picture
  // is present.
  item.current.artworks = {redCover(), blueCover()};
  EXPECT_TRUE(item.choosesCover());
  EXPECT_TRUE(item.canApplySingle());
  EXPECT_EQ(shas(item.tagSetToWrite().artworks).front(), redCover().sha256Hex);
}

TEST(ReviewItem, KeepingTheOwnCoverWritesNeitherFoundNorAlbumCover) {
  ReviewItem item = readyItem(true);
  item.current.artworks = {blueCover()};
  item.proposed.artworks = {blueCover(), blueCover()};
  item.artwork = redCover();
  item.albumCover = redCover();
  // Shows that the album cover would apply, so the refusals below come from keepsOwnCover alone.
  ASSERT_TRUE(item.alignsAlbumCover());
  item.keepsOwnCover = true;
  EXPECT_FALSE(item.alignsAlbumCover());
  EXPECT_FALSE(item.replacesCover());
  EXPECT_EQ(shas(item.tagSetToWrite().artworks), shas({blueCover()}));
}

TEST(ReviewItem, UnbackedRowNeverWritesAFoundOrAlbumCover) {
  ReviewItem item = readyItem(false);
  item.artwork = redCover();
  item.albumCover = redCover();
  EXPECT_FALSE(item.isBacked());
  EXPECT_FALSE(item.replacesCover());
  EXPECT_TRUE(item.tagSetToWrite().artworks.empty());
  EXPECT_FALSE(item.canApplySingle());
  // The same row once the user picks a match takes the album's cover.
  item.pickedIndex = 0;
  // The row has no options here, so a set pickedIndex is enough to back it.
  EXPECT_EQ(shas(item.tagSetToWrite().artworks), shas({redCover()}));
}

TEST(ReviewItem, FoundCoverReplacesADifferentCoverAndAddsToAFileWithout) {
  ReviewItem item = readyItem(true);
  item.artwork = redCover();
  EXPECT_TRUE(item.addsArtwork());
  EXPECT_TRUE(item.canApplySingle());
  EXPECT_EQ(shas(item.tagSetToWrite().artworks), shas({redCover()}));

  item.current.artworks = {blueCover()};
  item.proposed.artworks = {blueCover()};
  EXPECT_TRUE(item.foundCoverReplaces());
  EXPECT_EQ(item.shownWithoutAlbumCover()->sha256Hex, redCover().sha256Hex);
  EXPECT_EQ(shas(item.tagSetToWrite().artworks), shas({redCover()}));
}

TEST(ReviewItem, PictureMemosFollowTheFoundCoverAndTheFilesPictures) {
  ReviewItem item = readyItem(true);
  item.current.artworks = {blueCover()};
  item.artwork = redCover();
  EXPECT_TRUE(item.foundCoverReplaces());
  // The same question is asked again after each side changes, so an answer remembered from before
  // would fail: red against blue replaces, blue against blue does not, blue against red does.
  item.artwork = blueCover();
  EXPECT_FALSE(item.foundCoverReplaces());
  item.current.artworks = {redCover()};
  EXPECT_TRUE(item.foundCoverReplaces());
  EXPECT_TRUE(item.strayCheck().strays.empty());
}

TEST(ReviewItem, UnskipWithoutSavedStatusReturnsToReady) {
  ReviewItem item("/music/a.mp3", 1);
  // The item is still pending, so ready is the fallback and not its current status.
  EXPECT_EQ(item.statusAfterUnskip(), ReviewItem::Status::ready);
  item.preSkipStatus = ReviewItem::Status::failed;
  EXPECT_EQ(item.statusAfterUnskip(), ReviewItem::Status::failed);
}

}  // namespace
}  // namespace orv
