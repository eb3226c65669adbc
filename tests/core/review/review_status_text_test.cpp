/*
 * Pins the exact sentences shown after identifying, applying and syncing songs, down to the two
 * spaces that join one sentence to the next. The done overloads either build the summary from a
 * count and rows or extend a finished line with an earlier message, pending work or a note on
 * hearing. The longer rule sets are tables of inputs and expected tails, each run through one
 * loop. The functions are called without any setup, so a case depends on its arguments alone.
 */
#include "review/review_status_text.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using State = ReviewMatchState;
namespace Status = ReviewStatusText;

// Only the fields that these tests vary are set; the others keep the defaults of ReviewDisplay.
ReviewDisplay row(State state, bool needsReview = false, bool alreadyTagged = false) {
  ReviewDisplay d{.state = state};
  d.needsReview = needsReview;
  d.isAlreadyTagged = alreadyTagged;
  return d;
}

TEST(ReviewStatusText, DoneSummary) {
  // The first three counts are printed even when zero, while the already tagged and couldn't be
  // identified parts appear only when there is something to count.
  EXPECT_EQ(Status::done(0, std::vector<ReviewDisplay>{}, "en_US"),
            "Done. 0 identified, 0 confident, 0 to review.");
  // The identified count is the first argument and is not worked out from the rows. The failed row
  // also needs review, yet only the pickMatch row is counted as to review.
  EXPECT_EQ(Status::done(3,
                         {row(State::confident), row(State::confident), row(State::pickMatch, true),
                          row(State::failed, true)},
                         "en_US"),
            "Done. 3 identified, 2 confident, 1 to review, 1 couldn't be identified.");
  // Already tagged beats confident; a failed row counts only as failed; a
  // short clip that needs review counts nowhere.
  EXPECT_EQ(Status::done(2,
                         {row(State::confident, false, true), row(State::failed, true, true),
                          row(State::possiblyNonMusic, true), row(State::yourPick, true)},
                         "en_US"),
            "Done. 2 identified, 0 confident, 1 already tagged, 1 to review, 1 couldn't be "
            "identified.");
  // The locale sets the digit grouping, so 1234 is printed as 1,234 for en_US.
  EXPECT_EQ(Status::done(1234, std::vector<ReviewDisplay>{}, "en_US"),
            "Done. 1,234 identified, 0 confident, 0 to review.");
}

TEST(ReviewStatusText, EarlierLineAndPendingWork) {
  // A missing and an empty earlier line are treated alike, so no stray spaces lead the result. A
  // real one goes in front of the done line.
  EXPECT_EQ(Status::done("Done.", std::nullopt), "Done.");
  EXPECT_EQ(Status::done("Done.", std::string()), "Done.");
  EXPECT_EQ(Status::done("Done.", std::string("Added 3 songs.")), "Added 3 songs.  Done.");

  using P = Status::PendingWork;
  struct Case {
    const char* name;
    P pending;
    const char* tail;
  };
  // Waiting work takes precedence over running work: with both waits and both runs set, only the
  // waiting sentence appears. The online flag then chooses between a retry shortly and finishing
  // once back online. Covers given up get a sentence of their own, which can be followed by the
  // one for albums still being checked.
  const Case cases[] = {
      {"nothing", P{}, ""},
      {"covers run", P{.coversRun = true}, "  Still checking covers."},
      {"albums run", P{.albumsRun = true}, "  Still checking albums."},
      {"both run", P{.coversRun = true, .albumsRun = true}, "  Still checking albums and covers."},
      {"both wait online, running ignored",
       P{.coversWait = true,
         .albumsWait = true,
         .coversRun = true,
         .albumsRun = true,
         .online = true},
       "  Some cover searches and album checks got no answer and will be tried again shortly."},
      {"covers wait online", P{.coversWait = true, .online = true},
       "  Some cover searches got no answer and will be tried again shortly."},
      {"albums wait online", P{.albumsWait = true, .albumsRun = true, .online = true},
       "  Some album checks got no answer and will be tried again shortly."},
      {"both wait offline", P{.coversWait = true, .albumsWait = true},
       "  Some covers and album checks will finish once you're back online."},
      {"covers wait offline", P{.coversWait = true, .coversRun = true},
       "  Some covers will finish once you're back online."},
      {"albums wait offline", P{.albumsWait = true},
       "  Some album checks will finish once you're back online."},
      {"covers given up", P{.online = true, .coversGivenUp = true},
       "  Covers could not be fetched: the cover services did not answer."},
      {"covers given up, albums still checked", P{.albumsRun = true, .coversGivenUp = true},
       "  Covers could not be fetched: the cover services did not answer."
       "  Still checking albums."},
  };
  for (const Case& c : cases) {
    // The tail holds only what is added, so an empty tail means that the line must come back
    // unchanged.
    EXPECT_EQ(Status::done("Done.", c.pending), std::string("Done.") + c.tail) << c.name;
  }
}

TEST(ReviewStatusText, WhatHearingAddsToTheDoneLine) {
  using H = Status::HearingNote;
  // The leading spaces belong to the note, because the result is compared with "Done." joined
  // directly to the tail.
  const std::string refused =
      "  AcoustID refused your key, so songs were identified by their tags and names.  Enter a "
      "new one with Orvellion > AcoustID Key\u2026";
  const std::string unavailable =
      "  Hearing was unavailable: AcoustID did not answer, so songs were identified by their "
      "tags and names.";
  struct Case {
    const char* name;
    H hearing;
    // A std::string rather than a plain pointer, since the last case joins two notes into one
    // tail.
    std::string tail;
  };
  // The answered count decides the wording. With 1 unanswered and 4 answered the number of songs
  // is named; with 3 unanswered and none answered the whole service is called unavailable. When
  // both counts are zero nothing was asked, so nothing is added unless the key was refused. A
  // refusal comes before the unavailable note.
  const Case cases[] = {
      {"every song heard", H{.answered = 5}, ""},
      {"none asked (no key)", H{}, ""},
      {"one not heard", H{.unanswered = 1, .answered = 4},
       "  1 song could not be heard: AcoustID did not answer."},
      {"many not heard", H{.unanswered = 1234, .answered = 1},
       "  1,234 songs could not be heard: AcoustID did not answer."},
      {"none heard", H{.unanswered = 3}, unavailable},
      {"a refused key", H{.keyRefused = true}, refused},
      {"a refused key, then a silent service", H{.unanswered = 2, .keyRefused = true},
       refused + unavailable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Status::done("Done.", c.hearing, "en_US"), "Done." + c.tail) << c.name;
  }
  EXPECT_EQ(Status::lookingUpAgain(1, "en_US"), "Looking 1 song up again with your AcoustID key.");
  EXPECT_EQ(Status::lookingUpAgain(12, "en_US"),
            "Looking 12 songs up again with your AcoustID key.");
}

TEST(ReviewStatusText, AppliedAndSynced) {
  EXPECT_EQ(Status::applied("Applied 4 songs.", 0), "Applied 4 songs.");
  // A count of zero or below adds no hint to sync. Above that the number is not printed and only
  // chooses between "change" and "changes".
  EXPECT_EQ(Status::applied("Applied 4 songs.", -1), "Applied 4 songs.");
  EXPECT_EQ(Status::applied("Applied 4 songs.", 1),
            "Applied 4 songs.  Click Sync to Music to see the change in Music.");
  EXPECT_EQ(Status::applied("Applied 4 songs.", 2),
            "Applied 4 songs.  Click Sync to Music to see the changes in Music.");
  EXPECT_EQ(Status::rowApplied("Skylines"),
            "Applied \u201CSkylines\u201D.  Click Sync to Music to see the change in Music.");
  // A title of multi-byte characters must pass through whole between the curly quotes.
  EXPECT_EQ(Status::rowApplied("丸の内サディスティック"),
            "Applied \u201C丸の内サディスティック\u201D.  Click Sync to Music to see the change in "
            "Music.");

  const std::string tail = " to Apple Music (play counts, ratings and playlists kept).";
  // With nothing synced the line still names 0 covers, but with no covers and 3 songs the covers
  // are left out.
  EXPECT_EQ(Status::synced(0, 0), "Synced 0 covers" + tail);
  EXPECT_EQ(Status::synced(1, 0), "Synced 1 cover" + tail);
  EXPECT_EQ(Status::synced(1, 1), "Synced 1 cover and 1 song's details" + tail);
  EXPECT_EQ(Status::synced(0, 3), "Synced 3 songs' details" + tail);
  // This call takes no locale, and 1234 is printed without a separator.
  EXPECT_EQ(Status::synced(1234, 2), "Synced 1234 covers and 2 songs' details" + tail);
}

TEST(ReviewStatusText, SkippedLinesAndIdentifiedSongs) {
  // The first argument decides whether there is a line at all; when it is false, even a given
  // reason is dropped.
  EXPECT_EQ(Status::skippedLine(false, std::string("No matches found")), std::nullopt);
  EXPECT_EQ(Status::skippedLine(true, std::nullopt), "No matches found");
  EXPECT_EQ(Status::skippedLine(true, std::string("Orvellion couldn't read this file.")),
            "Orvellion couldn't read this file.");
  // An empty reason is kept as it is. Only a missing one is replaced by the default text.
  EXPECT_EQ(Status::skippedLine(true, std::string()), "");

  // The last argument is a condition on its own: when it is false, the other three cannot make the
  // song count. When it is true, one of the three is enough and none is too few.
  EXPECT_FALSE(Status::countsAsIdentified(true, true, true, false));
  EXPECT_FALSE(Status::countsAsIdentified(false, false, false, true));
  EXPECT_TRUE(Status::countsAsIdentified(true, false, false, true));
  EXPECT_TRUE(Status::countsAsIdentified(false, true, false, true));
  EXPECT_TRUE(Status::countsAsIdentified(false, false, true, true));

  EXPECT_EQ(Status::inMusicCaveat,
            "In your Apple Music library - click Sync to Music to see this change in Music.  "
            "iCloud Music sync may later revert it.");
}

}  // namespace
}  // namespace orv
