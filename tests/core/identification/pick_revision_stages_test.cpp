// Stages 7 and 9 and the end of stage 8: a copy of the file's own album
// replacing the pick, or the pick merged with its album copies and filed anew.
#include <gtest/gtest.h>

#include "identification/pick_revision_stages.h"
#include "identification_rig.h"
#include "matching/album_choice.h"
#include "recognition/copy_rules.h"
#include "support/orvellion_error.h"

namespace orv {
namespace {

using test::group;
using test::hint;
using test::song;
using Choice = IdentificationRun::OwnAlbumChoice;

TEST(PickRevisionStages, TheOwnLiveAlbumCopyBecomesThePickEvenWhenItsLookUpFails) {
  test::IdentificationRig rig(203);
  TagSet tags = test::songTags();
  tags.album = "Night Songs Live";
  IdentificationRun run = rig.runWith({hint("Blue Morning (Live)", "The Lanterns")}, tags);
  run.pick = song("rec-p", "Blue Morning", "The Lanterns", 206, {group("rg-day", "Day Songs")});
  run.ownLiveAlbumCopy = song("rec-live", "Blue Morning (Live)", "The Lanterns", 203.5,
                              {group("rg-best", "Best Of", "Album", {"Compilation"}),
                               group("rg-live", "Night Songs Live", "Album", {"Live"})});
  rig.db->script<std::optional<Candidate>>("lookupRecording")
      .otherwise(std::vector<test::ScriptedMusicDatabase::Answer<std::optional<Candidate>>>{
          OrvellionError::musicBrainzLookupFailed("HTTP 503")});

  PickRevisionStages::takeOwnLiveAlbumCopy(run);

  EXPECT_EQ(rig.db->calls(), std::vector<std::string>{"lookupRecording(rec-live)"});
  ASSERT_TRUE(run.pick);
  EXPECT_EQ(run.pick->recordingID, "rec-live");
  EXPECT_EQ(run.pick->score, 1.0);
  EXPECT_EQ(run.pick->sources, 200);
  EXPECT_EQ(run.pick->releaseGroupTitle, "Night Songs Live");
  EXPECT_TRUE(run.liveOnFileAlbum);
}

struct RoadCase {
  std::string name;
  Choice choice;
  bool merged;  // stage 9 rather than the copy in the pick's place
  std::string recording;
  std::vector<std::string> groups;
  std::string album;
  bool live;
};

TEST(PickRevisionStages, TheOwnAlbumDecisionSettlesThePick) {
  const RoadCase cases[] = {
      {"the own album copy",
       Choice::ownAlbumCopy,
       false,
       "rec-c",
       {"rg-night"},
       "Night Songs",
       false},
      {"the own live album copy",
       Choice::ownLiveAlbumCopy,
       false,
       "rec-c",
       {"rg-night"},
       "Night Songs",
       true},
      // Another recording of the song lends its album to the pick.
      {"the first file-album hit",
       Choice::firstFileAlbumHit,
       true,
       "rec-p",
       {"rg-day", "rg-best", "rg-night"},
       "Night Songs",
       false},
      // Nothing new, but the pick is filed anew over its own and its copies' albums.
      {"nothing completed", Choice::none, true, "rec-p", {"rg-day", "rg-best"}, "Day Songs", false},
  };
  for (const RoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::IdentificationRig rig(203);
    IdentificationRun run = rig.runWith({hint("Blue Morning", "The Lanterns")}, test::songTags());
    const ReleaseGroupRef best = group("rg-best", "Best Of", "Album", {"Compilation"});
    // The pick as stage 5 filed it, under its compilation.
    run.pick = CandidateSelection::resolving(
        ShazamPrimaryRules::scored(song("rec-p", "Blue Morning", "The Lanterns", 206,
                                        {group("rg-day", "Day Songs"), best}),
                                   true),
        best);
    run.albumCopies = {song("rec-a", "Blue Morning", "The Lanterns", 204, {best})};
    run.ownAlbumChoice = c.choice;
    if (c.choice != Choice::none) {
      run.completedAlbumCopy =
          song("rec-c", "Blue Morning", "The Lanterns", 203, {group("rg-night", "Night Songs")});
    }
    run.liveOnFileAlbum = !c.live;

    PickRevisionStages::settle(run);

    EXPECT_TRUE(rig.db->calls().empty());
    ASSERT_TRUE(run.pick);
    EXPECT_EQ(run.pick->recordingID, c.recording);
    EXPECT_EQ(run.pick->recordingDuration, c.merged ? 206 : 203);
    EXPECT_EQ(run.pick->score, 1.0);
    EXPECT_EQ(test::groupIDs(*run.pick), c.groups);
    EXPECT_EQ(run.pick->releaseGroupTitle, c.album);
    EXPECT_EQ(run.liveOnFileAlbum, c.live);
  }
}

}  // namespace
}  // namespace orv
