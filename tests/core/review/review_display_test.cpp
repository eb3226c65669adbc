/*
 * Checks the texts, badges, tooltips and flags that a review row derives from its fields. Small
 * builders make rows from an identified song and a match state; the tests then set fields directly
 * and read the answers again, so a derived text has to follow the fields as they stand at the
 * call. Several flags are often set at once, because much of what is fixed here is which of them
 * wins. The last tests cover the helpers for monograms and widths, the swapping of artwork and the
 * equality of rows.
 */
#include "review/review_display.h"

#include <gtest/gtest.h>

#include <functional>

#include "review_test_rows.h"

namespace orv {
namespace {

using State = ReviewMatchState;
using test::displayOf;
using test::identified;
using test::option;
using test::tags;

// A song found on its album: new title and album, confident.
ReviewDisplay albumSong() {
  // The file and the proposal name the same artist, so the changes are title, album and year.
  // Tests below rely on these three changes, on the known artist and on the single option.
  return displayOf(1,
                   identified("/music/Nova Lark/03 track.mp3", tags("track 03", "Nova Lark", {}),
                              tags("Skylines", "Nova Lark", "Skylines", 2019), true,
                              {option("Skylines", "Nova Lark")}),
                   State::confident);
}

// A song whose file names no artist and that no database found.
ReviewDisplay unknownSong() {
  // With no tags and no options, the title has to come from the file name, and the row counts as
  // having no match.
  return displayOf(
      2, identified("/music/incoming/untitled 7.mp3", tags({}, {}, {}), tags({}, {}, {}), false),
      State::pickMatch);
}

// Without a reason the row has failed but has no status line to show.
ReviewDisplay failedSong(std::optional<std::string> reason) {
  ReviewDisplay row = unknownSong();
  row.state = State::failed;
  row.statusLine = std::move(reason);
  return row;
}

TEST(ReviewDisplay, BuiltFromAnIdentifiedSong) {
  const ReviewDisplay row = albumSong();
  EXPECT_EQ(row.title, "Skylines");
  EXPECT_EQ(row.artist, "Nova Lark");
  EXPECT_EQ(row.monogram, "NL");
  ASSERT_EQ(row.changes.size(), 3u);
  EXPECT_EQ(ReviewFieldChange::labelSummary(row.changes), "Changes: Title, Album, Year");
  EXPECT_EQ(row.subtitleText(), "Nova Lark  \u00B7  Skylines  \u00B7  2019");
  EXPECT_EQ(row.badgeLabel(), "Confident");
  EXPECT_EQ(row.actionTitle(), "Apply");
  EXPECT_EQ(row.applyTooltip(), "Apply the proposed tags to this file - undoable");
  // A new record starts with the three changeable fields as documented.
  EXPECT_TRUE(row.consolidateWouldChange);
  EXPECT_EQ(row.coverNote, std::nullopt);
  EXPECT_EQ(row.writeError, std::nullopt);

  const ReviewDisplay untitled = unknownSong();
  // The title is the file name without its folder and extension. The placeholder artist gives no
  // initials, so the monogram is made from the title: untitled 7 gives U7.
  EXPECT_EQ(untitled.title, "untitled 7");
  EXPECT_EQ(untitled.artist, "(unknown)");
  EXPECT_EQ(untitled.monogram, "U7");
}

// A failed row without an artist shows its reason in the subtitle's place, with no line limit. One
// with a known artist keeps its subtitle and has the reason in the match column, limited to one
// line.
TEST(ReviewDisplay, ReasonOfSetAsideRows) {
  // The two spaces between the sentences must survive: the text is compared as a whole and is not
  // tidied for display.
  const std::string reason = "Orvellion couldn't read this file's tags.  Nothing was changed.";
  ReviewDisplay unknown = failedSong(reason);
  EXPECT_TRUE(unknown.isSetAside());
  EXPECT_TRUE(unknown.reasonUnderTitle());
  EXPECT_TRUE(unknown.reasonShownInRow());
  EXPECT_EQ(unknown.subtitleText(), reason);
  EXPECT_EQ(unknown.subtitleAfterArtist(), "");
  // The match column stays empty here, as the reason already stands under the title and would
  // otherwise appear twice.
  EXPECT_EQ(unknown.matchColumnText(), "");
  EXPECT_EQ(unknown.reasonLineLimit(), std::nullopt);
  EXPECT_EQ(unknown.actionTitle(), "Dismiss");

  ReviewDisplay known = albumSong();
  known.state = State::failed;
  known.statusLine = reason;
  EXPECT_FALSE(known.reasonUnderTitle());
  EXPECT_FALSE(known.reasonShownInRow());
  EXPECT_EQ(known.subtitleText(), "Nova Lark  \u00B7  Skylines  \u00B7  2019");
  EXPECT_EQ(known.matchColumnText(), reason);
  EXPECT_EQ(known.reasonLineLimit(), 1);
  // While the row still had its three changes, the reason did not count as shown in the row.
  // Clearing them is enough to turn that answer around.
  known.changes.clear();
  EXPECT_TRUE(known.reasonShownInRow());

  // With no reason to show, the subtitle falls back to the placeholder artist.
  EXPECT_EQ(failedSong(std::nullopt).subtitleText(), "(unknown)");
  EXPECT_FALSE(failedSong(std::nullopt).reasonShownInRow());

  // Unlike a failed row, a possible non-song shows its reason in place of the subtitle even though
  // its artist is known.
  ReviewDisplay clip = albumSong();
  clip.state = State::possiblyNonMusic;
  clip.statusLine = "Looks like a short clip, not a song.";
  EXPECT_EQ(clip.subtitleText(), "Looks like a short clip, not a song.");
  EXPECT_TRUE(clip.reasonShownInRow());
}

TEST(ReviewDisplay, SubtitlesAndMatchColumn) {
  ReviewDisplay row = unknownSong();
  row.album = "Skylines";
  row.year = "2019";
  // A row waiting for a pick says so where the artist would stand, instead of showing the
  // placeholder. A preview artist then takes that place without the row's own artist being set.
  EXPECT_EQ(row.subtitleText(), "Needs a match  \u00B7  Skylines  \u00B7  2019");
  row.previewArtist = "Nova Lark";
  EXPECT_EQ(row.effectiveArtist(), "Nova Lark");
  EXPECT_EQ(row.subtitleText(), "Nova Lark  \u00B7  Skylines  \u00B7  2019");

  // An empty album is skipped like an absent one, so no separator is doubled. The text starts with
  // a separator because it is meant to follow the artist directly.
  row.album = "";
  row.year = "1999";
  EXPECT_EQ(row.subtitleAfterArtist(), "  \u00B7  1999");
  row.album = std::nullopt;
  row.year = std::nullopt;
  EXPECT_EQ(row.subtitleAfterArtist(), "");

  // From here each step adds a field and clears none, which gives the order of precedence: typed
  // values win over the missing matches, and a status line wins over both.
  EXPECT_EQ(row.matchColumnText(), "No matches found");
  row.isUserEdit = true;
  EXPECT_EQ(row.matchColumnText(), "Your typed values");
  row.statusLine = "Undone";
  EXPECT_EQ(row.matchColumnText(), "Undone");
}

TEST(ReviewDisplay, RightToLeftAndCjkRows) {
  const ReviewDisplay arabic =
      displayOf(3,
                identified("/music/fairuz.mp3", tags("track 1", {}, {}),
                           tags("زهرة المدائن", "فيروز", "القدس", 1967), true),
                State::confident);
  // An artist of one word gives one letter. The subtitle joins artist, album and year in the same
  // order as for Latin text and adds nothing for the writing direction.
  EXPECT_EQ(arabic.monogram, "ف");
  EXPECT_EQ(arabic.subtitleText(), "فيروز  \u00B7  القدس  \u00B7  1967");

  const ReviewDisplay japanese =
      displayOf(4,
                identified("/music/01.flac", tags({}, {}, {}),
                           tags("丸の内サディスティック", "椎名林檎", "無罪モラトリアム", 1999),
                           false, {option("丸の内サディスティック", "椎名林檎")}),
                State::pickMatch);
  // A name written without spaces counts as one word, so its first character alone is the
  // monogram.
  EXPECT_EQ(japanese.monogram, "椎");
  EXPECT_EQ(japanese.badgeLabel(), "Pick match");
  EXPECT_EQ(japanese.candidates.front().label, "丸の内サディスティック - 椎名林檎");
}

TEST(ReviewDisplay, BadgesAndPillHelp) {
  ReviewDisplay noMatch = unknownSong();
  EXPECT_TRUE(noMatch.showsNoMatch());
  EXPECT_EQ(noMatch.badgeLabel(), "No match");
  const std::string noDatabase =
      "No music database found this song: use Edit Tags to type its details yourself.";
  EXPECT_EQ(noMatch.pillTooltip(), noDatabase);
  EXPECT_EQ(noMatch.pillHelp(), noDatabase);
  // Typed values end the no-match state although there are still no options. The pill then has no
  // tooltip of its own, and its help falls back to the badge label.
  noMatch.isUserEdit = true;
  EXPECT_EQ(noMatch.badgeLabel(), "Pick match");
  EXPECT_EQ(noMatch.pillTooltip(), std::nullopt);
  EXPECT_EQ(noMatch.pillHelp(), "Pick match");

  ReviewDisplay applied = albumSong();
  applied.isApplied = true;
  // Applying does not hide an unsure match: the badge still follows the state, while the action
  // reads Applied in both states.
  applied.state = State::neutral;
  EXPECT_EQ(applied.badgeLabel(), "Not confirmed");
  EXPECT_EQ(applied.actionTitle(), "Applied");
  applied.state = State::confident;
  EXPECT_EQ(applied.badgeLabel(), "Confident");
  EXPECT_EQ(applied.actionTitle(), "Applied");
  EXPECT_FALSE(applied.canEditTags());

  ReviewDisplay skipped = albumSong();
  skipped.isSkipped = true;
  EXPECT_EQ(skipped.badgeLabel(), "Skipped");
  EXPECT_EQ(skipped.actionTitle(), "Unskip");
  // The row is still skipped as well, so this shows that Dismissed takes precedence on the badge.
  skipped.isDismissed = true;
  EXPECT_EQ(skipped.badgeLabel(), "Dismissed");

  ReviewDisplay pending = albumSong();
  pending.state = State::neutral;
  // A neutral row gets no help from its badge label. It has none until a confidence tooltip is
  // set.
  EXPECT_EQ(pending.pillHelp(), std::nullopt);
  pending.confidenceTooltip = "Score 72%";
  EXPECT_EQ(pending.pillHelp(), "Score 72%");
  EXPECT_EQ(pending.pillTooltip(), "Score 72%");

  ReviewDisplay tagged = albumSong();
  tagged.isAlreadyTagged = true;
  // The score is set so that the test can tell that the already-tagged text wins over it.
  tagged.confidenceTooltip = "Score 98%";
  EXPECT_EQ(tagged.pillHelp(),
            "This file is already correctly tagged with a cover - nothing to change");
  tagged.alreadyTaggedNoCover = true;
  EXPECT_EQ(tagged.pillHelp(),
            "This file's tags are already correct and no cover was found online for its album - "
            "nothing to change");
  tagged.coversNotLookedFor = true;
  EXPECT_EQ(tagged.pillHelp(),
            "This file's tags are already correct and covers could not be looked for - nothing "
            "to change");
  // The flag for covers not looked for is still set here. It changes the text only together with
  // the no-cover flag, so the plain text returns.
  tagged.alreadyTaggedNoCover = false;
  EXPECT_EQ(tagged.pillHelp(),
            "This file is already correctly tagged with a cover - nothing to change");
}

TEST(ReviewDisplay, ApplyTooltips) {
  // The last two arguments mark an artwork gain and the removal of a repeated cover. They decide
  // whether a tooltip mentions the cover, and whether it speaks of a removal alone.
  const ReviewFieldChange gain("Cover art", "- none -", "adds 600×600 front cover", true, false);
  const ReviewFieldChange duplicate("Cover art", "2 pictures", "1 picture", false, true);
  struct Case {
    const char* name;
    std::function<void(ReviewDisplay&)> setUp;
    const char* tooltip;
  };
  // The cases fix the precedence as well as the texts. Waiting for the connection wins over
  // loading, though both flags are set, and a repeated cover as the sole change wins over a chosen
  // cover. Reasons why nothing can be applied depend on the changes and options left.
  const Case cases[] = {
      {"pick waits",
       [](ReviewDisplay& r) { r.artworkFetchInFlight = r.pickWaitsForConnection = true; },
       "Waiting for the internet to finish this pick - Apply turns on by itself once you're back "
       "online"},
      {"loading", [](ReviewDisplay& r) { r.artworkFetchInFlight = true; },
       "Loading cover art\u2026"},
      {"already tagged", [](ReviewDisplay& r) { r.canApply = false, r.isAlreadyTagged = true; },
       "Already tagged correctly - nothing to apply"},
      {"only the cover missing", [](ReviewDisplay& r) { r.canApply = false, r.changes.clear(); },
       "Nothing to apply - the tags are already right and only the cover art is missing"},
      {"picked, only the cover missing",
       [](ReviewDisplay& r) {
         r.canApply = false, r.changes.clear(), r.state = State::yourPick, r.isUserPick = true;
       },
       "Nothing to apply - the tags are already right and only the cover art is missing"},
      {"preselected, only the cover missing",
       [](ReviewDisplay& r) {
         // The state is the same as in the pick-first case below, but here a match is preselected
         // and no change is left, so the text speaks of the cover instead of asking for a pick.
         r.canApply = false, r.changes.clear(), r.state = State::pickMatch,
         r.isPreselectedPick = true;
       },
       "Nothing to apply - the tags are already right and only the cover art is missing"},
      {"no match",
       [](ReviewDisplay& r) {
         r.canApply = false, r.state = State::pickMatch, r.candidates.clear();
       },
       "No match to apply"},
      {"pick first", [](ReviewDisplay& r) { r.canApply = false, r.state = State::pickMatch; },
       "Pick a match first"},
      {"typed with a chosen cover", [](ReviewDisplay& r) { r.isUserEdit = r.isChosenCover = true; },
       "Apply the values you typed and the cover you chose to this file - undoable"},
      {"picked with a chosen cover",
       [](ReviewDisplay& r) { r.isUserPick = r.isChosenCover = true; },
       "Apply the match you picked with the cover you chose to this file - undoable"},
      {"only a repeated cover, even with a chosen cover",
       [&](ReviewDisplay& r) { r.changes = {duplicate}, r.isChosenCover = true; },
       "Remove the repeated copy of this file's cover art - undoable"},
      {"chosen cover", [](ReviewDisplay& r) { r.isChosenCover = true; },
       "Apply the cover you chose to this file - undoable"},
      {"picked, not a confident automatic match",
       [](ReviewDisplay& r) { r.isUserPick = true, r.autoMatchConfident = false; },
       "You've confirmed this match, so it applies even though it wasn't a confident automatic "
       "match - still fully undoable"},
      {"proposed with a cover gain", [&](ReviewDisplay& r) { r.changes.push_back(gain); },
       "Apply the proposed tags (and cover art) to this file - undoable"},
      {"picked, confident automatic match, cover gain",
       [&](ReviewDisplay& r) { r.isUserPick = true, r.changes.push_back(gain); },
       "Apply the match you picked (and its cover art) to this file - undoable"},
      {"typed", [](ReviewDisplay& r) { r.isUserEdit = true; },
       "Apply the values you typed to this file - undoable"},
      {"typed and picked", [](ReviewDisplay& r) { r.isUserEdit = r.isUserPick = true; },
       "Apply the match you picked with the values you typed to this file - undoable"},
      {"typed with a repeated cover removed",
       [&](ReviewDisplay& r) { r.isUserEdit = true, r.changes = {duplicate}; },
       "Apply the values you typed (and cover art) to this file - undoable"},
  };
  for (const Case& c : cases) {
    // A fresh row for each case keeps the flags set by one from leaking into the next.
    ReviewDisplay row = albumSong();
    c.setUp(row);
    EXPECT_EQ(row.applyTooltip(), c.tooltip) << c.name;
  }
}

TEST(ReviewDisplay, EditingTagsAndLinks) {
  struct Case {
    State state;
    bool failedTagsRead;
    bool canEdit;
  };
  // A failed row can be edited only if its failedTagsRead flag is set. The flag does not help a
  // neutral row, which stays closed to editing.
  const Case cases[] = {
      {State::confident, false, true},  {State::pickMatch, false, true},
      {State::checkFix, false, true},   {State::yourPick, false, true},
      {State::shazamHint, false, true}, {State::possiblyNonMusic, false, true},
      {State::neutral, true, false},    {State::failed, false, false},
      {State::failed, true, true},
  };
  for (const Case& c : cases) {
    ReviewDisplay row = albumSong();
    row.state = c.state;
    row.failedTagsRead = c.failedTagsRead;
    EXPECT_EQ(row.canEditTags(), c.canEdit) << c.state.rawValue();
    // Skipping closes editing in each of these states, including those that allowed it a moment
    // ago.
    row.isSkipped = true;
    EXPECT_FALSE(row.canEditTags());
  }

  ReviewDisplay hint = albumSong();
  // The link alone is not enough: it is shown once the row has a source badge too.
  hint.hasAppleMusicLink = true;
  EXPECT_FALSE(hint.showsAppleMusicLink());
  hint.sourceBadge = "AcoustID: Skylines - Nova Lark";
  EXPECT_TRUE(hint.showsAppleMusicLink());
  EXPECT_TRUE(hint.isResolved());
  // The link and the badge are still there, so it is the state that makes the row unresolved.
  hint.state = State::neutral;
  EXPECT_FALSE(hint.isResolved());
}

TEST(ReviewDisplay, Monograms) {
  struct Case {
    const char* artist;
    const char* title;
    const char* monogram;
  };
  // Initials come from the first two words of the artist, or of the title if the artist is empty
  // or the placeholder. An artist of punctuation alone gives a question mark and does not fall
  // back to the title. A slash separates words, an accent stays with its letter, and capitals can
  // be longer than the letter: ß becomes SS, so ßeta ray gives SSR.
  const Case cases[] = {
      {"(unknown)", "hello world", "HW"},
      {"!!!", "Any Title", "?"},
      {"x", "", "X"},
      {"", "the  beatles' song", "TB"},
      {"Nova Lark feat. Kit Ember", "", "NL"},
      {"AC/DC", "", "AD"},
      {"2Pac", "", "2"},
      {"e\u0301mile zola", "", "E\u0301Z"},
      {"ßeta ray", "", "SSR"},
      {"椎名林檎", "", "椎"},
      {"фёдор шаляпин", "", "ФШ"},
      {"(unknown)", "...", "?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReviewDisplay::monogramFor(c.artist, c.title), c.monogram) << c.artist;
  }
}

TEST(ReviewDisplay, ArtistFirstWidths) {
  using Widths = std::pair<double, double>;
  EXPECT_EQ(ReviewDisplay::artistFloor, 0.4);
  // The arguments are the artist's wish, the rest's wish and the total. The artist is sure of 0.4
  // of the total, here 80 of 200, and the rest gets the remaining 120. A shorter artist takes just
  // what it needs, as 50 does in the next case.
  EXPECT_EQ(ReviewDisplay::artistFirstWidths(100, 150, 200), Widths(80, 120));
  EXPECT_EQ(ReviewDisplay::artistFirstWidths(50, 300, 200), Widths(50, 150));
  EXPECT_EQ(ReviewDisplay::artistFirstWidths(100, 50, 200), Widths(100, 50));
  // The floor would be 64, but the rest needs only 30, so the artist gets the other 130. The floor
  // is a minimum for a long artist, not a cap.
  EXPECT_EQ(ReviewDisplay::artistFirstWidths(150, 30, 160), Widths(130, 30));
  EXPECT_EQ(ReviewDisplay::artistFirstWidths(10, 10, 0), Widths(0, 0));
  EXPECT_EQ(ReviewDisplay::artistFirstWidths(0, 300, 200), Widths(0, 200));
  EXPECT_EQ(ReviewDisplay::artistFirstWidths(300, 0, 200), Widths(200, 0));
}

TEST(ReviewDisplay, WithOtherArtwork) {
  const Bytes found = Bytes::fromString("found cover");
  const Bytes own = Bytes::fromString("own cover");
  ReviewDisplay row = albumSong();
  row.artworkPNG = found;
  row.artworkKey = "aa11";
  row.currentArtworkPNG = own;
  row.currentArtworkKey = "bb22";
  // This and the next field are set away from their usual values, so that a copy which reset them
  // would be noticed.
  row.writeError = "The disk is full.";
  row.consolidateWouldChange = false;

  // Pictures are compared by their bytes: an equal one leaves the row as it was, key included. An
  // absent second argument keeps the file's own cover.
  const ReviewDisplay same = row.withArtwork(Bytes::fromString("found cover"), std::nullopt, false);
  EXPECT_EQ(same, row);

  const Bytes chosen = Bytes::fromString("chosen cover");
  const ReviewDisplay other = row.withArtwork(chosen, std::nullopt, true);
  EXPECT_EQ(other.artworkPNG, chosen);
  // The old key belonged to the old picture, so it is dropped with it. Kept, it would name the
  // wrong image.
  EXPECT_EQ(other.artworkKey, std::nullopt);
  EXPECT_EQ(other.currentArtworkPNG, own);
  EXPECT_EQ(other.currentArtworkKey, "bb22");
  EXPECT_TRUE(other.replacesCover);
  EXPECT_TRUE(other.showsReplacedCover());
  EXPECT_EQ(other.writeError, "The disk is full.");
  EXPECT_FALSE(other.consolidateWouldChange);
  EXPECT_EQ(other.changes, row.changes);

  // An absent first argument removes the found picture, whereas an absent second one leaves the
  // file's own cover alone. The replacement mark stays set although false is passed, but with no
  // new picture there is no replaced cover to show.
  const ReviewDisplay ownReplaced = other.withArtwork(std::nullopt, chosen, false);
  EXPECT_EQ(ownReplaced.artworkPNG, std::nullopt);
  EXPECT_EQ(ownReplaced.currentArtworkPNG, chosen);
  EXPECT_EQ(ownReplaced.currentArtworkKey, std::nullopt);
  EXPECT_TRUE(ownReplaced.replacesCover);
  EXPECT_FALSE(ownReplaced.showsReplacedCover());
}

TEST(ReviewDisplay, EqualityTakesEveryField) {
  const ReviewDisplay row = albumSong();
  ReviewDisplay copy = row;
  EXPECT_EQ(copy, row);
  // The same change made again for the same row is the same change; a
  // changed value is not.
  const ReviewFieldChange first = copy.changes.front();
  // Built anew from the same five values, so equality must rest on the values and not on which
  // object holds them.
  copy.changes.front() = ReviewFieldChange(first.label, first.oldValue, first.newValue,
                                           first.isArtworkGain, first.removesDuplicate);
  EXPECT_EQ(copy, row);
  copy.changes.front().newValue += " (Live)";
  EXPECT_NE(copy, row);

  copy = row;
  copy.coverNote = ReviewMatchState::ChangesCoverNote::stillLoading;
  EXPECT_NE(copy, row);
  copy = row;
  copy.artworkPNG = Bytes();
  EXPECT_NE(copy, row) << "an empty picture is not an absent one";

  // Nothing picked and the first option picked read the same.
  copy = row;
  EXPECT_EQ(row.pickedIndex, 0);
  copy.pickedIndex = 0;
  EXPECT_EQ(copy, row);
  // An option's position counts as well as its label: the same text at index 1 is a different
  // option.
  EXPECT_EQ((ReviewCandidate{0, "Skylines - Nova Lark"}), row.candidates.front());
  EXPECT_NE((ReviewCandidate{1, "Skylines - Nova Lark"}), row.candidates.front());
}

}  // namespace
}  // namespace orv
