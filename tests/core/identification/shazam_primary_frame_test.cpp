// The recognition-first identification from the entry to the hand-over after
// stage 3: which stage group receives the song, with what, and what was asked
// on the way.
#include <gtest/gtest.h>

#include <stop_token>

#include "identification/identification_service.h"
#include "identification/shazam_primary_stages.h"
#include "identification_rig.h"
#include "recognition/review_reason.h"
#include "recognition/song_length_engine.h"
#include "support/orvellion_error.h"
#include "support/task_context.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using test::group;
using test::hint;
using test::song;

// The scripted database answers and the expected call text are both built from this one code, so
// the two can't drift apart.
const std::string kISRC = "USAB12300001";

// The rig stands for a file of 203 s. The heard ISRC leads to a recording of 200 s with the heard
// title and artist, which is close enough to become the pick. The call lists are compared as a
// whole, so a title search would show up as an extra entry and fail the test.
TEST(ShazamPrimaryFrame, AnISRCOfTheRightLengthAndVersionIsPickedWithoutATitleSearch) {
  test::IdentificationRig rig(203);
  rig.recognizer->heard = {hint("Blue Morning", "The Lanterns", kISRC)};
  // This answer has no release group, while the full recording scripted next has one. The hit must
  // therefore be completed through lookupRecording before the pick can carry an album group.
  rig.scriptISRC(kISRC, {song("rec-1", "Blue Morning", "The Lanterns", 200)});
  rig.scriptRecording(
      "rec-1", song("rec-1", "Blue Morning", "The Lanterns", 201, {group("rg-1", "Night Songs")}));

  rig.identify(test::songTags());

  EXPECT_EQ(rig.recognizer->calls(), std::vector<std::string>{"hints(/music/Blue Morning.mp3)"});
  EXPECT_EQ(rig.db->calls(),
            (std::vector<std::string>{"lookupByISRC(" + kISRC + ")", "lookupRecording(rec-1)"}));
  // The fallback is entered although a pick exists, so its presence here says nothing about
  // failure. The sign that the ISRC was enough is that titleSearch is missing.
  EXPECT_EQ(rig.watched.entered,
            (std::vector<std::string>{"albumStages", "finalStages", "noLeadFallback"}));
  const IdentificationRun& run = *rig.watched.atAlbumStages;
  ASSERT_TRUE(run.pick);
  EXPECT_EQ(run.pick->recordingID, "rec-1");
  EXPECT_EQ(run.pick->score, 1.0);  // the passing-pick form
  EXPECT_EQ(run.pick->sources, 200);
  EXPECT_EQ(run.pick->releaseGroupTitle, "Night Songs");  // completed and resolved
  EXPECT_EQ(run.pick, run.poolCandidate);
  EXPECT_TRUE(run.titleHits.empty());
  EXPECT_FALSE(run.searchTitle);
  EXPECT_EQ(test::recordingIDs(run.isrcPool), std::vector<std::string>{"rec-1"});
  EXPECT_EQ(run.leadHint, rig.recognizer->heard.front());
  ASSERT_TRUE(run.window);
  // The window is the file's length with 7 s on either side: 203 - 7 = 196 and 203 + 7 = 210. The
  // 200 s of the ISRC answer and the 201 s of the full recording both lie inside it.
  EXPECT_EQ(run.window->lower, 196);
  EXPECT_EQ(run.window->upper, 210);
}

TEST(ShazamPrimaryFrame, AHintWithoutISRCGoesToTheTitleSearchWithItsAnswer) {
  test::IdentificationRig rig(203);
  rig.recognizer->heard = {hint("Blue Morning (feat. Ann)", "The Lanterns")};
  // The script is keyed by the exact text of the query. It matches only if "(feat. Ann)" has been
  // dropped from the heard title and the window has been worked out from 203 s.
  rig.scriptSearch("Blue Morning|The Lanterns|100|196...210",
                   {song("rec-b", "Blue Morning", "The Lanterns", 202),
                    song("rec-a", "Blue Morning", "The Lanterns", 203),
                    song("rec-c", "Blue Morning", "The Lanterns", 330)});

  rig.identify(test::songTags());

  EXPECT_EQ(rig.db->calls(),
            std::vector<std::string>{"searchRecordings(Blue Morning|The Lanterns|100|196...210)"});
  EXPECT_EQ(rig.watched.entered, (std::vector<std::string>{"titleSearch", "albumStages",
                                                           "finalStages", "noLeadFallback"}));
  const IdentificationRun& run = *rig.watched.atTitleSearch;
  EXPECT_EQ(run.searchTitle, "Blue Morning");
  // Scripted as b, a, c, the hits arrive as a, b, c. The recording of 330 s is still among them:
  // at this point hits are not yet filtered by length, that is left to the title search stage.
  EXPECT_EQ(test::recordingIDs(run.titleHits),
            (std::vector<std::string>{"rec-a", "rec-b", "rec-c"}));  // steady order
  EXPECT_TRUE(run.isrcPool.empty());
  EXPECT_FALSE(run.poolCandidate);
  EXPECT_FALSE(run.pick);
}

TEST(ShazamPrimaryFrame, NoUsableHintGoesToTheNoLeadFallbackAskingNothing) {
  // The first list is empty. The second holds hints that name an artist but have a blank or absent
  // title and a blank ISRC, which shows that an artist alone gives nothing to search by.
  const std::vector<std::vector<ShazamHint>> heard = {
      {},
      {hint(" ", "The Lanterns", "  "), hint(std::nullopt, "Somebody", "\n")},
  };
  for (const auto& hints : heard) {
    // A new rig for each list, because the fakes collect their calls and the stages entered.
    test::IdentificationRig rig;
    rig.recognizer->heard = hints;
    rig.identify(test::songTags());
    EXPECT_TRUE(rig.db->calls().empty());
    EXPECT_EQ(rig.watched.entered, std::vector<std::string>{"noLeadFallback"});
    const IdentificationRun& run = *rig.watched.atNoLeadFallback;
    // The hints are kept as heard even when none is usable; only the filtered list is empty.
    EXPECT_EQ(run.hints, hints);
    EXPECT_TRUE(run.usableHints.empty());
    EXPECT_FALSE(run.leadHint);
    EXPECT_FALSE(run.sampleHint);
  }
}

TEST(ShazamPrimaryFrame, AFailedHintRequestCountsAsNoHints) {
  test::IdentificationRig rig;
  // A usable hint with an ISRC is scripted beside the failure. If the failure were passed over,
  // the ISRC would be looked up and the empty call list below would not hold.
  rig.recognizer->heard = {hint("Blue Morning", "The Lanterns", kISRC)};
  rig.recognizer->failure = OrvellionError::fingerprintFailed("no session");
  const auto row = rig.identify(test::songTags());
  EXPECT_EQ(rig.watched.entered, std::vector<std::string>{"noLeadFallback"});
  EXPECT_TRUE(rig.db->calls().empty());
  EXPECT_EQ(row.current, test::songTags());
}

// One moment of cancellation with the complete logs expected for it, so a call too many fails the
// test just like a missing one.
struct CancellationCase {
  std::string cancelAt;  // the call during which the task is cancelled; "" before the start
  std::vector<std::string> recognizerCalls;
  std::vector<std::string> dbCalls;
  std::vector<std::string> entered;
};

// The token reaches the identification through CancellationScope, not as an argument. Both fakes
// report their calls to one hook, which requests the stop as soon as the named call comes by, so
// the stop falls inside that call.
TEST(ShazamPrimaryFrame, ACancelledTaskAsksNothingFurtherAndStillEndsInARow) {
  const std::string hints = "hints(/music/Blue Morning.mp3)";
  const std::string isrc1 = "lookupByISRC(USAB12300001)";
  const std::string isrc2 = "lookupByISRC(USAB12300002)";
  const std::vector<std::string> afterPick = {"albumStages", "finalStages", "noLeadFallback"};
  // The rows for the first ISRC and for rec-1 expect the same log. Whether the stop comes with the
  // question or with the first completion, rec-2 is still completed and the second ISRC is not
  // asked.
  const CancellationCase cases[] = {
      {"", {}, {}, {"noLeadFallback"}},
      {hints, {hints}, {}, {"noLeadFallback"}},
      // Once an ISRC has answered, its hits are completed; nothing after that.
      {isrc1, {hints}, {isrc1, "lookupRecording(rec-1)", "lookupRecording(rec-2)"}, afterPick},
      {"lookupRecording(rec-1)",
       {hints},
       {isrc1, "lookupRecording(rec-1)", "lookupRecording(rec-2)"},
       afterPick},
      {isrc2,
       {hints},
       {isrc1, "lookupRecording(rec-1)", "lookupRecording(rec-2)", isrc2, "lookupRecording(rec-3)"},
       afterPick},
  };
  for (const CancellationCase& c : cases) {
    SCOPED_TRACE(c.cancelAt);
    test::IdentificationRig rig(203);
    rig.recognizer->heard = {hint("Blue Morning", "The Lanterns", "USAB12300001"),
                             hint("Blue Morning", "The Lanterns", "USAB12300002")};
    // Far from the file's length: without cancellation the title search follows.
    rig.scriptISRC("USAB12300001", {song("rec-1", "Blue Morning", "The Lanterns", 250),
                                    song("rec-2", "Blue Morning", "The Lanterns", 260)});
    // At 250, 260 and 270 s these recordings all lie above the window's upper end of 210 s.
    rig.scriptISRC("USAB12300002", {song("rec-3", "Blue Morning", "The Lanterns", 270)});
    std::stop_source stop;
    CancellationScope scope(stop.get_token());
    // An empty name matches no call, so the hook would never fire for this row; the stop has to be
    // requested by hand before the run.
    if (c.cancelAt.empty()) stop.request_stop();
    const auto cancelOn = [&](const std::string& call) {
      if (call == c.cancelAt) stop.request_stop();
    };
    rig.recognizer->onCall = cancelOn;
    rig.db->onCall = cancelOn;

    const auto row = rig.identify(test::songTags());

    EXPECT_EQ(rig.recognizer->calls(), c.recognizerCalls);
    EXPECT_EQ(rig.db->calls(), c.dbCalls);
    EXPECT_EQ(rig.watched.entered, c.entered);
    EXPECT_EQ(row.current, test::songTags());
    // The rows that end in the fallback alone never reach the album stages and have nothing to
    // compare here.
    if (rig.watched.atAlbumStages) {
      // No title search: the pool candidate is the pick.
      EXPECT_TRUE(rig.watched.atAlbumStages->pick);
      EXPECT_EQ(rig.watched.atAlbumStages->pick, rig.watched.atAlbumStages->poolCandidate);
    }
  }
}

TEST(IdentificationService, AnUnmeasurableSongRaisesItsMessageAndAsksNothing) {
  test::TempDir dir;
  const std::string noise = dir.file("noise.mp3");
  test::writeFile(noise, std::string(20000, 'x'));
  test::IdentificationRig rig;
  // The real length engine takes the place of the rig's fixed length, so the 20000 bytes of x are
  // really measured and rejected. The scripted hint would be usable, so the empty call lists at
  // the end prove that measuring comes before the recogniser.
  rig.service.fingerprintEngine = std::make_shared<SongLengthEngine>();
  rig.recognizer->heard = {hint("Blue Morning", "The Lanterns", kISRC)};
  try {
    rig.service.identify(noise, test::songTags());
    // Without this line an identification that returned normally would skip the catch block and
    // the checks in it.
    ADD_FAILURE() << "identified an unreadable file";
  } catch (const OrvellionError& e) {
    EXPECT_EQ(e.kind(), OrvellionError::Kind::unreadableAudio);
    EXPECT_EQ(e.message(),
              "Can't read this file's sound - it may be damaged, copy-protected, or in a format "
              "Orvellion can't read.  Nothing was changed.");
  }
  EXPECT_TRUE(rig.recognizer->calls().empty());
  EXPECT_TRUE(rig.db->calls().empty());
}

// No hint is scripted, so nothing is found and the row proposes the tags the file already has,
// without confidence. The length 187.25 has an exact binary form, so it can be compared for
// equality.
TEST(IdentificationService, TheRecognitionFirstRoadAsksTheServicesOwnRecogniser) {
  test::IdentificationRig rig(187.25);
  const auto row = rig.service.identify(test::kSongPath, test::songTags());
  EXPECT_EQ(rig.recognizer->calls(), std::vector<std::string>{"hints(/music/Blue Morning.mp3)"});
  EXPECT_EQ(row.url, test::kSongPath);
  EXPECT_EQ(row.current, test::songTags());
  EXPECT_EQ(row.proposed, test::songTags());
  EXPECT_EQ(row.fingerprint, (Fingerprint{187.25, ""}));
  EXPECT_FALSE(row.verdict.isConfident);
  EXPECT_FALSE(row.keptOwnArtistsAlbum);
}

}  // namespace
}  // namespace orv
