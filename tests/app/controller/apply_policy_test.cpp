/*
 * Checks the texts and the artist spelling rule that ApplyPolicy supplies for applying and undoing
 * changes. The wording tests compare whole sentences, so plural forms, double spaces and
 * typographic characters all count. The last two tests build on each other in meaning: the first
 * fixes what one edit between two strings is, and the second uses such near misses to decide
 * whether a file's artist is a misspelling of the matched one. The tests share no state and can
 * run in any order.
 */
#include "controller/apply_policy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orv {
namespace {

using ApplyPolicy::oneEditApart;

TEST(ApplyPolicyWording, UndoHelp) {
  struct Case {
    std::int64_t songs;
    std::optional<std::string> applied;
    std::int64_t earlier;
    std::string expected;
  };
  // Only a count of 1 is singular, so 0 gives "0 songs". The time joins the count inside the
  // brackets when present, and the second sentence appears only when earlier changes remain.
  const Case cases[] = {
      {1, std::nullopt, 0, "Undo the last applied change (1 song)"},
      {0, std::nullopt, 0, "Undo the last applied change (0 songs)"},
      {3, "12 May 2024 at 10:15", 2,
       "Undo the last applied change (3 songs, applied 12 May 2024 at 10:15).  2 earlier changes "
       "can be undone after it"},
      {2, std::nullopt, 1,
       "Undo the last applied change (2 songs).  1 earlier change can be undone after it"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyPolicy::undoHelp(c.songs, c.applied, c.earlier), c.expected);
  }
}

TEST(ApplyPolicyWording, UndoAndSetAsideLines) {
  // With one song in the change the line is the same whether 1 or 0 went back. Larger changes name
  // the total when all went back, as with 4 of 4, and both numbers otherwise, as with 2 of 4.
  EXPECT_EQ(ApplyPolicy::undoLine(1, 1), "Undid the last applied change.");
  EXPECT_EQ(ApplyPolicy::undoLine(0, 1), "Undid the last applied change.");
  EXPECT_EQ(ApplyPolicy::undoLine(4, 4), "Undid the last applied change (4 songs).");
  EXPECT_EQ(ApplyPolicy::undoLine(2, 4), "Undid 2 of 4 songs in the last applied change.");
  EXPECT_EQ(ApplyPolicy::stoppedUndoLine(1, 10),
            "Stopped: undid 1 of 10 songs in the last applied change.  Undo again puts back the "
            "rest.");
  EXPECT_EQ(ApplyPolicy::setAsideLine(1), "Left 1 song as it is now; Undo no longer offers it.");
  EXPECT_EQ(ApplyPolicy::setAsideLine(3),
            "Left 3 songs as they are now; Undo no longer offers them.");
  // The flag picks the verb: false gives "Applying", true gives "Undoing".
  EXPECT_EQ(ApplyPolicy::progressTitle(false, 1), "Applying 1 songs\u2026");
  EXPECT_EQ(ApplyPolicy::progressTitle(true, 12), "Undoing 12 songs\u2026");
}

// The first number sets the song wording and the second, the count of earlier changes, sets the
// ending: 0 says the offer stops, 1 moves on to "the earlier change", and 3 to "the 3 earlier
// changes".
TEST(ApplyPolicyWording, SetAsideInfo) {
  EXPECT_EQ(ApplyPolicy::setAsideInfo(1, 0),
            "Undo keeps offering this change until the song can go back.  Choose Leave As Is to "
            "keep the song as it is now and stop offering this change.");
  EXPECT_EQ(ApplyPolicy::setAsideInfo(2, 1),
            "Undo keeps offering this change until these 2 songs can go back.  Choose Leave As "
            "Is to keep them as they are now; Undo then moves on to the earlier change.");
  EXPECT_EQ(ApplyPolicy::setAsideInfo(2, 3),
            "Undo keeps offering this change until these 2 songs can go back.  Choose Leave As "
            "Is to keep them as they are now; Undo then moves on to the 3 earlier changes.");
}

// After an undo that put songs back without recording them.
TEST(ApplyPolicyWording, UnrecordedSongs) {
  EXPECT_EQ(ApplyPolicy::putBackRestartLine(1, 1),
            "Put back - restart Orvellion to update the undo history for this file.");
  // The total of 7 does not show in the text; it only turns "this file" into "these files", with
  // the 2 in front.
  EXPECT_EQ(ApplyPolicy::putBackRestartLine(2, 7),
            "Put back - restart Orvellion to update the undo history for 2 of these files.");
}

TEST(ApplyPolicyWording, EarlierUndoConfirm) {
  const ApplyPolicy::Confirmation one = ApplyPolicy::earlierUndoConfirm(1, "3 May 2024 at 09:00");
  EXPECT_EQ(one.title, "Undo the change applied 3 May 2024 at 09:00?");
  EXPECT_EQ(one.info,
            "1 song goes back to how it was before that change.  It was applied before Orvellion "
            "last opened, so the song may not be in the list.");
  EXPECT_EQ(one.button, "Undo");
  // Without a time the title falls back to "the last applied change", and four songs switch both
  // sentences of the info to the plural.
  const ApplyPolicy::Confirmation many = ApplyPolicy::earlierUndoConfirm(4, std::nullopt);
  EXPECT_EQ(many.title, "Undo the last applied change?");
  EXPECT_EQ(many.info,
            "4 songs go back to how they were before that change.  It was applied before "
            "Orvellion last opened, so these songs may not be in the list.");
  EXPECT_EQ(many.button, "Undo");
}

TEST(ApplyPolicyOneEdit, Cases) {
  struct Case {
    const char* a;
    const char* b;
    bool expected;
  };
  const Case cases[] = {
      {"", "", true},
      {"", "a", true},
      {"abcde", "abcde", true},
      {"abcde", "abxde", true},   // substitution
      {"abcde", "abdce", true},   // neighbours swapped
      {"abcde", "xabcde", true},  // inserted first
      {"abcde", "abXcde", true},  // inserted in the middle
      {"abcde", "abcdeX", true},  // inserted last
      {"abcde", "bcde", true},    // deleted first
      {"abcde", "adcbe", false},  // swap of characters that are not neighbours
      {"abcde", "xbcdy", false},  // two substitutions
      {"abcde", "abc", false},    // lengths two apart
      {"ab", "ba", true},
      {"abcd", "badc", false},  // two swaps
      // One user-perceived character, decomposed on one side.
      {"beyonce\u0301", "beyonc\u00e9", true},
      {"beyonc\u00e9s", "beyonce\u0301", true},
      {"\u00e9", "x\u00e9y", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(oneEditApart(c.a, c.b), c.expected) << c.a << " / " << c.b;
    // Each pair is tried in both orders, because an insertion seen from one side is a deletion
    // from the other and the answer must not depend on which string comes first.
    EXPECT_EQ(oneEditApart(c.b, c.a), c.expected) << c.b << " / " << c.a;
  }
}

TEST(ApplyPolicyMisspelledArtist, Cases) {
  // The entry fields belong to the match, the file fields to the song's own tags, and the heard
  // fields to what was recognised. `what` labels a failing row.
  struct Case {
    const char* what;
    std::optional<std::string> entryTitle, entryArtist, fileTitle, fileArtist, heardTitle,
        heardArtist;
    bool expected;
  };
  // Sharing one title lets most rows vary the artists alone; two rows swap in a different title to
  // show that the heard title and the match title must both agree with the file.
  const std::string t = "Northern Lights";
  // A file artist passes when it is close to a credited name that was also heard. "Halvard Oyne"
  // is one neighbour swap from the second name in "Ann Berg & Halvard Oyen", and the heard credit
  // confirms it although its names come in reverse order. "Abcd" is one edit from "Abcde" but
  // still fails for being too short, and an absent file or heard artist gives false.
  const Case cases[] = {
      {"one dropped letter", t, "Halvard Oyen", t, "Halvard Oyn", t, "Halvard Øyen", true},
      {"equal keys", t, "Halvard Oyen", t, "Halvard Øyen", t, "Halvard Oyen", true},
      {"file artist too short", t, "Abcde", t, "Abcd", t, "Abcde", false},
      {"file artist absent", t, "Halvard Oyen", t, std::nullopt, t, "Halvard Oyen", false},
      {"credit not heard", t, "Halvard Oyen", t, "Halvard Oyn", t, "Someone Else", false},
      {"nothing heard", t, "Halvard Oyen", t, "Halvard Oyn", t, std::nullopt, false},
      {"heard title differs", t, "Halvard Oyen", t, "Halvard Oyn", "Different Song", "Halvard Oyen",
       false},
      {"match title differs", "Different Song", "Halvard Oyen", t, "Halvard Oyn", t, "Halvard Oyen",
       false},
      {"two edits", t, "Halvard Oyen", t, "Halvrd Oy", t, "Halvard Oyen", false},
      {"second credited name", t, "Ann Berg & Halvard Oyen", t, "Halvard Oyne", t,
       "Halvard Oyen / Ann Berg", true},
      {"ampersand and slash read alike", t, "Ann Berg / Halvard Oyen", t, "Halvad Oyen", t,
       "Ann Berg & Halvard Oyen", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyPolicy::misspelledFileArtist(c.entryTitle, c.entryArtist, c.fileTitle,
                                                c.fileArtist, c.heardTitle, c.heardArtist),
              c.expected)
        << c.what;
  }
}

}  // namespace
}  // namespace orv
