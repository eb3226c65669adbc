// The run's title search with its narrowing and widening, and the completion
// of a candidate by its recording id.
#include <gtest/gtest.h>

#include <stop_token>

#include "identification/run_searches.h"
#include "identification_rig.h"
#include "recognition/review_reason.h"
#include "support/orvellion_error.h"
#include "support/task_context.h"

namespace orv {
namespace {

using test::group;
using test::song;
using Hits = std::vector<Candidate>;
using HitsAnswer = test::ScriptedMusicDatabase::Answer<Hits>;

// The first search uses the whole credit, a limit of 100 and the window for a file of 203, seven
// either side.
const std::string kFirst = "searchRecordings(Blue Morning|Ann feat. Bob|100|196...210)";
// Widening changes nothing but the artist: the credit is cut to its lead, the part before "feat.".
const std::string kWidened = "searchRecordings(Blue Morning|Ann|100|196...210)";

TEST(SongSearch, ThreeCreditedCopiesNeedNoSecondSearch) {
  test::IdentificationRig rig(203);
  const IdentificationRun run = rig.runWith({});
  // The hits are given out of order on purpose, so the expected list below can show the sorting.
  rig.scriptSearch("Blue Morning|Ann feat. Bob|100|196...210",
                   {song("rec-3", "Blue Morning", "Ann feat. Bob", 203),
                    song("rec-1", "Blue Morning", "Ann feat. Bob", 203),
                    song("rec-2", "Blue Morning", "Ann feat. Bob", 203, {group("rg", "Night")})});
  const Hits copies = RunSearches::songSearch(run, "Blue Morning", "Ann feat. Bob");
  EXPECT_EQ(rig.db->calls(), std::vector<std::string>{kFirst});
  // rec-2 has an album and comes first. The other two have none and change from the order found,
  // rec-3 then rec-1, to the order of their ids.
  EXPECT_EQ(test::recordingIDs(copies), (std::vector<std::string>{"rec-2", "rec-1", "rec-3"}));
}

TEST(SongSearch, AFailedFirstSearchWidensToTheLeadArtistNarrowedByTheWholeCredit) {
  test::IdentificationRig rig(203);
  const IdentificationRun run = rig.runWith({});
  // A failed search counts as one without copies. The error stays inside songSearch, and the
  // widened search runs as it would after too few hits.
  rig.db->script<Hits>("searchRecordings")
      .on("Blue Morning|Ann feat. Bob|100|196...210",
          std::vector<HitsAnswer>{OrvellionError::musicBrainzLookupFailed("HTTP 503")});
  rig.scriptSearch(
      "Blue Morning|Ann|100|196...210",
      {song("rec-1", "Blue Morning", "Bob & Ann", 203), song("rec-2", "Blue Morning", "Ann", 203),
       song("rec-3", "Blue Morning", "Carla", 203)});
  // songSearch has no parameter for this box and reaches it through the task-local slot. The
  // binding must be made before the call and live until it returns, or the credited copies would
  // not be noted here.
  auto box = std::make_shared<ShazamPrimaryRules::ReasonBox>();
  TaskLocal<std::shared_ptr<ShazamPrimaryRules::ReasonBox>>::Binding bound(
      ShazamPrimaryRules::reviewReason(), box);

  const Hits copies = RunSearches::songSearch(run, "Blue Morning", "Ann feat. Bob");

  EXPECT_EQ(rig.db->calls(), (std::vector<std::string>{kFirst, kWidened}));
  // "Ann" leads the whole credit, so the artist filter keeps her copy;
  // "Bob & Ann" leads with another artist and joins as a credited extra.
  EXPECT_EQ(test::recordingIDs(copies), (std::vector<std::string>{"rec-1", "rec-2"}));
  // Just the copy let in by the credit is noted. rec-2 passed the artist filter by itself and is
  // not listed, and Carla's hit is in neither list.
  EXPECT_EQ(box->creditedCopies, std::vector<std::string>{"rec-1"});
}

TEST(SongSearch, EachRecordingOnceAsFirstFound) {
  test::IdentificationRig rig(203);
  const IdentificationRun run = rig.runWith({});
  // Two hits with one id are a single recording, short of the three copies that make the second
  // search unnecessary, so the search widens.
  rig.scriptSearch("Blue Morning|Ann feat. Bob|100|196...210",
                   {song("rec-1", "Blue Morning", "Ann feat. Bob", 201),
                    song("rec-1", "Blue Morning", "Ann feat. Bob", 250)});
  rig.scriptSearch("Blue Morning|Ann|100|196...210",
                   {song("rec-1", "Blue Morning", "Ann", 260),
                    song("rec-0", "Blue Morning", "Ann feat. Bob", 204)});
  const Hits copies = RunSearches::songSearch(run, "Blue Morning", "Ann feat. Bob");
  ASSERT_EQ(test::recordingIDs(copies), (std::vector<std::string>{"rec-0", "rec-1"}));
  // rec-1 was seen with 201, 250 and 260. The first one found wins, both within a page and across
  // the two searches, so 201 stays.
  EXPECT_EQ(copies[1].recordingDuration, 201);
}

TEST(SongSearch, WithoutAnArtistEveryHitStaysAndNothingWidens) {
  // A length of 0 means there is no window to search in, which is why the range is logged as
  // "nil".
  test::IdentificationRig rig(0);
  const IdentificationRun run = rig.runWith({});
  rig.scriptSearch("Blue Morning|nil|100|nil",
                   {song("rec-1", "Blue Morning", "Ann"), song("rec-2", "Blue Morning", "Carla")});
  // Two copies would be too few if an artist were given. Here there is no credit to shorten, so no
  // second search is made, and with no artist to filter by Carla's hit stays.
  EXPECT_EQ(test::recordingIDs(RunSearches::songSearch(run, "Blue Morning", std::nullopt)),
            (std::vector<std::string>{"rec-1", "rec-2"}));
  EXPECT_EQ(rig.db->calls(),
            std::vector<std::string>{"searchRecordings(Blue Morning|nil|100|nil)"});
}

TEST(SongSearch, ACancelledTaskDoesNotWiden) {
  test::IdentificationRig rig(203);
  std::stop_source stop;
  IdentificationRun run = rig.runWith({});
  // The run carries its own token, and it has to be set before the search for the stop below to be
  // noticed.
  run.stop = stop.get_token();
  // The stop comes during the first search. Its two hits are still sorted and returned, but the
  // widening that two copies would otherwise bring is left out.
  rig.db->onCall = [&](const std::string&) { stop.request_stop(); };
  rig.scriptSearch("Blue Morning|Ann feat. Bob|100|196...210",
                   {song("rec-2", "Blue Morning", "Ann feat. Bob", 203),
                    song("rec-1", "Blue Morning", "Ann feat. Bob", 203)});
  EXPECT_EQ(test::recordingIDs(RunSearches::songSearch(run, "Blue Morning", "Ann feat. Bob")),
            (std::vector<std::string>{"rec-1", "rec-2"}));
  EXPECT_EQ(rig.db->calls(), std::vector<std::string>{kFirst});
}

TEST(Full, TheLookedUpRecordingReplacesTheCandidateElseItStays) {
  test::IdentificationRig rig;
  const IdentificationRun run = rig.runWith({});
  Candidate hit = song("rec-1", "Blue Morning", "Ann", 203);
  hit.score = 0.8;
  hit.matchSource = Candidate::MatchSource::musicBrainzText;
  Candidate looked = song("rec-1", "Blue Morning", "Ann", 204, {group("rg-1", "Night")});
  // Score, source, length and album all differ from the hit, so the comparison below shows a full
  // replacement: the hit's 0.8 and its text source are not carried over.
  looked.score = 1.0;
  looked.matchSource = Candidate::MatchSource::fingerprint;
  rig.scriptRecording("rec-1", looked);
  EXPECT_EQ(RunSearches::full(run, hit), looked);

  // Scripting the same id again replaces the earlier answer. An unknown recording leaves the
  // candidate as it was.
  rig.scriptRecording("rec-1", std::nullopt);
  EXPECT_EQ(RunSearches::full(run, hit), hit);
  // A failed lookup ends like an unknown recording: the candidate comes back unchanged and the
  // error does not reach the caller.
  rig.db->script<std::optional<Candidate>>("lookupRecording")
      .on("rec-1", std::vector<test::ScriptedMusicDatabase::Answer<std::optional<Candidate>>>{
                       OrvellionError::musicBrainzLookupFailed("HTTP 500")});
  EXPECT_EQ(RunSearches::full(run, hit), hit);
}

}  // namespace
}  // namespace orv
