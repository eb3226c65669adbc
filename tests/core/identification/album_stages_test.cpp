// The album stages as one group, and the title-search and album stages inside
// the whole recognition-first run: the roads after the pick, the calls each
// makes, and a music database that fails every request.
#include <gtest/gtest.h>

#include <stop_token>

#include "identification/album_stages.h"
#include "identification/shazam_primary_stages.h"
#include "identification/title_search_stages.h"
#include "identification_rig.h"
#include "recognition/copy_rules.h"
#include "support/orvellion_error.h"

namespace orv {
namespace {

using test::group;
using test::hint;
using test::song;
using Hits = std::vector<Candidate>;
using Editions = std::optional<AlbumEditions>;

// Keeps the order of the options, so comparing the result also checks which recording is offered
// first. An empty result means the run offers nothing.
std::vector<std::string> offered(const IdentificationRun& run) {
  std::vector<std::string> ids;
  for (const auto& option : run.options) ids.push_back(option.candidate.recordingID);
  return ids;
}

// The hint names a title and an artist, so a search would be possible; the empty call list shows
// that the missing pick alone holds it back.
TEST(AlbumStages, WithoutAPickNothingIsAskedAndTheOptionsComeFromThePool) {
  test::IdentificationRig rig(203);
  IdentificationRun run = rig.runWith({hint("Blue Morning", "The Lanterns")}, test::songTags());
  // At 240 the pool's recording lies outside the 196...210 span that searches for a file of 203
  // use in this file, yet it still has to be offered.
  run.isrcPool = {song("rec-pool", "Blue Morning", "The Lanterns", 240)};
  // Both fields get leftover values on purpose. The stages must reset them when there is no pick;
  // starting from the defaults, the checks below would pass even if nothing were reset.
  run.liveOnFileAlbum = true;
  // Needs the pool filled first, since front() of an empty vector is undefined.
  run.albumCutCopy = run.isrcPool.front();

  AlbumStages::run(run);

  EXPECT_TRUE(rig.db->calls().empty());
  EXPECT_FALSE(run.pick);
  EXPECT_FALSE(run.liveOnFileAlbum);
  EXPECT_FALSE(run.albumCutCopy);
  EXPECT_EQ(offered(run), std::vector<std::string>{"rec-pool"});
}

// Cancelling skips the database work but not the choice among the albums the pick already carries.
TEST(AlbumStages, ACancelledTaskGoesStraightToTheAlbumHomes) {
  test::IdentificationRig rig(203);
  IdentificationRun run =
      rig.runWith({hint("Blue Morning (Live)", "The Lanterns")}, test::songTags());
  run.pick =
      song("rec-p", "Blue Morning (Live)", "The Lanterns", 203,
           {group("rg-live", "Live at Dusk", "Album", {"Live"}), group("rg-day", "Day Songs")});
  run.liveOnFileAlbum = true;
  std::stop_source stop;
  // The token shares its state with the source, so the run sees the stop although it is requested
  // after the token was handed over.
  run.stop = stop.get_token();
  stop.request_stop();

  AlbumStages::run(run);

  EXPECT_TRUE(rig.db->calls().empty());
  EXPECT_FALSE(run.liveOnFileAlbum);
  ASSERT_TRUE(run.pick);
  // The live homes still apply; nothing is searched or marked.
  EXPECT_EQ(run.pick->releaseGroupTitle, "Live at Dusk");
  // Index 1 is the plain album, rg-day. An unset mark counts as false here, so the check passes
  // only if the mark was really set to true.
  EXPECT_TRUE(run.pick->releaseGroups[1].isLaterEditionOnly.value_or(false));
}

// The recording and its album come from different places here: rec-p stays the pick, while rec-h
// only shows that the song is on Night Songs.
TEST(AlbumStages, ThePickIsFiledOnTheFilesAlbumFoundByTheReleaseSearch) {
  test::IdentificationRig rig(203);
  IdentificationRun run = rig.runWith({hint("Blue Morning", "The Lanterns")}, test::songTags());
  const Candidate pick =
      song("rec-p", "Blue Morning", "The Lanterns", 203, {group("rg-day", "Day Songs")});
  run.pick = ShazamPrimaryRules::scored(pick, true);
  // With these two lists filled, the expected calls contain no searchRecordings. The live album
  // test below leaves them empty and expects that search first.
  run.titleHits = {pick};
  run.titleCopies = {pick};
  // Another recording of the song on the file's album, farther from the file
  // than the pick: no own album copy, but the first hit.
  rig.db->script<Hits>("searchRecordingsOnRelease")
      .on("Blue Morning|The Lanterns|Night Songs|25|196...210",
          Hits{song("rec-h", "Blue Morning", "The Lanterns", 201,
                    {group("rg-night", "Night Songs")})});
  // The hit is looked up by its id before its album is used, so the lookup needs an answer of its
  // own that also carries rg-night.
  rig.scriptRecording("rec-h", song("rec-h", "Blue Morning", "The Lanterns", 201,
                                    {group("rg-night", "Night Songs")}));
  // Answers whatever the arguments are; the exact ones are checked in the call list below.
  rig.db->script<Editions>("songEditions").otherwise(AlbumEditions{"1999-03-01", {"1999-03-01"}});

  AlbumStages::run(run);

  // The whole list is compared, so an extra, missing, repeated or reordered call fails. The span
  // in the arguments is 203 minus and plus 7, which gives 196...210.
  EXPECT_EQ(rig.db->calls(),
            (std::vector<std::string>{
                "searchStudioAlbumRecordings(Blue Morning|The Lanterns|100|196...210)",
                "searchRecordingsOnRelease(Blue Morning|The Lanterns|Night Songs|25|196...210)",
                "lookupRecording(rec-h)", "songEditions(rg-night|Blue Morning|196...210)"}));
  EXPECT_EQ(run.ownAlbumChoice, IdentificationRun::OwnAlbumChoice::firstFileAlbumHit);
  ASSERT_TRUE(run.pick);
  // rec-p matches the file's 203 exactly and rec-h is 2 away, so the recording stays and only the
  // album title changes from Day Songs to Night Songs.
  EXPECT_EQ(run.pick->recordingID, "rec-p");
  EXPECT_EQ(run.pick->releaseGroupTitle, "Night Songs");
  EXPECT_FALSE(run.liveOnFileAlbum);
  EXPECT_EQ(offered(run), std::vector<std::string>{"rec-p"});
}

// Unlike the test before, the pick itself is replaced, because the copy found is on the file's own
// album and also closer in length.
TEST(AlbumStages, AnOwnLiveAlbumCopyIsTakenAtOnceWithoutAReleaseSearch) {
  test::IdentificationRig rig(203);
  TagSet tags = test::songTags();
  tags.album = "Night Songs Live";
  IdentificationRun run = rig.runWith({hint("Blue Morning", "The Lanterns")}, tags);
  // The pick is 3 away from the file's 203 and the live copy below only 0.5. Both lie within
  // 196...210.
  run.pick = ShazamPrimaryRules::scored(
      song("rec-p", "Blue Morning", "The Lanterns", 206, {group("rg-day", "Day Songs")}), true);
  const Candidate live = song("rec-live", "Blue Morning (Live)", "The Lanterns", 203.5,
                              {group("rg-live", "Night Songs Live", "Album", {"Live"})});
  rig.db->script<Hits>("searchStudioAlbumRecordings").otherwise(Hits{live});

  AlbumStages::run(run);

  // A live album is no plain album: nothing to mark.
  EXPECT_EQ(rig.db->calls(),
            (std::vector<std::string>{
                "searchRecordings(Blue Morning|The Lanterns|100|196...210)",
                "searchStudioAlbumRecordings(Blue Morning|The Lanterns|100|196...210)",
                "lookupRecording(rec-live)"}));
  ASSERT_TRUE(run.pick);
  EXPECT_EQ(run.pick->recordingID, "rec-live");
  EXPECT_EQ(run.pick->releaseGroupTitle, "Night Songs Live");
  // The flag starts unset in this test, so the stages themselves must have raised it.
  EXPECT_TRUE(run.liveOnFileAlbum);
}

// The whole run with the system's title-search and album stages; the final
// stages are stood in for and keep the run they receive.
struct WholeRun {
  // Only a reference is kept, so the rig must outlive this object and each call of identify.
  explicit WholeRun(test::IdentificationRig& rig) : rig(rig) {}

  IdentificationService::ReviewRow identify(const TagSet& tags) {
    ShazamPrimaryStages stages = ShazamPrimaryStages::standard();
    stages.finalStages = [this](IdentificationRun& run) {
      // The run is copied before the row is built, so a test can look at the pick and the options
      // as the earlier stages left them.
      atFinalStages = run;
      return std::optional(run.rowProposingNothing(run.options, run.leadHint));
    };
    const Fingerprint fingerprint = rig.service.fingerprintEngine->fingerprint(test::kSongPath);
    return rig.service.identifyShazamPrimary(test::kSongPath, tags, fingerprint, *rig.recognizer,
                                             *rig.db, stages);
  }

  test::IdentificationRig& rig;
  // Stays empty until the final stages are reached, so a value also proves that the run got that
  // far.
  std::optional<IdentificationRun> atFinalStages;
};

TEST(AlbumStages, ALookUpThatFailsCountsAsAnEmptyAnswerThroughTheWholeRun) {
  TagSet tags = test::songTags();
  tags.artist = "Carla";  // asked about as an alias of the heard artist
  tags.trackNumber = 3;
  // Indexed by the loop's bool: element 0 holds the run with a working database, element 1 the one
  // where requests fail.
  std::vector<std::string> calls[2];
  std::optional<IdentificationRun> runs[2];
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing);
    // A new rig for each pass keeps the recorded calls of one pass out of the other.
    test::IdentificationRig rig(203);
    rig.recognizer->heard = {hint("Blue Morning", "Ann feat. Bob", "USAB12300001")};
    if (failing) rig.db->failure = OrvellionError::musicBrainzLookupFailed("HTTP 503");
    WholeRun whole(rig);
    IdentificationService::ReviewRow row;
    EXPECT_NO_THROW(row = whole.identify(tags));
    EXPECT_EQ(row.current, tags);
    calls[failing] = rig.db->calls();
    runs[failing] = whole.atFinalStages;
  }
  EXPECT_EQ(calls[true], calls[false]);
  // The full credit is searched first, then the main artist without the featured one. Only after
  // both came back empty is the file's artist compared with Ann.
  EXPECT_EQ(calls[true],
            (std::vector<std::string>{"lookupByISRC(USAB12300001)",
                                      "searchRecordings(Blue Morning|Ann feat. Bob|100|196...210)",
                                      "searchRecordings(Blue Morning|Ann|100|196...210)",
                                      "artist(Carla|Ann)"}));
  // Both copies are dereferenced below, which is undefined for an empty optional, so the test has
  // to stop here if one is missing.
  ASSERT_TRUE(runs[true] && runs[false]);
  EXPECT_FALSE(runs[true]->pick);
  EXPECT_TRUE(runs[true]->options.empty());
  EXPECT_TRUE(runs[false]->options.empty());
}

TEST(AlbumStages, ALookUpThatFailsCountsAsAnEmptyAnswerInEveryAlbumStage) {
  std::vector<std::string> calls[2];
  std::optional<IdentificationRun> runs[2];
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing);
    test::IdentificationRig rig(203);
    TagSet tags = test::songTags();
    tags.album = "Day Songs";  // not among the pick's albums
    IdentificationRun run = rig.runWith({hint("Blue Morning", "The Lanterns")}, tags);
    // The credit names Ann beside the heard artist. That is why the release search is expected
    // twice, first with The Lanterns and then with Ann.
    run.pick = ShazamPrimaryRules::scored(song("rec-p", "Blue Morning", "Ann & The Lanterns", 203,
                                               {group("rg-night", "Night Songs")}),
                                          true);
    run.isrcPool = {*run.pick};
    if (failing) rig.db->failure = OrvellionError::musicBrainzLookupFailed("HTTP 503");
    EXPECT_NO_THROW(AlbumStages::run(run));
    calls[failing] = rig.db->calls();
    runs[failing] = run;
  }
  EXPECT_EQ(calls[true], calls[false]);
  EXPECT_EQ(calls[true],
            (std::vector<std::string>{
                "searchRecordings(Blue Morning|The Lanterns|100|196...210)",
                "searchStudioAlbumRecordings(Blue Morning|The Lanterns|100|196...210)",
                "searchRecordingsOnRelease(Blue Morning|The Lanterns|Day Songs|25|196...210)",
                "searchRecordingsOnRelease(Blue Morning|Ann|Day Songs|25|196...210)",
                "songEditions(rg-night|Blue Morning|196...210)"}));
  EXPECT_EQ(runs[true]->pick, runs[false]->pick);
  // Neither release search finds the pick on Day Songs, so it stays on the one album it came with.
  EXPECT_EQ(runs[true]->pick->releaseGroupTitle, "Night Songs");
  EXPECT_EQ(runs[true]->options, runs[false]->options);
  EXPECT_EQ(runs[true]->liveOnFileAlbum, runs[false]->liveOnFileAlbum);
}

}  // namespace
}  // namespace orv
