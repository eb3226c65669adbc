/*
 * Checks the rules that turn facts about a row into what it shows: its match state, its pill text,
 * the notes about cover art and the filter tabs that list it. Most tests are tables in which a
 * case fills a small facts struct, hands it to a static function and compares the answer. The
 * expectations rely on flags left out of an initialiser reading as false, so a case names just the
 * facts that matter to it. Results of one rule become input to another: pending and
 * no-cover-online are computed from search facts, then appear as plain flags in the change facts.
 * The tests share no state and can run in any order.
 */
#include "review/review_match_state.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "review/review_filter.h"

namespace orv {
namespace {

using State = ReviewMatchState;
using Note = ReviewMatchState::ChangesCoverNote;

// The table is compared with allCases() by index, so a new state has to be added at the same
// position in both. Raw value and pill label are independent texts: neutral shows "Pending" and
// possiblyNonMusic shows "Short clip?".
TEST(ReviewMatchState, CasesRawValuesAndPillLabels) {
  struct Case {
    State state;
    const char* raw;
    const char* pill;
  };
  const Case cases[] = {
      {State::confident, "confident", "Confident"},
      {State::pickMatch, "pickMatch", "Pick match"},
      {State::checkFix, "checkFix", "Check fix"},
      {State::yourPick, "yourPick", "Your pick"},
      {State::failed, "failed", "Failed"},
      {State::shazamHint, "shazamHint", "AcoustID hint"},
      {State::neutral, "neutral", "Pending"},
      {State::possiblyNonMusic, "possiblyNonMusic", "Short clip?"},
  };
  // An assertion rather than an expectation, because the loop below would index past the end of a
  // shorter allCases().
  ASSERT_EQ(State::allCases().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(State::allCases()[i], c.state) << "declared order";
    EXPECT_EQ(c.state.rawValue(), c.raw);
    EXPECT_EQ(c.state.pillLabel(), c.pill);
    EXPECT_EQ(State::fromRawValue(c.raw), c.state);
  }
  // Parsing is exact: a pill label, another letter case or a leading space gives nullopt instead
  // of the nearest state.
  for (const char* text : {"Confident", "PICKMATCH", " neutral", "pending", ""}) {
    EXPECT_EQ(State::fromRawValue(text), std::nullopt) << text;
  }
  // A set drops equal elements, so keeping all eight shows that no two states compare equal.
  std::unordered_set<State> set(State::allCases().begin(), State::allCases().end());
  EXPECT_EQ(set.size(), 8u);
  // The hash is taken from the raw value's text, so it follows the raw value and not the state's
  // position in the list.
  EXPECT_EQ(std::hash<State>{}(State::checkFix), std::hash<std::string_view>{}("checkFix"));
}

TEST(ReviewMatchState, CoverNoteTexts) {
  struct Case {
    Note note;
    const char* longText;
    const char* shortText;
    const char* tooltip;
    const char* spoken;
  };
  // The tooltip adds what Apply will do about the cover, while the spoken text leaves that out and
  // ends as a full sentence.
  const Case cases[] = {
      {Note::noAnswer, "search got no answer", "no answer",
       "Cover art: none - the cover search got no answer, so Apply writes no cover",
       "Cover art: none, the cover search got no answer."},
      {Note::noneFound, "none found for this album", "none found",
       "Cover art: none found for this album, so Apply writes no cover",
       "Cover art: none found for this album."},
      {Note::stillLoading, "still loading", "still loading",
       "Cover art: still loading - Apply adds the cover if it has loaded by then",
       "Cover art: still loading."},
      {Note::notLookedFor, "could not be looked for", "not looked for",
       "Cover art: none - no cover service could be asked, so Apply writes no cover",
       "Cover art: none, no cover service could be asked."},
  };
  ASSERT_EQ(Note::allCases().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(Note::allCases()[i], c.note);
    EXPECT_EQ(c.note.longText(), c.longText);
    EXPECT_EQ(c.note.shortText(), c.shortText);
    EXPECT_EQ(c.note.tooltip(), c.tooltip);
    EXPECT_EQ(c.note.spoken(), c.spoken);
    // Notes hash by their position in allCases(), unlike states, so reordering the notes changes
    // their hashes.
    EXPECT_EQ(std::hash<Note>{}(c.note), std::hash<int>{}(static_cast<int>(i)));
  }
}

TEST(ReviewMatchState, CoverSearchPendingAndNoCoverOnline) {
  using F = State::CoverSearchFacts;
  // A fetch in flight keeps the cover pending even though the search itself has ended.
  EXPECT_TRUE(State::coverSearchPending(F{.fetchInFlight = true, .searchEnded = true}));
  EXPECT_TRUE(State::coverSearchPending(F{.searchStarted = true}));
  // Options alone count as pending, before any search has started, as long as nothing says the
  // search ended.
  EXPECT_TRUE(State::coverSearchPending(F{.hasOptions = true}));
  EXPECT_FALSE(State::coverSearchPending(F{.searchStarted = true, .searchEnded = true}));
  EXPECT_FALSE(State::coverSearchPending(F{}));

  // Claiming that no cover exists online takes a search that ended, was not cut off, left no fetch
  // running and produced no cover. The cases below break these conditions one at a time.
  EXPECT_TRUE(State::noCoverOnline(F{.searchEnded = true}));
  EXPECT_FALSE(State::noCoverOnline(F{.fetchInFlight = true, .searchEnded = true}));
  EXPECT_FALSE(State::noCoverOnline(F{.searchEnded = true, .searchCutOff = true}));
  EXPECT_FALSE(State::noCoverOnline(F{.searchEnded = true, .hasCover = true}));
  EXPECT_FALSE(State::noCoverOnline(F{}));
}

TEST(ReviewMatchState, AlreadyTagged) {
  using F = State::ChangeFacts;
  // Already tagged needs a confirmed match, an empty diff, no artwork to add, and the cover
  // question settled: either a cover is present or none exists online.
  EXPECT_TRUE(State::isAlreadyTagged(F{.confirmed = true, .diffIsEmpty = true, .hasCover = true}));
  EXPECT_TRUE(
      State::isAlreadyTagged(F{.confirmed = true, .diffIsEmpty = true, .noCoverOnline = true}));
  // With neither a cover nor proof that none exists, the row may still gain one, so it is not
  // finished.
  EXPECT_FALSE(State::isAlreadyTagged(F{.confirmed = true, .diffIsEmpty = true}));
  EXPECT_FALSE(State::isAlreadyTagged(
      F{.confirmed = true, .diffIsEmpty = true, .addsArtwork = true, .hasCover = true}));
  EXPECT_FALSE(State::isAlreadyTagged(F{.diffIsEmpty = true, .hasCover = true}));
  EXPECT_FALSE(State::isAlreadyTagged(F{.confirmed = true, .hasCover = true}));
}

TEST(ReviewMatchState, EmptyDiffNotes) {
  using F = State::ChangeFacts;
  struct Case {
    const char* name;
    F facts;
    std::optional<std::string> note;
  };
  // Precedence runs from top to bottom. A real change or added artwork gives no note, then comes
  // already tagged, then the missing-cover reasons for a confirmed row: pending, cut off, asked no
  // one, and none found as the fallback. An unconfirmed row gets a "Not confirmed" note whose
  // ending depends on hasOptions, even if no cover service was asked.
  const Case cases[] = {
      {"changes", F{.confirmed = true, .hasCover = true}, std::nullopt},
      {"adds a cover", F{.confirmed = true, .diffIsEmpty = true, .addsArtwork = true},
       std::nullopt},
      {"adds a cover, nothing else", F{.diffIsEmpty = true, .addsArtwork = true}, std::nullopt},
      {"already tagged", F{.confirmed = true, .diffIsEmpty = true, .hasCover = true},
       "Already tagged correctly \u2713"},
      {"pending wins over cut off",
       F{.confirmed = true,
         .diffIsEmpty = true,
         .coverSearchPending = true,
         .coverSearchCutOff = true},
       "Missing cover art - will add when its cover loads"},
      {"cut off", F{.confirmed = true, .diffIsEmpty = true, .coverSearchCutOff = true},
       "Missing cover art - the cover search got no answer"},
      {"cut off wins over asking no one",
       F{.confirmed = true,
         .diffIsEmpty = true,
         .coverSearchCutOff = true,
         .coverSearchUnasked = true},
       "Missing cover art - the cover search got no answer"},
      {"asked no one", F{.confirmed = true, .diffIsEmpty = true, .coverSearchUnasked = true},
       "Missing cover art - covers could not be looked for"},
      {"asked no one, not confirmed",
       F{.diffIsEmpty = true, .hasOptions = true, .coverSearchUnasked = true},
       "Not confirmed - pick a match to change it"},
      {"none found", F{.confirmed = true, .diffIsEmpty = true},
       "Missing cover art - none found for this album"},
      {"not confirmed with options", F{.diffIsEmpty = true, .hasCover = true, .hasOptions = true},
       "Not confirmed - pick a match to change it"},
      {"not confirmed without options", F{.diffIsEmpty = true}, "Not confirmed - no match found"},
  };
  for (const Case& c : cases) EXPECT_EQ(State::emptyDiffNote(c.facts), c.note) << c.name;

  // The short form is looked up by the full note text, so rewording a note in emptyDiffNote means
  // changing this lookup too.
  EXPECT_EQ(State::shortEmptyDiffNote("Missing cover art - the cover search got no answer"),
            "Missing cover art - search got no answer");
  EXPECT_EQ(State::shortEmptyDiffNote("Missing cover art - will add when its cover loads"),
            "Missing cover art - still loading");
  EXPECT_EQ(State::shortEmptyDiffNote("Missing cover art - none found for this album"),
            "Missing cover art - none found");
  EXPECT_EQ(State::shortEmptyDiffNote("Missing cover art - covers could not be looked for"),
            "Missing cover art - not looked for");
  EXPECT_EQ(State::shortEmptyDiffNote("Not confirmed - pick a match to change it"),
            "Not confirmed - pick a match");
  // nullopt means the text has no shorter form. The match is case-sensitive, as the lower-case
  // "not confirmed" below shows.
  EXPECT_EQ(State::shortEmptyDiffNote("Already tagged correctly \u2713"), std::nullopt);
  EXPECT_EQ(State::shortEmptyDiffNote("Not confirmed - no match found"), std::nullopt);
  EXPECT_EQ(State::shortEmptyDiffNote("not confirmed - pick a match to change it"), std::nullopt);
}

TEST(ReviewMatchState, ChangesCoverNotes) {
  using F = State::ChangeFacts;
  struct Case {
    const char* name;
    F facts;
    std::optional<Note> note;
  };
  // This note is for a confirmed row that has changes but neither has nor adds a cover; failing
  // any of these gives nullopt. Pending is tested first, so pending with ended set still reads
  // stillLoading. The other notes require the search to have ended: cut off without ended gives
  // nothing, and noneFound is left when it ended with no other flag.
  const Case cases[] = {
      {"not confirmed", F{.coverSearchPending = true}, std::nullopt},
      {"no changes", F{.confirmed = true, .diffIsEmpty = true, .coverSearchPending = true},
       std::nullopt},
      {"adds a cover", F{.confirmed = true, .addsArtwork = true, .coverSearchPending = true},
       std::nullopt},
      {"has a cover", F{.confirmed = true, .hasCover = true, .coverSearchPending = true},
       std::nullopt},
      {"pending", F{.confirmed = true, .coverSearchPending = true, .coverSearchEnded = true},
       Note::stillLoading},
      {"ended, cut off", F{.confirmed = true, .coverSearchEnded = true, .coverSearchCutOff = true},
       Note::noAnswer},
      {"ended, asked no one",
       F{.confirmed = true, .coverSearchEnded = true, .coverSearchUnasked = true},
       Note::notLookedFor},
      {"ended, cut off and asked no one",
       F{.confirmed = true,
         .coverSearchEnded = true,
         .coverSearchCutOff = true,
         .coverSearchUnasked = true},
       Note::noAnswer},
      {"pending, asked no one",
       F{.confirmed = true, .coverSearchPending = true, .coverSearchUnasked = true},
       Note::stillLoading},
      {"ended", F{.confirmed = true, .coverSearchEnded = true}, Note::noneFound},
      {"cut off before it ended", F{.confirmed = true, .coverSearchCutOff = true}, std::nullopt},
      {"nothing known", F{.confirmed = true}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(State::changesCoverNote(c.facts), c.note) << c.name;
}

TEST(ReviewMatchState, AppliedKeepsOnlyConfidentStates) {
  // Applying turns checkFix into confident and leaves confident and yourPick as they are; the
  // remaining states fall back to neutral.
  EXPECT_EQ(State::applied(State::confident), State::confident);
  EXPECT_EQ(State::applied(State::checkFix), State::confident);
  EXPECT_EQ(State::applied(State::yourPick), State::yourPick);
  for (State before : {State::pickMatch, State::failed, State::shazamHint, State::neutral,
                       State::possiblyNonMusic}) {
    EXPECT_EQ(State::applied(before), State::neutral) << before.rawValue();
  }
  // A row with no earlier state is treated like one that was not confident.
  EXPECT_EQ(State::applied(std::nullopt), State::neutral);
}

TEST(ReviewMatchState, ResolvedRules) {
  using F = State::LookupFacts;
  struct Case {
    const char* name;
    F facts;
    State state;
  };
  // Rules are tried in order, and already tagged wins outright. A confident verdict lifts the
  // not-music and hint rules but does not make a row confident by itself: alone it gives
  // pickMatch. Confident also needs displayConfident and inConfidentSweep, while displayConfident
  // with a staged album artist fix gives checkFix. A user's pick also lifts the hint, giving
  // yourPick.
  const Case cases[] = {
      {"already tagged beats not music", F{.alreadyTagged = true, .nonMusic = true},
       State::confident},
      {"not music", F{.nonMusic = true, .displayConfident = true, .inConfidentSweep = true},
       State::possiblyNonMusic},
      {"not music but a confident verdict goes on",
       F{.nonMusic = true,
         .verdictConfident = true,
         .displayConfident = true,
         .inConfidentSweep = true},
       State::confident},
      {"hint", F{.displayConfident = true, .hasShazamHint = true}, State::shazamHint},
      {"hint with a pick", F{.hasShazamHint = true, .userPicked = true}, State::yourPick},
      {"hint with a confident verdict",
       F{.verdictConfident = true,
         .displayConfident = true,
         .hasShazamHint = true,
         .inConfidentSweep = true},
       State::confident},
      {"pick", F{.userPicked = true}, State::yourPick},
      {"confident verdict alone", F{.verdictConfident = true}, State::pickMatch},
      {"shown confident, swept", F{.displayConfident = true, .inConfidentSweep = true},
       State::confident},
      {"shown confident, staged fix", F{.displayConfident = true, .stagedAlbumArtistFix = true},
       State::checkFix},
      {"shown confident only", F{.verdictConfident = true, .displayConfident = true},
       State::pickMatch},
  };
  for (const Case& c : cases) EXPECT_EQ(State::resolved(c.facts), c.state) << c.name;
}

TEST(ReviewFilter, CasesAndLabels) {
  const std::pair<const char*, const char*> expected[] = {
      {"all", "All"}, {"toReview", "To review"}, {"confident", "Confident"}, {"failed", "Failed"}};
  ASSERT_EQ(ReviewFilter::allCases().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ReviewFilter tab = ReviewFilter::allCases()[i];
    EXPECT_EQ(tab.rawValue(), expected[i].first);
    EXPECT_EQ(tab.label(), expected[i].second);
    EXPECT_EQ(ReviewFilter::fromRawValue(expected[i].first), tab);
  }
  // Labels are not accepted as raw values, and case and spacing must match exactly.
  EXPECT_EQ(ReviewFilter::fromRawValue("All"), std::nullopt);
  EXPECT_EQ(ReviewFilter::fromRawValue("to review"), std::nullopt);
}

TEST(ReviewFilter, TabMembership) {
  struct Case {
    const char* name;
    State state;
    bool needsReview;
    bool alreadyTagged;
    bool all, toReview, confident, failed;
  };
  // needsReview alone does not choose the tab: a failed row or short clip that needs review is
  // listed under Failed, not To review. An already tagged row leaves the Confident tab although
  // its state is confident, and a pending row appears under All alone.
  const Case cases[] = {
      {"confident", State::confident, false, false, true, false, true, false},
      {"confident, already tagged", State::confident, false, true, true, false, false, false},
      {"pick match", State::pickMatch, true, false, true, true, false, false},
      {"check fix, waiting", State::checkFix, true, false, true, true, false, false},
      {"failed", State::failed, true, false, true, false, false, true},
      {"short clip needing review", State::possiblyNonMusic, true, false, true, false, false, true},
      {"pending", State::neutral, false, false, true, false, false, false},
  };
  for (const Case& c : cases) {
    ReviewDisplay row{.state = c.state};
    row.needsReview = c.needsReview;
    row.isAlreadyTagged = c.alreadyTagged;
    EXPECT_EQ(ReviewFilter(ReviewFilter::all).includes(row), c.all) << c.name;
    EXPECT_EQ(ReviewFilter(ReviewFilter::toReview).includes(row), c.toReview) << c.name;
    EXPECT_EQ(ReviewFilter(ReviewFilter::confident).includes(row), c.confident) << c.name;
    EXPECT_EQ(ReviewFilter(ReviewFilter::failed).includes(row), c.failed) << c.name;
  }
}

}  // namespace
}  // namespace orv
