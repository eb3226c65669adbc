/*
 * Checks the facts derived from a review row for display: its match state, whether it counts as
 * already tagged, and the song name to show. Each test builds an item with newItem, usually brings
 * it to a looked-up state with makeReady, and then changes single fields to see which one tips the
 * answer. makeReady overwrites status, tags, diff, options and verdict, so changes to those must
 * follow it.
 */
#include "controller/review_row_facts.h"

#include <gtest/gtest.h>

#include <functional>

#include "review_test_items.h"

namespace orv {
namespace {

using Status = ReviewItem::Status;
using test::makeReady;
using test::newItem;

// One row kind: setUp alters a fresh item, and name identifies the case when it fails.
struct StateCase {
  const char* name;
  std::function<void(ReviewItem&)> setUp;
  ReviewMatchState expected;
};

TEST(ReviewRowFacts, StateOfEveryKindOfRow) {
  const std::vector<StateCase> cases = {
      {"pending", [](ReviewItem&) {}, ReviewMatchState::neutral},
      {"processing", [](ReviewItem& i) { i.status = Status::processing; },
       ReviewMatchState::neutral},
      {"skipped ready",
       [](ReviewItem& i) {
         makeReady(i, true);
         // Set after makeReady, which would put the status back to ready. The match alone would
         // give confident, so skipped takes precedence.
         i.status = Status::skipped;
       },
       ReviewMatchState::neutral},
      {"failed", [](ReviewItem& i) { i.status = Status::failed; }, ReviewMatchState::failed},
      {"applied after pick match",
       [](ReviewItem& i) {
         i.status = Status::applied;
         // An applied row is judged by the state saved before the write: pickMatch becomes
         // neutral, checkFix becomes confident, yourPick stays, and no saved state gives neutral.
         i.stateBeforeApply = ReviewMatchState::pickMatch;
       },
       ReviewMatchState::neutral},
      {"applied after check fix",
       [](ReviewItem& i) {
         i.status = Status::applied;
         i.stateBeforeApply = ReviewMatchState::checkFix;
       },
       ReviewMatchState::confident},
      {"applied after your pick",
       [](ReviewItem& i) {
         i.status = Status::applied;
         i.stateBeforeApply = ReviewMatchState::yourPick;
       },
       ReviewMatchState::yourPick},
      {"applied without saved state", [](ReviewItem& i) { i.status = Status::applied; },
       ReviewMatchState::neutral},
      {"confident at 0.9 and 0.2", [](ReviewItem& i) { makeReady(i, true, 0.9, 0.2); },
       ReviewMatchState::confident},
      {"confident at 0.89", [](ReviewItem& i) { makeReady(i, true, 0.89, 0.2); },
       ReviewMatchState::pickMatch},
      {"confident with a small margin", [](ReviewItem& i) { makeReady(i, true, 0.95, 0.1); },
       ReviewMatchState::pickMatch},
      {"confident, small margin, staged album-artist fix",
       [](ReviewItem& i) {
         makeReady(i, true, 0.95, 0.1);
         i.consolidated = true;
         // Score and margin equal the case above, so the staged fix is what turns pickMatch into
         // checkFix.
         i.albumArtistFixStaged = true;
       },
       ReviewMatchState::checkFix},
      {"confident, small margin, nothing to write",
       [](ReviewItem& i) {
         makeReady(i, true, 0.95, 0.1);
         // With nothing to write, the small margin of 0.1 no longer asks the user to choose.
         // Proposal and diff are reset together so that they agree.
         i.proposed = i.current;
         i.diff = {};
       },
       ReviewMatchState::confident},
      {"unconfident", [](ReviewItem& i) { makeReady(i, false, 0.6); }, ReviewMatchState::pickMatch},
      {"unconfident with a hint",
       [](ReviewItem& i) {
         makeReady(i, false, 0.6);
         i.shazamHint = test::heardHint("Song", "Ann");
       },
       ReviewMatchState::shazamHint},
      {"unconfident with a hint, picked by the user",
       [](ReviewItem& i) {
         makeReady(i, false, 0.6);
         i.shazamHint = test::heardHint("Song", "Ann");
         // The user's own pick outranks the hint that decided the case above.
         i.pickedIndex = 0;
       },
       ReviewMatchState::yourPick},
      {"unconfident, preselected pick",
       [](ReviewItem& i) {
         makeReady(i, false, 0.6);
         i.pickedIndex = 0;
         // A pick made in advance is not the user's, so the row still asks for a choice.
         i.pickIsPreselected = true;
       },
       ReviewMatchState::pickMatch},
  };
  for (const auto& c : cases) {
    auto item = newItem(1);
    c.setUp(*item);
    EXPECT_EQ(ReviewRowFacts::reviewState(*item), c.expected) << c.name;
  }
}

TEST(ReviewRowFacts, ShortClipIsSetAsideOnlyWithoutConfidenceOrCorrectTags) {
  auto clip = newItem(1, "/music/ringtone.m4a");
  clip->status = Status::ready;
  clip->durationSeconds = 12;
  EXPECT_TRUE(ReviewRowFacts::nonMusicVerdict(*clip).isFlagged());
  EXPECT_EQ(ReviewRowFacts::reviewState(*clip), ReviewMatchState::possiblyNonMusic);

  // Confidence alone lifts the flag; the 12-second length is unchanged.
  clip->verdict.isConfident = true;
  EXPECT_NE(ReviewRowFacts::reviewState(*clip), ReviewMatchState::possiblyNonMusic);
}

TEST(ReviewRowFacts, AlreadyTaggedNeedsConfirmationAndACoverOrAFinishedSearch) {
  auto item = newItem(1);
  makeReady(*item, true);
  // Nothing is left to write, so the answers below turn on the cover search and the confirmation.
  item->proposed = item->current;
  item->diff = {};
  // No cover yet, and the search still runs.
  item->artworkFetchStarted = true;
  EXPECT_FALSE(ReviewRowFacts::isAlreadyFullyTagged(*item));
  // The search ended without a cover and without a cut-off.
  item->artworkSearchEnded = true;
  EXPECT_TRUE(ReviewRowFacts::isAlreadyFullyTagged(*item));
  // Cut off: a cover may still come.
  item->artworkSearchCutOff = true;
  EXPECT_FALSE(ReviewRowFacts::isAlreadyFullyTagged(*item));
  // Not confirmed: an unconfident row without pick.
  item->artworkSearchCutOff = false;
  // The cut-off is cleared first, so lost confidence is the one difference from the state that
  // passed.
  item->verdict.isConfident = false;
  EXPECT_FALSE(ReviewRowFacts::isAlreadyFullyTagged(*item));
}

TEST(ReviewRowFacts, PreselectedPickConfirmsByLengthAndAlbumOrByTheHint) {
  auto item = newItem(1);
  makeReady(*item, false, 0.7);
  item->current.title = "Song";
  item->current.album = "Blue";
  item->pickedIndex = 0;
  item->pickIsPreselected = true;
  // Refers into the item's own options, so later edits reach the row; replacing or growing options
  // would leave it dangling.
  Candidate& c = item->options[0].candidate;
  ReleaseGroupRef blue;
  blue.id = "g1";
  blue.title = "Blue";
  c.releaseGroups = {blue};
  c.recordingDuration = 200.0;
  EXPECT_FALSE(ReviewRowFacts::confirmsAlreadyTagged(*item)) << "no length known";

  // Against a recording of 200.0 s, 0.8 s apart is accepted and 1.5 s is not.
  item->durationSeconds = 200.8;
  EXPECT_TRUE(ReviewRowFacts::confirmsAlreadyTagged(*item));
  item->durationSeconds = 201.5;
  EXPECT_FALSE(ReviewRowFacts::confirmsAlreadyTagged(*item)) << "lengths 1.5 s apart";

  c.releaseGroups[0].isBootleg = true;
  // The lengths now match exactly, so the refusal comes from the release group alone.
  item->durationSeconds = 200.0;
  EXPECT_FALSE(ReviewRowFacts::confirmsAlreadyTagged(*item)) << "only a bootleg of the album";

  // The recognition hint's ISRC, compared without case, confirms.
  c.isrcs = {"usabc1234567"};
  // Title and artist are wrong on purpose, leaving the ISRC to confirm; the spaces around it must
  // be ignored too.
  item->shazamHint = test::heardHint("Other", "Nobody", " USABC1234567 ");
  EXPECT_TRUE(ReviewRowFacts::confirmsAlreadyTagged(*item));
  // Without a matching ISRC, the heard song must be the candidate's.
  item->shazamHint->isrc = "GBXYZ0000001";
  EXPECT_FALSE(ReviewRowFacts::confirmsAlreadyTagged(*item));
  // Song and Ann are the title and credit makeReady gave the candidate, so the heard song confirms
  // although the ISRCs differ.
  item->shazamHint->title = "Song";
  item->shazamHint->artist = "Ann";
  EXPECT_TRUE(ReviewRowFacts::confirmsAlreadyTagged(*item));

  // There is one option, so index 3 must be refused before it is used, even with a hint that still
  // matches.
  item->pickedIndex = 3;
  EXPECT_FALSE(ReviewRowFacts::confirmsAlreadyTagged(*item)) << "pick outside the options";
}

TEST(ReviewRowFacts, TextHelpers) {
  // Blank text is passed over, but the chosen text comes back with its spaces.
  EXPECT_EQ(ReviewRowFacts::firstNonEmpty({std::nullopt, " \t", std::string(" Kept ")}), " Kept ");
  EXPECT_EQ(ReviewRowFacts::firstNonEmpty({std::nullopt, std::string("  ")}), std::nullopt);

  auto item = newItem(1, "/music/01 Track.flac");
  // The name falls back from the proposed title to the current title to the file name without
  // folder and extension; unlike firstNonEmpty, songName trims its result.
  EXPECT_EQ(ReviewRowFacts::songName(*item), "01 Track");
  item->current.title = "  File Title ";
  EXPECT_EQ(ReviewRowFacts::songName(*item), "File Title");
  item->proposed.title = "\tNew Title";
  EXPECT_EQ(ReviewRowFacts::songName(*item), "New Title");
}

}  // namespace
}  // namespace orv
