// Stages 2 and 3: the ISRC pool, the pool verdict and the early pick, with
// the look-ups they make (and do not make).
#include <gtest/gtest.h>

#include "identification/isrc_pool_stages.h"
#include "identification_rig.h"
#include "support/orvellion_error.h"

namespace orv {
namespace {

using test::group;
using test::hint;
using test::song;

// Runs stages 2 and 3 for a file of `seconds` whose usable hints are `usable`.
struct PoolRun {
  // The run keeps a plain pointer to the rig's database. The rig is declared before the run, so it
  // is built first and destroyed last, and the pointer stays valid for the run's whole life.
  PoolRun(double seconds, std::vector<ShazamHint> usable) : rig(seconds) {
    run = rig.runWith(std::move(usable), test::songTags());
  }
  // The order matters: poolISRCs fills run.isrcPool, which judgePool then judges. In the tests
  // below that end in Next::titleSearch with a title to look for, one searchRecordings call has
  // already been made when this returns.
  IsrcPoolStages::Next judge() {
    IsrcPoolStages::poolISRCs(run);
    return IsrcPoolStages::judgePool(run);
  }
  test::IdentificationRig rig;
  IdentificationRun run;
};

// " USAB1 " and "USAB1" are equal once trimmed and count as one. "usab1" stays separate because
// case is kept, and the hint without an ISRC adds nothing. The codes keep the order in which they
// were first heard.
TEST(IsrcPoolStages, EachDistinctTrimmedISRCIsAskedOnce) {
  const std::vector<ShazamHint> usable = {hint("A", "X", " USAB1 "), hint("B", "Y", "USAB1"),
                                          hint("C", "Z", "usab1"), hint("D", "W")};
  EXPECT_EQ(IsrcPoolStages::isrcList(usable), (std::vector<std::string>{"USAB1", "usab1"}));
}

// Six hits come back and four are kept. rec-9, the one hit with a release group, goes first
// although it was answered last; the others follow by ID, so rec-5 and rec-6 are dropped without a
// look-up.
TEST(IsrcPoolStages, OfAnAnswerTheFirstFourInSteadyOrderAreCompletedAndPooled) {
  PoolRun pool(203, {hint("Blue Morning", "The Lanterns", "USAB1")});
  std::vector<Candidate> hits;
  // Added in descending order, so a pool that merely kept the order of the answer would fail.
  for (const char* id : {"rec-6", "rec-5", "rec-4", "rec-3", "rec-2"}) {
    hits.push_back(song(id, "Blue Morning", "The Lanterns", 202));
  }
  hits.push_back(song("rec-9", "Blue Morning", "The Lanterns", 202, {group("rg-1", "Night")}));
  pool.rig.scriptISRC("USAB1", hits);
  // The full recording has two release groups where the hit has one, which lets the last check
  // tell them apart. The other three have no scripted look-up and are expected in the pool all the
  // same.
  pool.rig.scriptRecording("rec-9", song("rec-9", "Blue Morning", "The Lanterns", 203,
                                         {group("rg-1", "Night"), group("rg-2", "Day")}));

  pool.judge();

  EXPECT_EQ(pool.rig.db->calls(),
            (std::vector<std::string>{"lookupByISRC(USAB1)", "lookupRecording(rec-9)",
                                      "lookupRecording(rec-2)", "lookupRecording(rec-3)",
                                      "lookupRecording(rec-4)"}));
  EXPECT_EQ(test::recordingIDs(pool.run.isrcPool),
            (std::vector<std::string>{"rec-9", "rec-2", "rec-3", "rec-4"}));
  EXPECT_EQ(pool.run.isrcPool[0].releaseGroups.size(), 2u);  // the completed recording
}

TEST(IsrcPoolStages, ARecordingUnderBothISRCsIsPooledOnceAndFailuresCountAsNothing) {
  PoolRun pool(203, {hint("Blue Morning", "The Lanterns", "USAB1"),
                     hint("Blue Morning", "The Lanterns", "USAB2"),
                     hint("Blue Morning", "The Lanterns", "USAB3")});
  // A failure has to be scripted as a list of answers holding the error, since scriptISRC can only
  // give hits.
  pool.rig.db->script<std::vector<Candidate>>("lookupByISRC")
      .on("USAB1", std::vector<test::ScriptedMusicDatabase::Answer<std::vector<Candidate>>>{
                       OrvellionError::musicBrainzLookupFailed("HTTP 503")});
  // This hit has no length of its own, just those of its pressings. Against a file of 203 seconds,
  // 150 is 53 off and 204 is 1 off, so 204 becomes its length.
  Candidate pressed = song("rec-1", "Blue Morning", "The Lanterns");
  pressed.releasedLengths = {150, 204};
  pool.rig.scriptISRC("USAB2", {pressed});
  // The length of 999 marks the repeated rec-1: it would show up in the pool if the later hit
  // replaced the earlier one.
  pool.rig.scriptISRC("USAB3", {song("rec-1", "Blue Morning", "The Lanterns", 999),
                                song("rec-2", "Blue Morning", "The Lanterns", 202)});
  pool.rig.db->script<std::optional<Candidate>>("lookupRecording")
      .on("rec-1", std::vector<test::ScriptedMusicDatabase::Answer<std::optional<Candidate>>>{
                       OrvellionError::musicBrainzLookupFailed("HTTP 500")});

  pool.judge();

  // The hits of one ISRC are completed before the next ISRC is asked. rec-1 is not looked up again
  // under USAB3, even though its first look-up failed.
  EXPECT_EQ(pool.rig.db->calls(),
            (std::vector<std::string>{"lookupByISRC(USAB1)", "lookupByISRC(USAB2)",
                                      "lookupRecording(rec-1)", "lookupByISRC(USAB3)",
                                      "lookupRecording(rec-2)"}));
  ASSERT_EQ(test::recordingIDs(pool.run.isrcPool), (std::vector<std::string>{"rec-1", "rec-2"}));
  // The failed completion keeps the hit as the ISRC answer gave it, measured
  // by its closest pressing.
  EXPECT_EQ(pool.run.isrcPool[0].recordingDuration, 204);
}

struct EarlyPickCase {
  double fileSeconds;
  std::optional<double> poolLength;
  // Must hold a value in every case, because the trace message dereferences it.
  std::optional<std::string> pooledTitle;
  bool early;
};

TEST(IsrcPoolStages, ThePoolCandidateIsPickedAtOnceWithinSevenSecondsInTheHeardVersion) {
  // The limit counts on both sides: 207 and 193 are each exactly 7 from 200 and pass, while 207.01
  // does not. An unknown length is never close enough, and the live copy is refused although it is
  // just 1 second off.
  const EarlyPickCase cases[] = {
      {200, 207.0, "Blue Morning", true},   {200, 193.0, "Blue Morning", true},
      {200, 207.01, "Blue Morning", false}, {200, std::nullopt, "Blue Morning", false},
      {0, 200, "Blue Morning", false},      {200, 201, "Blue Morning (Live)", false},
  };
  for (const EarlyPickCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.fileSeconds << " " << c.poolLength.value_or(-1) << " " << *c.pooledTitle);
    // A fresh rig for each case, so the calls counted below belong to that case alone.
    PoolRun pool(c.fileSeconds, {hint("Blue Morning", "The Lanterns", "USAB1")});
    pool.rig.scriptISRC("USAB1", {song("rec-1", c.pooledTitle, "The Lanterns", c.poolLength)});

    const auto next = pool.judge();

    // The pool has a candidate in every case; closeness and version decide only whether it becomes
    // the pick at once.
    ASSERT_TRUE(pool.run.poolCandidate);
    EXPECT_EQ(pool.run.poolCandidate->title,
              c.pooledTitle);  // the whole pool when no copy is the heard version
    if (c.early) {
      EXPECT_EQ(next, IsrcPoolStages::Next::albumStages);
      EXPECT_EQ(pool.run.pick, pool.run.poolCandidate);
      EXPECT_FALSE(pool.run.searchTitle);
      EXPECT_TRUE(pool.rig.db->calls("searchRecordings").empty());
    } else {
      EXPECT_EQ(next, IsrcPoolStages::Next::titleSearch);
      EXPECT_FALSE(pool.run.pick);
      EXPECT_EQ(pool.run.searchTitle, "Blue Morning");
      EXPECT_EQ(pool.rig.db->calls("searchRecordings").size(), 1u);
    }
  }
}

// The live copy matches the file's 200 seconds exactly, yet rec-2 wins for being the heard
// version. At 260 seconds it is 60 off, too far for an early pick, so the title search follows.
TEST(IsrcPoolStages, TheVerdictPrefersPooledCopiesOfTheHeardVersion) {
  PoolRun pool(200, {hint("Blue Morning", "The Lanterns", "USAB1")});
  pool.rig.scriptISRC("USAB1", {song("rec-1", "Blue Morning (Live)", "The Lanterns", 200,
                                     {group("rg-1", "Live at Home", "Album", {"Live"})}),
                                song("rec-2", "Blue Morning", "The Lanterns", 260)});
  EXPECT_EQ(pool.judge(), IsrcPoolStages::Next::titleSearch);
  ASSERT_TRUE(pool.run.poolCandidate);
  EXPECT_EQ(pool.run.poolCandidate->recordingID, "rec-2");
  EXPECT_EQ(pool.run.poolVerdict.candidate, pool.run.poolCandidate);
}

// A title of one space leaves nothing to search for. The candidate is therefore picked although it
// is 120 seconds too long and a live version, either of which would otherwise prevent an early
// pick.
TEST(IsrcPoolStages, WithoutASearchTitleThePoolCandidateIsThePickWhateverItsLength) {
  PoolRun pool(200, {hint(" ", "The Lanterns", "USAB1")});
  pool.rig.scriptISRC("USAB1", {song("rec-1", "Blue Morning (Live)", "The Lanterns", 320)});
  EXPECT_EQ(pool.judge(), IsrcPoolStages::Next::albumStages);
  ASSERT_TRUE(pool.run.pick);
  EXPECT_EQ(pool.run.pick->recordingID, "rec-1");
  EXPECT_TRUE(pool.rig.db->calls("searchRecordings").empty());
}

// The hint has no ISRC, so no look-up is made and the verdict is empty. The title search then runs
// with a window of 7 seconds either side of the file's 200, written 193...207.
TEST(IsrcPoolStages, AnEmptyPoolLeavesNoCandidateAndSearchesTheTitle) {
  PoolRun pool(200, {hint("Blue Morning", "The Lanterns")});
  EXPECT_EQ(pool.judge(), IsrcPoolStages::Next::titleSearch);
  EXPECT_TRUE(pool.rig.db->calls("lookupByISRC").empty());
  EXPECT_FALSE(pool.run.poolVerdict.candidate);
  EXPECT_FALSE(pool.run.poolVerdict.isConfident);
  EXPECT_EQ(pool.rig.db->calls(),
            std::vector<std::string>{"searchRecordings(Blue Morning|The Lanterns|100|193...207)"});
}

}  // namespace
}  // namespace orv
