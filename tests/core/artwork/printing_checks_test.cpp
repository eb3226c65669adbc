// The printing checks and the album cover plan on real covers: A (with its
// printings at other sizes), and the unrelated B and C.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "artwork/album_cover_plan.h"
#include "artwork/printing_checks.h"
#include "cover_pictures.h"

namespace orv {
namespace {

namespace Pictures = test::CoverPictures;
using Type = Artwork::PictureType;
using ArtworkMerge::AlbumCoverSong;

class PrintingChecksTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Pictures::ready()) << "ImageMagick failed"; }
  static Artwork front(const std::string& file) { return Pictures::artwork(file); }
};

TEST_F(PrintingChecksTest, APrintingSettlesTheCheckWhenItDecidesIt) {
  const Artwork fileA = front("a-300-q40.jpg");
  const Artwork printingA = front("a-250.jpg");
  const Artwork printingB = front("b-250.jpg");
  // Without strays: a printing of the file's only cover settles it.
  EXPECT_TRUE(ArtworkMerge::printingCheckSettled(printingA, {}, {fileA}));
  EXPECT_FALSE(ArtworkMerge::printingCheckSettled(printingB, {}, {fileA}));
  // Two fronts in the file: every printing must be read.
  for (const Artwork& printing : {printingA, printingB}) {
    EXPECT_FALSE(ArtworkMerge::printingCheckSettled(printing, {}, {fileA, front("c.jpg")}));
  }
  // With a stray: the stray itself settles it, a printing of the fetched album does not.
  const Artwork stray = front("b.jpg");
  EXPECT_TRUE(ArtworkMerge::printingCheckSettled(stray, {stray}, {fileA, stray}));
  EXPECT_TRUE(ArtworkMerge::printingCheckSettled(printingB, {stray}, {fileA, stray}));
  EXPECT_FALSE(ArtworkMerge::printingCheckSettled(printingA, {stray}, {fileA, stray}));
}

TEST_F(PrintingChecksTest, UnansweredReadsLeaveTheCheckOpenUnlessAPrintingDecidesIt) {
  const std::vector<Artwork> file{front("b.jpg")};
  EXPECT_FALSE(ArtworkMerge::printingsUnsettled({}, false, file));
  EXPECT_TRUE(ArtworkMerge::printingsUnsettled({}, true, file));
  EXPECT_TRUE(ArtworkMerge::printingsUnsettled({front("a-250.jpg")}, true, file));
  EXPECT_FALSE(
      ArtworkMerge::printingsUnsettled({front("a-250.jpg"), front("b-250.jpg")}, true, file));
  EXPECT_FALSE(ArtworkMerge::printingsUnsettled({front("a-250.jpg")}, true, {}));

  // Replacing the album's own cover needs printings, all unlike the file.
  const Artwork fetched = front("a.jpg");
  EXPECT_FALSE(ArtworkMerge::replacesOwnAlbumCover(fetched, {}, file));
  EXPECT_TRUE(ArtworkMerge::replacesOwnAlbumCover(fetched, {front("a-250.jpg")}, file));
  EXPECT_FALSE(
      ArtworkMerge::replacesOwnAlbumCover(fetched, {front("a-250.jpg"), front("b-250.jpg")}, file));
}

TEST_F(PrintingChecksTest, TheFileKeepsItsOwnPrintingBesideStrays) {
  // The file holds A and a stray C; the fetched cover is B.
  const std::vector<Artwork> file{front("a-300-q40.jpg"), front("c.jpg")};
  const Artwork fetched = front("b.jpg");
  const auto kept = ArtworkMerge::keptPrintingBesideStray(fetched, {front("a-250.jpg")}, file);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->sha256Hex, front("a-250.jpg").sha256Hex);
  // A printing of the stray shows that it belongs to the album after all.
  EXPECT_FALSE(ArtworkMerge::keptPrintingBesideStray(
      fetched, {front("a-250.jpg"), front("c-250.jpg")}, file));
  // Only the first printing with strays decides.
  EXPECT_FALSE(ArtworkMerge::keptPrintingBesideStray(front("c.jpg"), {front("a-250.jpg")}, file));
  EXPECT_FALSE(ArtworkMerge::keptPrintingBesideStray(fetched, {front("b-250.jpg")}, file));
}

TEST_F(PrintingChecksTest, ABiggerPrintingIsTheLargestLookAlikeOfEnoughSize) {
  const Artwork cover300 = front("a-300-q40.jpg");
  const std::vector<Artwork> printings{front("a-450.jpg"), front("a.jpg"), front("b-1200.jpg")};
  // 300 pixels need 600.
  auto chosen = ArtworkMerge::biggerPrinting(cover300, printings);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->sha256Hex, front("a.jpg").sha256Hex);
  // 250 pixels need 500; a cover of unknown size needs 500 too.
  EXPECT_TRUE(ArtworkMerge::biggerPrinting(front("a-250.jpg"), printings));
  EXPECT_FALSE(ArtworkMerge::biggerPrinting(front("a-250.jpg"), {front("a-450.jpg")}));
  const Artwork unknownSize = front("a.webp");
  ASSERT_FALSE(unknownSize.pixelWidth);
  EXPECT_FALSE(ArtworkMerge::biggerPrinting(unknownSize, {front("a-450.jpg")}));
  EXPECT_TRUE(ArtworkMerge::biggerPrinting(unknownSize, {front("a.jpg")}));
  // 500 pixels and more: no bigger printing is looked for.
  EXPECT_FALSE(ArtworkMerge::biggerPrinting(front("a.jpg"), {front("a-1200.jpg")}));
  // Of 1200 x 1200 and 1400 x 1000 the larger area wins; on equal areas the first.
  chosen = ArtworkMerge::biggerPrinting(cover300, {front("a-1400x1000.jpg"), front("a-1200.jpg")});
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->pixelWidth, 1200);
  chosen = ArtworkMerge::biggerPrinting(
      cover300, {front("a-1200.jpg"), Pictures::artwork("a-1200.jpg", Type::other)});
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->pictureType, Type::frontCover);
}

// --- The album cover plan ---

struct PlanCall {
  int calls = 0;
  std::optional<Artwork> given;
};

std::function<Artwork(const Artwork&)> keeping(PlanCall& record) {
  return [&record](const Artwork& chosen) {
    ++record.calls;
    record.given = chosen;
    return chosen;
  };
}

AlbumCoverSong song(std::optional<Artwork> shown, std::optional<Artwork> fetched, bool votes = true,
                    bool mayTake = true) {
  return AlbumCoverSong{std::move(shown), std::move(fetched), votes, mayTake};
}

TEST_F(PrintingChecksTest, TheAlbumCoverIsVotedAndTakenByTheSongsThatFetchedItsLook) {
  const Artwork a = front("a.jpg"), b = front("b.jpg"), a1200 = front("a-1200.jpg");
  PlanCall record;
  const auto plan = ArtworkMerge::albumCoverPlan(
      {song(a, std::nullopt), song(a, a1200), song(a, std::nullopt), song(b, a1200),
       song(b, front("c.jpg")), song(std::nullopt, a1200), song(std::nullopt, a1200, true, false),
       song(std::nullopt, std::nullopt)},
      keeping(record));
  ASSERT_TRUE(plan);
  EXPECT_EQ(record.calls, 1);
  EXPECT_EQ(record.given->sha256Hex, a.sha256Hex);
  EXPECT_EQ(plan->cover.sha256Hex, a.sha256Hex);
  // Not the songs that show A already, not one whose fetched cover is C,
  // not one that may not take it, not one without a fetched cover.
  EXPECT_EQ(plan->takers, (std::vector<std::size_t>{3, 5}));
}

TEST_F(PrintingChecksTest, TiesGoToTheFilesOwnCoverThenTheLargerThenTheSmallerHash) {
  const Artwork a = front("a.jpg"), b = front("b.jpg");
  PlanCall record;
  // B was fetched for a song, A was not: A wins.
  ArtworkMerge::albumCoverPlan(
      {song(a, std::nullopt), song(b, b), song(a, b), song(b, std::nullopt)}, keeping(record));
  EXPECT_EQ(record.given->sha256Hex, a.sha256Hex);
  // Neither fetched: the larger picture wins.
  ArtworkMerge::albumCoverPlan({song(front("a-300-q40.jpg"), front("c.jpg")), song(b, std::nullopt),
                                song(front("a-300-q40.jpg"), std::nullopt), song(b, std::nullopt)},
                               keeping(record));
  EXPECT_EQ(record.given->sha256Hex, b.sha256Hex);
  // Same area: the smaller SHA-256 text.
  ArtworkMerge::albumCoverPlan({song(a, front("c.jpg")), song(b, std::nullopt)}, keeping(record));
  EXPECT_EQ(record.given->sha256Hex, std::min(a.sha256Hex, b.sha256Hex));
}

TEST_F(PrintingChecksTest, ASmallWinnerGivesWayToAFetchedCopyTwiceItsSize) {
  const Artwork small = front("a-300-q40.jpg");
  struct Case {
    std::string fetched;
    std::string chosen;
  };
  for (const Case& c : std::vector<Case>{{"a-1200.jpg", "a-1200.jpg"},
                                         {"a-450.jpg", "a-300-q40.jpg"},
                                         {"b-1200.jpg", "a-300-q40.jpg"}}) {
    SCOPED_TRACE(c.fetched);
    PlanCall record;
    ArtworkMerge::albumCoverPlan({song(small, front(c.fetched)), song(small, std::nullopt)},
                                 keeping(record));
    ASSERT_TRUE(record.given);
    EXPECT_EQ(record.given->sha256Hex, front(c.chosen).sha256Hex);
  }
  // A winner of 600 pixels stays, whatever larger copy was fetched.
  PlanCall record;
  ArtworkMerge::albumCoverPlan({song(front("a.jpg"), front("a-1200.jpg"))}, keeping(record));
  EXPECT_EQ(record.given->sha256Hex, front("a.jpg").sha256Hex);
}

TEST_F(PrintingChecksTest, NoVoteOrNoTakerGivesNoPlan) {
  PlanCall record;
  EXPECT_FALSE(ArtworkMerge::albumCoverPlan(
      {song(front("a.jpg"), front("a-1200.jpg"), false), song(std::nullopt, front("a.jpg"))},
      keeping(record)));
  EXPECT_EQ(record.calls, 0);
  EXPECT_FALSE(ArtworkMerge::albumCoverPlan({song(front("a.jpg"), std::nullopt)}, keeping(record)));
  EXPECT_EQ(record.calls, 1);
  // A song that shows the copy `sized` made is no taker either.
  const Artwork copy = front("a-450.jpg");
  const auto plan = ArtworkMerge::albumCoverPlan(
      {song(front("a.jpg"), std::nullopt), song(copy, front("a-1200.jpg")),
       song(std::nullopt, front("a-1200.jpg"))},
      [&](const Artwork&) { return copy; });
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->cover.sha256Hex, copy.sha256Hex);
  EXPECT_EQ(plan->takers, (std::vector<std::size_t>{2}));
}

}  // namespace
}  // namespace orv
