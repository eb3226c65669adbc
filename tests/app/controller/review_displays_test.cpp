/*
 * Checks what a review row shows: names, match state, confidence, status line, buttons and covers,
 * all derived from a ReviewItem and facts about the list. Most tests change one item and build its
 * display again, so a step inherits the changes made before it. The last tests build whole lists,
 * where rows of a group influence each other. There the full build is the reference for the cache,
 * which is told of an edited item through markChanged but notices changed list facts by itself.
 */
#include "controller/review_displays.h"

#include <gtest/gtest.h>

#include "controller/review_display_cache.h"
#include "controller/review_row_labels.h"
#include "review_test_items.h"
#include "review_test_pictures.h"

namespace orv {
namespace {

using Status = ReviewItem::Status;
using test::makeReady;
using test::newItem;

// Builds one row with the rest of the context at its defaults. The journal is open unless a test
// says otherwise, because a closed one blocks Apply whatever the item holds.
ReviewDisplay built(ReviewItem& item, bool journalOpen = true) {
  ReviewDisplays::RowContext context;
  context.journalOpen = journalOpen;
  return ReviewDisplays::makeReviewDisplay(item, context);
}

TEST(ReviewDisplays, AnEmptyListGivesNoRows) {
  AlbumCoverCopies copies;
  EXPECT_TRUE(ReviewDisplays::makeReviewDisplays({}, {}, copies).empty());
}

// A blank title falls back to the file name without its extension. The artist does not borrow from
// the match: it stays "(unknown)", and the first match's name, trimmed of its spaces, appears as
// the preview artist instead.
TEST(ReviewDisplays, NamesFallBackToTheFileAndTheFirstMatch) {
  auto item = newItem(4, "/music/Track 07.mp3");
  item->status = Status::ready;
  item->current.title = " ";
  item->options = {test::option(test::heard("r", "Song", "  Cleo  "), 0.5)};
  const ReviewDisplay d = built(*item);
  EXPECT_EQ(d.title, "Track 07");
  EXPECT_EQ(d.artist, "(unknown)");
  EXPECT_EQ(d.previewArtist, "Cleo");
  // The monogram is made from the names as shown, after the fallbacks, not from the raw tags.
  EXPECT_EQ(d.monogram, ReviewDisplay::monogramFor("(unknown)", "Track 07"));
  EXPECT_FALSE(d.year);
  // Nobody has picked here; the display points at the first option by itself.
  EXPECT_EQ(d.pickedIndex, 0);
  EXPECT_FALSE(d.album);
}

// The score 0.934 is shown as 93% in the pill, the tooltip and the menu label alike, while the
// margin keeps its two decimals.
TEST(ReviewDisplays, ConfidentRowFillsPillMenuAndApply) {
  auto item = newItem(9);
  makeReady(*item, true, 0.934, 0.25);
  const ReviewDisplay d = built(*item);
  EXPECT_EQ(d.state, ReviewMatchState::confident);
  EXPECT_EQ(d.confidencePercent, 93);
  EXPECT_EQ(d.confidenceTooltip, "Match score 93% \u00B7 margin 0.25 over the runner-up");
  ASSERT_EQ(d.candidates.size(), 1u);
  EXPECT_EQ(d.candidates[0].label, "Song - Ann [Blue] \u00B7 93%");
  EXPECT_TRUE(d.canApply);
  EXPECT_TRUE(d.eligibleForGlobalApplyAll);
  EXPECT_FALSE(d.needsReview);
  EXPECT_FALSE(d.sourceBadge);
  EXPECT_EQ(d.album, "Blue");

  EXPECT_FALSE(built(*item, false).canApply) << "no journal";
  // The journal is open again in the next build, so the running cover search is the one thing that
  // blocks Apply.
  item->artworkFetchInFlight = true;
  EXPECT_FALSE(built(*item).canApply) << "cover search in flight";
}

TEST(ReviewDisplays, ConfidenceShowsOnlyForHeardMatchesAboveZero) {
  auto item = newItem(1);
  makeReady(*item, true, 0.934, 0.25);
  // A match found by text search was not heard in the audio, so it shows no percentage even with a
  // high score.
  item->options[0].candidate.matchSource = Candidate::MatchSource::musicBrainzText;
  EXPECT_EQ(ReviewRowLabels::confidenceDisplay(*item), ReviewRowLabels::Confidence{});
  item->options[0].candidate.matchSource = Candidate::MatchSource::fingerprint;
  item->verdict.adjustedScore = 0;
  EXPECT_EQ(ReviewRowLabels::confidenceDisplay(*item), ReviewRowLabels::Confidence{});
  // A picked option gives its own score; the margin stays the verdict's.
  item->options.push_back(test::option(test::heard("r2", "Other", "Ann"), 0.805));
  // The verdict's score is still 0 from above, yet the row shows a figure: it now comes from the
  // picked option, whose 0.805 is rounded up to 81.
  item->pickedIndex = 1;
  EXPECT_EQ(ReviewRowLabels::confidenceDisplay(*item).percent, 81);
  item->status = Status::failed;
  EXPECT_EQ(ReviewRowLabels::confidenceDisplay(*item), ReviewRowLabels::Confidence{});
}

// A skipped row is shown by the state it had before: a skipped failure keeps its failure line and
// counts as dismissed, while a skipped ready row has no line and does not, even though it carries
// a detail.
TEST(ReviewDisplays, StatusLinesAndBadges) {
  struct Case {
    const char* name;
    std::function<void(ReviewItem&)> setUp;
    std::optional<std::string> line;
    bool dismissed = false;
  };
  const std::vector<Case> cases = {
      {"pending", [](ReviewItem&) {}, "Not looked up yet"},
      {"processing", [](ReviewItem& i) { i.status = Status::processing; }, "Looking up\u2026"},
      {"ready", [](ReviewItem& i) { makeReady(i, true); }, std::nullopt},
      {"failed without reason", [](ReviewItem& i) { i.status = Status::failed; },
       "No matches found"},
      {"failed",
       [](ReviewItem& i) {
         i.status = Status::failed;
         // The detail is shown word for word, including the double space, in place of the standard
         // failure text.
         i.detail = "Unreadable.  Nothing was changed.";
       },
       "Unreadable.  Nothing was changed."},
      {"skipped failure",
       [](ReviewItem& i) {
         i.status = Status::skipped;
         i.preSkipStatus = Status::failed;
       },
       "No matches found", true},
      {"skipped ready",
       [](ReviewItem& i) {
         i.status = Status::skipped;
         i.preSkipStatus = Status::ready;
         i.preSkipDetail = "kept";
       },
       std::nullopt},
      {"applied",
       [](ReviewItem& i) {
         i.status = Status::applied;
         i.detail = "Applied";
       },
       "Applied"},
  };
  for (const auto& c : cases) {
    auto item = newItem(1);
    c.setUp(*item);
    const ReviewDisplay d = built(*item);
    EXPECT_EQ(d.statusLine, c.line) << c.name;
    EXPECT_EQ(d.isDismissed, c.dismissed) << c.name;
  }

  auto clip = newItem(2, "/music/ringtone.m4a");
  clip->status = Status::ready;
  // Eight seconds make this a possible non-music row. It has an option and a hint, but the display
  // holds both back and explains itself with the fixed line and tooltip.
  clip->durationSeconds = 8;
  clip->shazamHint = test::heardHint("Beep", "Phone");
  clip->options = {test::option(test::heard("r", "Beep", "Phone"), 0.3)};
  const ReviewDisplay d = built(*clip);
  EXPECT_EQ(d.state, ReviewMatchState::possiblyNonMusic);
  EXPECT_TRUE(d.candidates.empty());
  EXPECT_FALSE(d.sourceBadge);
  EXPECT_EQ(d.confidenceTooltip, std::string(ReviewRowLabels::shortClipTooltip));
  // size() counts bytes, not visible characters, so a change to the wording must be matched here,
  // and a non-ASCII character adds more than one.
  EXPECT_EQ(ReviewRowLabels::shortClipTooltip.size(), 271u);
  EXPECT_EQ(d.statusLine, std::string(ReviewRowLabels::shortClipLine));

  auto hinted = newItem(3);
  makeReady(*hinted, false, 0.6);
  hinted->shazamHint = test::heardHint("Song", "Ann");
  EXPECT_EQ(built(*hinted).sourceBadge, "Shazam: Song - Ann");
  // Without a title the hint can't be quoted, so the badge falls back to a general text instead of
  // disappearing.
  hinted->shazamHint->title.reset();
  EXPECT_EQ(built(*hinted).sourceBadge, "Shazam hint \u00B7 verified");
}

TEST(ReviewDisplays, ButtonTitles) {
  auto item = newItem(1);
  makeReady(*item, true);
  EXPECT_EQ(built(*item).compilationToggleTitle, "Mark as compilation");
  // The button offers the opposite of the proposal: once the mark is set, it offers to take it
  // away.
  item->proposed.compilation = true;
  EXPECT_EQ(built(*item).compilationToggleTitle, "Not a compilation");
  // With neither a confident verdict nor a pick there is no option for the button to act on.
  // Picking the option below brings the button back, and an applied row loses both this one and
  // the album button.
  item->verdict.isConfident = false;
  EXPECT_FALSE(built(*item).compilationToggleTitle) << "no button option";
  item->pickedIndex = 0;
  EXPECT_EQ(built(*item).compilationToggleTitle, "Not a compilation");
  item->status = Status::applied;
  EXPECT_FALSE(built(*item).compilationToggleTitle);
  EXPECT_FALSE(built(*item).albumOverrideTitle);
}

// A match the preselection picked that leaves the tags as they are: the row
// has its match, so Apply says there is nothing to write rather than asking
// for a pick.
TEST(ReviewDisplays, APreselectedPickThatChangesNothingHasNothingToApply) {
  auto item = newItem(1);
  makeReady(*item, false, 0.7);
  item->proposed = item->current;
  item->diff = TagDiff{};
  item->pickedIndex = 0;
  item->pickIsPreselected = true;
  // Started but not ended, so the cover is still open and the row does not yet count as already
  // tagged.
  item->artworkFetchStarted = true;  // a cover search still to end
  const ReviewDisplay d = built(*item);
  EXPECT_FALSE(d.canApply);
  EXPECT_FALSE(d.isAlreadyTagged);
  EXPECT_FALSE(d.isUserPick);
  EXPECT_TRUE(d.isPreselectedPick);
  EXPECT_EQ(d.applyTooltip(),
            "Nothing to apply - the tags are already right and only the cover art is missing");
}

// The answer is kept on the item together with the album it was worked out for. It is reused while
// the proposed album is the same and worked out again when that changes.
TEST(ReviewDisplays, OwnAlbumAnswerIsKeptUntilTheAlbumChanges) {
  auto item = newItem(1);
  makeReady(*item, true);
  Candidate c = item->options[0].candidate;
  const bool first = ReviewRowLabels::landsOnOwnArtistsAlbum(*item, c);
  ASSERT_TRUE(item->ownAlbumMemo);
  EXPECT_EQ(item->ownAlbumMemo->album, item->proposed.album);
  // Flipping the stored result shows whether the next call reads it; a fresh calculation would
  // give the first answer again.
  item->ownAlbumMemo->result = !first;  // a kept answer is used as it is
  EXPECT_EQ(ReviewRowLabels::landsOnOwnArtistsAlbum(*item, c), !first);
  item->proposed.album = "Red";
  // Called for its effect on the kept answer, which must now belong to "Red".
  ReviewRowLabels::landsOnOwnArtistsAlbum(*item, c);
  EXPECT_EQ(item->ownAlbumMemo->album, "Red");
  // The kept own-artist album answers when the test does not.
  item->ownAlbumMemo->result = false;
  // The kept answer is for "Red" and says no, but the album remembered here equals the proposed
  // one, and that alone makes the result true.
  item->keptOwnArtistsAlbum = "Red";
  EXPECT_TRUE(ReviewRowLabels::landsOnOwnArtistsAlbum(*item, c));
}

TEST(ReviewDisplays, ThumbnailShowsTheReplacingCoverBesideTheOneItRemoves) {
  auto item = newItem(1);
  makeReady(*item, true);
  const Artwork mine = test::coverB(80);
  const Artwork found = test::coverA(300);
  // A picture in the file and a different one found give two keys, new and current, so the row can
  // show both and offer to keep the old one.
  item->current.artworks = {mine};
  item->artwork = found;
  const ReviewDisplay d = built(*item);
  EXPECT_EQ(d.artworkKey, found.sha256Hex);
  EXPECT_EQ(d.currentArtworkKey, mine.sha256Hex);
  EXPECT_TRUE(d.replacesCover);
  EXPECT_TRUE(d.offersKeepCover);

  // Keeping the file's cover drops the found one from the display but leaves the item's artwork
  // alone, so the current key is all that remains.
  item->keepsOwnCover = true;
  const ReviewDisplay kept = built(*item);
  EXPECT_FALSE(kept.artworkKey) << "the file's cover shows alone";
  EXPECT_EQ(kept.currentArtworkKey, mine.sha256Hex);
  EXPECT_TRUE(kept.keepsOwnCover);

  // Not backed, no picture in the file: nothing to show.
  auto plain = newItem(2);
  makeReady(*plain, false, 0.5);
  plain->artwork = found;
  EXPECT_FALSE(built(*plain).artworkKey);
}

TEST(ReviewDisplays, GroupHeadingArtistAndConsolidation) {
  std::vector<std::unique_ptr<ReviewItem>> items;
  for (int id = 1; id <= 2; ++id) {
    items.push_back(newItem(id, "/m/" + std::to_string(id) + ".mp3"));
    makeReady(*items.back(), true);
    // The literal is split on purpose: a hex escape takes in all hex digits that follow, so in one
    // piece the "a" of "ann" would become part of it. The same goes for the "b" of "bob" in the
    // cache test.
    items.back()->groupKey =
        "blue\x1F"
        "ann";
    items.back()->groupTitle = "Blue";
  }
  // This item has no group key, so it must show neither a heading artist nor a consolidation
  // change.
  items.push_back(newItem(3, "/m/3.mp3"));
  ReviewListFacts facts;
  facts.journalOpen = true;
  // The fact is stored once per group key and reaches the rows of that group.
  facts.consolidationChanges
      ["blue\x1F"
       "ann"] = true;
  AlbumCoverCopies copies;
  const auto rows = ReviewDisplays::makeReviewDisplays(test::pointers(items), facts, copies);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].groupArtist, ReviewDisplays::headingArtistsByKey(test::pointers(items))
                                     .at("blue\x1F"
                                         "ann"));
  EXPECT_TRUE(rows[1].consolidateWouldChange);
  EXPECT_FALSE(rows[2].groupArtist);
  EXPECT_FALSE(rows[2].consolidateWouldChange);
  EXPECT_EQ(rows[1].groupTitle, "Blue");
}

TEST(ReviewDisplayCache, RebuildsOnlyChangedRowsAndMatchesAFullBuild) {
  std::vector<std::unique_ptr<ReviewItem>> items;
  for (int id = 1; id <= 6; ++id) {
    items.push_back(newItem(id, "/m/" + std::to_string(id) + ".mp3"));
    makeReady(*items.back(), true);
    // Rows 1 to 3 form one group and rows 4 to 6 the other, which is what the rebuild counts below
    // rest on.
    items.back()->groupKey = id <= 3 ? "blue\x1F"
                                       "ann"
                                     : "red\x1F"
                                       "bob";
  }
  // The same picture in two sizes within one group: when the larger goes away later, the other
  // rows' album cover is affected too.
  items[0]->artwork = test::coverA(600);
  items[1]->artwork = test::coverA(300);
  // These pointers do not own the items, so the items vector must outlive the lists and builds
  // made from them.
  const auto rows = test::pointers(items);
  ReviewListFacts facts;
  facts.journalOpen = true;
  AlbumCoverCopies copies;
  ReviewDisplayCache cache;
  EXPECT_EQ(cache.build(rows, facts, copies).copies(),
            ReviewDisplays::makeReviewDisplays(rows, facts, copies));
  EXPECT_EQ(cache.rebuiltCount(), 6u);

  const ReviewDisplayList before = cache.build(rows, facts, copies);
  EXPECT_EQ(cache.rebuiltCount(), 0u) << "nothing changed";

  items[5]->proposed.title = "Changed";
  // The cache is told of the edit before the next build. Row 6 changed, and the count of 3 is its
  // whole group, since rows of a group depend on each other.
  cache.markChanged(items[5]->id);
  auto after = cache.build(rows, facts, copies);
  EXPECT_EQ(after[5].title, "Changed");
  EXPECT_EQ(cache.rebuiltCount(), 3u) << "the changed row's group only";
  EXPECT_EQ(after.rows()[0], before.rows()[0]) << "an unchanged row is shared, not copied";

  // A change in one row that moves another row's album cover shows on both.
  items[0]->artwork.reset();
  cache.markChanged(items[0]->id);
  after = cache.build(rows, facts, copies);
  // Compares with a full build instead of a count, which catches a row left stale after its
  // neighbour's cover went away.
  EXPECT_EQ(after.copies(), ReviewDisplays::makeReviewDisplays(rows, facts, copies));

  // The journal closing reaches every row.
  facts.journalOpen = false;
  cache.build(rows, facts, copies);
  EXPECT_EQ(cache.rebuiltCount(), 6u);

  // Rows that left the list are forgotten.
  const std::vector<ReviewItem*> fewer(rows.begin(), rows.begin() + 2);
  EXPECT_EQ(cache.build(fewer, facts, copies).size(), 2u);
}

}  // namespace
}  // namespace orv
