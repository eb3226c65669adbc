// Stages 0 and 1: the search window, the hints asked of the service's
// recogniser, the usable, lead and sample hints, and the reason box.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stop_token>

#include "identification/hint_stages.h"
#include "identification_rig.h"
#include "recognition/review_reason.h"
#include "support/task_context.h"

namespace orv {
namespace {

using test::hint;

TEST(HintStages, TheWindowIsTheFileLengthPlusOrMinusSevenSecondsFromZero) {
  EXPECT_FALSE(HintStages::searchWindow(0));
  EXPECT_FALSE(HintStages::searchWindow(-3));
  // NaN compares false with every number, so a plain "length <= 0" check would let it through; it
  // needs to be refused as well.
  EXPECT_FALSE(HintStages::searchWindow(std::numeric_limits<double>::quiet_NaN()));
  // For 5 s the lower bound would be -2 and is raised to 0, while the upper stays 5 + 7 = 12. At 7
  // s the bound reaches 0 exactly. These values are exact in binary, so plain equality is fit for
  // them.
  const std::pair<double, std::pair<double, double>> cases[] = {
      {5, {0, 12}}, {7, {0, 14}}, {200.5, {193.5, 207.5}}};
  for (const auto& [length, bounds] : cases) {
    const auto window = HintStages::searchWindow(length);
    ASSERT_TRUE(window) << length;
    EXPECT_EQ(window->lower, bounds.first) << length;
    EXPECT_EQ(window->upper, bounds.second) << length;
  }
}

TEST(HintStages, HintsAreAskedEvenWithoutAWindow) {
  // A length of 0 gives no window. Listening must still go ahead, because the recogniser is asked
  // by file path and not by length.
  test::IdentificationRig rig(0);
  rig.recognizer->heard = {hint("Blue Morning", "The Lanterns")};
  IdentificationRun run = rig.runWith({});
  HintStages::listen(run, *rig.recognizer);
  EXPECT_FALSE(run.window);
  EXPECT_EQ(run.hints, rig.recognizer->heard);
  EXPECT_EQ(rig.recognizer->calls(), std::vector<std::string>{"hints(/music/Blue Morning.mp3)"});
}

TEST(HintStages, UsableHintsCarryANonBlankISRCOrTitle) {
  const std::vector<ShazamHint> heard = {
      hint(" ", "Only Artist", "\n"), hint(std::nullopt, std::nullopt, "USAB1"),
      hint("Title", std::nullopt, " "), hint(std::nullopt, "Only Artist")};
  // The first hint has only blanks besides its artist and the last has an artist alone, so both
  // drop out: an artist by itself names no song. The kept hints stay in the order heard.
  EXPECT_EQ(HintStages::usableHints(heard), (std::vector<ShazamHint>{heard[1], heard[2]}));
}

TEST(HintStages, HintTextsNameArtistTitleAndTrimmedISRC) {
  // A missing artist or a blank ISRC shows as "-". Only the ISRC is trimmed: " Title " in the next
  // check keeps its spaces, which gives the doubled ones around it.
  EXPECT_EQ(HintStages::hintText(hint("Title", std::nullopt, "  ")), "- - Title [-]");
  EXPECT_EQ(HintStages::hintText(hint(" Title ", "Artist", " USAB1\n")),
            "Artist -  Title  [USAB1]");
  EXPECT_EQ(HintStages::hintText(hint(std::nullopt, std::nullopt)), "- - - [-]");
}

TagSet remixFile() {
  TagSet tags;
  tags.title = "Remix Track";
  tags.artist = "DJ Blue";
  return tags;
}

TEST(HintStages, TheFileArtistHeardBesideAnotherSongGivesTheSampleHint) {
  test::IdentificationRig rig;
  IdentificationRun run = rig.runWith({}, remixFile());
  // The first hint leads although its artist is not the file's. The second has the file's artist,
  // DJ Blue, under another title, and that makes it the sample hint.
  run.hints = {hint("Big Hit", "Old Star", "USAB1"), hint("Other Song", "DJ Blue", "USAB2")};
  EXPECT_TRUE(HintStages::chooseLead(run));
  EXPECT_EQ(run.usableHints, run.hints);
  EXPECT_EQ(run.leadHint, run.hints[0]);
  EXPECT_EQ(run.sampleHint, run.hints[1]);

  // The same run is used again, so this also shows that a sample hint from an earlier call is
  // cleared when the artist no longer matches.
  run.current.artist = "Somebody Else";
  EXPECT_TRUE(HintStages::chooseLead(run));
  EXPECT_FALSE(run.sampleHint);
}

TEST(HintStages, TheReasonBoxListsTheHintsAndWhyThereIsNoLead) {
  test::IdentificationRig rig;
  auto box = std::make_shared<ShazamPrimaryRules::ReasonBox>();
  TaskLocal<std::shared_ptr<ShazamPrimaryRules::ReasonBox>>::Binding bound(
      ShazamPrimaryRules::reviewReason(), box);

  IdentificationRun nothing = rig.runWith({}, remixFile());
  // A blank title and no ISRC make this hint unusable, so it is not listed in the box and the run
  // counts as having heard nothing.
  nothing.hints = {hint(" ", "Artist")};
  EXPECT_FALSE(HintStages::chooseLead(nothing));
  EXPECT_EQ(box->reason, "no-shazam");
  EXPECT_TRUE(box->sections.empty());

  // Cancelled with a lead: "no-options", unless a reason is there already.
  std::stop_source stop;
  IdentificationRun cancelled = rig.runWith({}, remixFile());
  cancelled.stop = stop.get_token();
  // The token was taken before this request, but it shares the source's state, so the run sees the
  // stop.
  stop.request_stop();
  cancelled.hints = {hint("Big Hit", "Old Star", "USAB1")};
  // The box still holds "no-shazam" from the first run. Left there, it would be kept and hide the
  // reason expected next.
  box->reason.clear();
  EXPECT_FALSE(HintStages::chooseLead(cancelled));
  // The lead is stored even though the call returns false, so a false result does not mean that no
  // song was heard.
  EXPECT_TRUE(cancelled.leadHint);
  EXPECT_EQ(box->reason, "no-options");
  EXPECT_EQ(box->sections, std::vector<std::string>{"Old Star - Big Hit [USAB1]"});
  box->reason = "length";
  EXPECT_FALSE(HintStages::chooseLead(cancelled));
  EXPECT_EQ(box->reason, "length");
}

}  // namespace
}  // namespace orv
