/*
 * Pins the exact sentences a user reads around a bulk apply and after an undo that failed. The
 * texts are built from plain counts, names and flags, so the checks need no window, journal or
 * song files. The apply cases follow one order: the question asked first, then the status line
 * left afterwards, both with the group name or match noun made by a helper. The undo cases turn a
 * list of failures into a title, a message, a remembered line and an extra explanation.
 */
#include "controller/bulk_apply_texts.h"

#include <gtest/gtest.h>

#include "controller/apply_policy.h"
#include "controller/undo_failure_alert.h"

namespace orv {
namespace {

TEST(BulkApplyTexts, Questions) {
  // The arguments are the matches to apply and how many of those files are in the Music library.
  // With 0 the info ends at "undone."; any trailing paragraph would fail the full comparison
  // below.
  const BulkApplyTexts::Question one = BulkApplyTexts::allConfident(1, 0);
  EXPECT_EQ(one.message, "Apply 1 high-confidence match?");
  EXPECT_EQ(one.info,
            "Only strong, unambiguous matches will be applied.  Uncertain files are left for you "
            "to review one by one.  Every change can be undone.");
  EXPECT_EQ(one.button, "Apply 1");
  const BulkApplyTexts::Question many = BulkApplyTexts::allConfident(12, 1);
  EXPECT_EQ(many.message, "Apply 12 high-confidence matches?");
  EXPECT_TRUE(many.info.ends_with(
      "undone.\n\n1 file is in your Apple Music library, where iCloud Music sync may later "
      "revert the change."))
      << many.info;

  // A group with a key is named by its title in curly quotes. Without a key the title is not used,
  // which is why "ignored" must not appear in the question further down.
  const std::string name = BulkApplyTexts::groupName("key", "Blue Train");
  EXPECT_EQ(name, "\u201CBlue Train\u201D");
  const BulkApplyTexts::Question album = BulkApplyTexts::group(7, 2, name, false);
  EXPECT_EQ(album.message, "Apply 7 matched tracks in \u201CBlue Train\u201D?");
  EXPECT_EQ(album.info,
            "Every track in this album with a proposed match will be applied.  Every change can "
            "be undone.\n\n2 files are in your Apple Music library, where iCloud Music sync may "
            "later revert the change.");
  EXPECT_EQ(album.button, "Apply 7");
  // The last argument, true here, narrows the info to the tracks in To review; the message keeps
  // its form.
  const BulkApplyTexts::Question toReview =
      BulkApplyTexts::group(1, 0, BulkApplyTexts::groupName(std::nullopt, "ignored"), true);
  EXPECT_EQ(toReview.message, "Apply 1 matched track in the ungrouped files?");
  EXPECT_EQ(toReview.info,
            "Every track of this album in To review with a proposed match will be applied.  "
            "Every change can be undone.");
}

TEST(BulkApplyTexts, StatusLines) {
  // The phrase holds only the noun, singular or plural by the count given, and no number. One made
  // for 12 therefore still reads correctly in the line for 5 matches below.
  const std::string what = BulkApplyTexts::allConfidentWhat(12);
  EXPECT_EQ(BulkApplyTexts::statusLine(false, 12, 12, what, 0, 0),
            "Applied 12 of 12 high-confidence matches.");
  EXPECT_EQ(BulkApplyTexts::statusLine(true, 4, 12, what, 0, 0),
            "Stopped: applied 4 of 12 high-confidence matches.");
  EXPECT_EQ(BulkApplyTexts::statusLine(false, 3, 4, BulkApplyTexts::allConfidentWhat(4), 1, 0),
            "Applied 3 of 4 high-confidence matches.  1 song was not changed: its row says why.");
  EXPECT_EQ(BulkApplyTexts::statusLine(false, 0, 1,
                                       BulkApplyTexts::groupWhat(1, "the ungrouped files"), 2, 0),
            "Applied 0 of 1 match in the ungrouped files.  2 songs were not changed: each row "
            "says why.");
  // The Music hint comes after the failure sentence.
  const std::string withMusic = BulkApplyTexts::statusLine(false, 3, 5, what, 2, 1);
  EXPECT_TRUE(
      withMusic.starts_with("Applied 3 of 5 high-confidence matches.  2 songs were not "
                            "changed: each row says why."))
      << withMusic;
  // Only the last argument differs between the two lines, so the extra length must come from the
  // Music hint.
  EXPECT_GT(withMusic.size(), BulkApplyTexts::statusLine(false, 3, 5, what, 2, 0).size());
}

TEST(UndoFailureAlert, OneAndMany) {
  const UndoFailureAlert named = UndoFailureAlert::make({{"Song", "It changed."}}, 0);
  EXPECT_EQ(named.title, "Couldn\u2019t undo \u201CSong\u201D");
  EXPECT_EQ(named.message, "It changed.");
  EXPECT_EQ(named.remembered, "Couldn\u2019t undo \u201CSong\u201D: It changed.");
  EXPECT_TRUE(named.extra.ends_with(" and stop offering this change.")) << named.extra;

  // Without a name the title falls back to the application's name, and the remembered line is the
  // message alone, with no lead.
  const UndoFailureAlert unnamed = UndoFailureAlert::make({{std::nullopt, "Gone."}}, 1);
  EXPECT_EQ(unnamed.title, "Orvellion");
  EXPECT_EQ(unnamed.remembered, "Gone.");

  std::vector<UndoFailureAlert::Failure> seven;
  for (int i = 1; i <= 7; ++i) seven.push_back({"S" + std::to_string(i), "M" + std::to_string(i)});
  // Two different 2s meet here: "And 2 more." is 7 failures less the 5 listed, while "the 2
  // earlier changes" comes from the second argument.
  const UndoFailureAlert many = UndoFailureAlert::make(seven, 2);
  EXPECT_EQ(many.title, "Couldn\u2019t undo 7 songs");
  EXPECT_EQ(many.message,
            "\u201CS1\u201D: M1\n\n\u201CS2\u201D: M2\n\n\u201CS3\u201D: M3\n\n\u201CS4\u201D: "
            "M4\n\n\u201CS5\u201D: M5\n\nAnd 2 more.");
  EXPECT_TRUE(many.extra.starts_with("Undo keeps offering this change until these 7 songs"));
  EXPECT_TRUE(many.extra.ends_with("the 2 earlier changes.")) << many.extra;
}

// Among several songs each message names its song: one that already names
// it stays as it is, one without it is led by the name. Leave As Is is
// explained whatever the failures.
TEST(UndoFailureAlert, EachOfSeveralSongsIsNamed) {
  const UndoFailureAlert alert = UndoFailureAlert::make(
      {{"A", "This file changed since Orvellion edited it."},
       {"B", "The disk or folder that holds \u201CB\u201D is not connected."},
       {std::nullopt, "No undo entry."}},
      0);
  EXPECT_EQ(alert.message,
            "\u201CA\u201D: This file changed since Orvellion edited it.\n\nThe disk or folder "
            "that holds \u201CB\u201D is not connected.\n\nNo undo entry.");
  // All three failures count, the nameless one included.
  EXPECT_EQ(alert.extra, ApplyPolicy::setAsideInfo(3, 0));
  // One song is named by the title.
  EXPECT_EQ(UndoFailureAlert::make({{"A", "Changed."}}, 0).message, "Changed.");
}

}  // namespace
}  // namespace orv
