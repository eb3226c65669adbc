// Stage 10: the album homes of the pick, the albums that hold the song only in
// later editions, and the hand-over to the album cut or the final stages.
#include <gtest/gtest.h>

#include <stop_token>

#include "identification/album_home_stages.h"
#include "identification_rig.h"
#include "matching/album_choice.h"
#include "recognition/copy_rules.h"

namespace orv {
namespace {

using test::group;
using test::hint;
using test::song;
using Editions = std::optional<AlbumEditions>;

// The song came out with the album; it came only with a reissue.
const AlbumEditions kOriginal{"1999-03-01", {"1999-03-01"}};
// The two dates differ: the album is from 1999 and the song is listed for the 2004 edition alone.
// This is the answer that gets an album marked.
const AlbumEditions kLater{"1999-03-01", {"2004-10-11"}};

// The arguments are group, title and length window. The title has no "(Live)" even when the pick
// is a live take, so one form serves both kinds of case.
std::string editionsOf(const std::string& group) {
  return "songEditions(" + group + "|Blue Morning|196...210)";
}

// Stands in for the album cut: records the run it was handed.
struct WatchedAlbumCut {
  // A copy of the run, so it shows the state at the hand-over even if the stage changes the run
  // afterwards. It stays empty when the album cut is not taken.
  std::optional<IdentificationRun> handed;
  // The returned function keeps a pointer to this object, so the object must stay in place until
  // the stage has run.
  AlbumHomeStages::AlbumCut cut() {
    return [this](IdentificationRun& run) { handed = run; };
  }
};

// The pointer leads into the candidate's own list and is valid as long as that list is unchanged.
// The result is null when no group has the id.
const ReleaseGroupRef* groupWithID(const Candidate& candidate, const std::string& id) {
  for (const ReleaseGroupRef& g : candidate.releaseGroups) {
    if (g.id == id) return &g;
  }
  return nullptr;
}

// calls holds the questions in the order expected, album is the title the pick should end up
// under, and laterEditionOnly holds the ids that should carry the mark.
struct HomesCase {
  std::string name;
  std::string heardTitle;
  std::string pickTitle;
  bool cancelled;
  std::vector<std::string> calls;
  std::string album;
  std::vector<std::string> laterEditionOnly;
};

// For a live take the other studio album, rg-day, is marked without a question, so this happens in
// a cancelled task too. For a studio take the marks come from the answers: rg-night is marked, the
// pick moves on to rg-day, and rg-day holds the song from the start. When such a task is cancelled
// nothing is asked or marked, and the pick keeps its album.
TEST(AlbumHomeStages, LiveTakesKeepTheirLiveHomesAndLaterEditionsAreMarked) {
  const HomesCase cases[] = {
      // The other studio album gives way to the live album; the file's album
      // has the song from the start.
      {"a live take heard live",
       "Blue Morning (Live)",
       "Blue Morning (Live)",
       false,
       {editionsOf("rg-night")},
       "Night Songs",
       {"rg-day"}},
      {"the same in a cancelled task",
       "Blue Morning (Live)",
       "Blue Morning (Live)",
       true,
       {},
       "Night Songs",
       {"rg-day"}},
      // The file's album has the song only in a reissue: the next album is asked.
      {"a studio take",
       "Blue Morning",
       "Blue Morning",
       false,
       {editionsOf("rg-night"), editionsOf("rg-day")},
       "Day Songs",
       {"rg-night"}},
      {"a studio take in a cancelled task",
       "Blue Morning",
       "Blue Morning",
       true,
       {},
       "Night Songs",
       {}},
  };
  for (const HomesCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::IdentificationRig rig(203);
    IdentificationRun run = rig.runWith({hint(c.heardTitle, "The Lanterns")}, test::songTags());
    Candidate pick = ShazamPrimaryRules::scored(
        song("rec-p", c.pickTitle, "The Lanterns", 203,
             {group("rg-live", "Live at Dusk", "Album", {"Live"}), group("rg-night", "Night Songs"),
              group("rg-day", "Day Songs")}),
        true);
    // The pick starts out under Night Songs, the second group. A different album after the stage
    // is therefore the stage's own choice.
    pick = CandidateSelection::resolving(pick, pick.releaseGroups[1]);
    run.pick = pick;
    run.titleHits = {pick};
    run.titleCopies = {pick};
    std::stop_source stop;
    run.stop = stop.get_token();
    // The stop comes before the stage starts, so not even the first question is asked.
    if (c.cancelled) stop.request_stop();
    // The same album gives opposite answers by case: for the studio take the song came with a
    // reissue, for the live take it was there from the start.
    rig.db->script<Editions>("songEditions")
        .on("rg-night|Blue Morning|196...210", c.pickTitle == "Blue Morning" ? kLater : kOriginal);
    rig.db->script<Editions>("songEditions").on("rg-day|Blue Morning|196...210", kOriginal);
    WatchedAlbumCut albumCut;

    AlbumHomeStages::run(run, albumCut.cut());

    EXPECT_EQ(rig.db->calls(), c.calls);
    ASSERT_TRUE(run.pick);
    EXPECT_EQ(run.pick->releaseGroupTitle, c.album);
    for (const std::string id : {"rg-live", "rg-night", "rg-day"}) {
      const bool marked = std::find(c.laterEditionOnly.begin(), c.laterEditionOnly.end(), id) !=
                          c.laterEditionOnly.end();
      // A mark that was never set reads the same as false, so the test does not tell "asked and
      // fine" from "not asked". The list of calls above covers that difference.
      EXPECT_EQ(groupWithID(*run.pick, id)->isLaterEditionOnly.value_or(false), marked) << id;
    }
    // Album homes: no album cut; the options are ranked here.
    EXPECT_FALSE(albumCut.handed);
    // The run holds the pick, a title hit and a title copy of one recording, and it is offered
    // once.
    ASSERT_EQ(run.options.size(), 1u);
    EXPECT_EQ(run.options.front().candidate.recordingID, "rec-p");
  }
}

// One condition for the hand-over. change alters a run that would otherwise go to the album cut,
// and by default it does nothing.
struct CutCase {
  std::string name;
  bool takesCut;
  std::function<void(IdentificationRun&)> change = [](IdentificationRun&) {};
};

// The album cut needs a pick without an album home, a track number, a title and artist in the
// tags, and a heard title that agrees with the tags. Track number 0 is a number and passes; a
// missing one does not.
TEST(AlbumHomeStages, APickWithoutAlbumHomeGoesToTheAlbumCutWhenTheTagsNameTheSong) {
  const CutCase cases[] = {
      {"a single, a numbered track of the heard title", true},
      {"track number 0 counts", true, [](IdentificationRun& run) { run.current.trackNumber = 0; }},
      {"an album home, however its type is spelled", false,
       [](IdentificationRun& run) {
         run.pick->releaseGroups.push_back(group("rg-live", "Live", "album", {"Live"}));
       }},
      {"a various-artists compilation is no home", true,
       [](IdentificationRun& run) {
         // The same compilation type, but marked as various artists: it is added to the pick and
         // still gives it no home, so the cut is taken.
         ReleaseGroupRef various = group("rg-va", "Hits", "Album", {"Compilation"});
         various.isVariousArtists = true;
         run.pick->releaseGroups.push_back(various);
       }},
      {"no pick", false, [](IdentificationRun& run) { run.pick.reset(); }},
      {"no track number", false, [](IdentificationRun& run) { run.current.trackNumber.reset(); }},
      {"a blank title", false, [](IdentificationRun& run) { run.current.title = " \n"; }},
      {"no artist", false, [](IdentificationRun& run) { run.current.artist.reset(); }},
      {"another title heard", false,
       [](IdentificationRun& run) { run.leadHint->title = "Grey Evening"; }},
      {"no title heard", false, [](IdentificationRun& run) { run.leadHint->title.reset(); }},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::IdentificationRig rig(203);
    TagSet tags = test::songTags();
    // The spaces around the title must not keep it from matching the heard title.
    tags.title = "  Blue Morning ";
    tags.trackNumber = 4;
    IdentificationRun run = rig.runWith({hint("Blue Morning", "The Lanterns")}, tags);
    run.pick = song("rec-p", "Blue Morning", "The Lanterns", 203,
                    {group("rg-single", "Blue Morning", "Single")});
    // The pool gets its copy before the change is made, so one option is left even in the case
    // without a pick.
    run.isrcPool = {*run.pick};
    run.liveOnFileAlbum = true;
    // A leftover from an earlier stage. It has to be gone at the hand-over as well as at the end,
    // so that an old cut is not taken for a new one.
    run.albumCutCopy = song("rec-old", "Blue Morning", "The Lanterns", 203);
    c.change(run);
    WatchedAlbumCut albumCut;

    AlbumHomeStages::run(run, albumCut.cut());

    EXPECT_TRUE(rig.db->calls().empty());  // no plain album to ask about
    EXPECT_FALSE(run.albumCutCopy);
    // The stage passes this flag on and does not reset it, whether or not the cut is taken.
    EXPECT_TRUE(run.liveOnFileAlbum);
    EXPECT_EQ(albumCut.handed.has_value(), c.takesCut);
    if (c.takesCut) {
      // Handed over with the pick and the flag; the album cut ranks the options.
      EXPECT_EQ(albumCut.handed->pick, run.pick);
      EXPECT_TRUE(albumCut.handed->liveOnFileAlbum);
      EXPECT_FALSE(albumCut.handed->albumCutCopy);
      EXPECT_TRUE(run.options.empty());
    } else {
      EXPECT_EQ(run.options.size(), 1u);
    }
  }
}

// All the conditions for the album cut are met, so the stop alone keeps the stage from handing
// over.
TEST(AlbumHomeStages, ACancelledTaskTakesNoAlbumCut) {
  test::IdentificationRig rig(203);
  TagSet tags = test::songTags();
  tags.trackNumber = 4;
  IdentificationRun run = rig.runWith({hint("Blue Morning", "The Lanterns")}, tags);
  run.pick = song("rec-p", "Blue Morning", "The Lanterns", 203);
  std::stop_source stop;
  run.stop = stop.get_token();
  stop.request_stop();
  WatchedAlbumCut albumCut;
  AlbumHomeStages::run(run, albumCut.cut());
  EXPECT_FALSE(albumCut.handed);
  EXPECT_TRUE(rig.db->calls().empty());
}

// The options are the title hits in their own order, followed by the pool. Neither version nor
// length filters them: the remix is offered, and so is the pooled copy at 230 s, which is 27 s
// from the file.
TEST(AlbumHomeStages, TheOptionsComeFromEveryTitleHitAndTheISRCPool) {
  test::IdentificationRig rig(203);
  IdentificationRun run = rig.runWith({hint("Blue Morning", "The Lanterns")}, test::songTags());
  const Candidate copy =
      song("rec-1", "Blue Morning", "The Lanterns", 203, {group("rg-night", "Night Songs")});
  const Candidate remix = song("rec-remix", "Blue Morning (Remix)", "The Lanterns", 203,
                               {group("rg-remix", "Remixes", "Album")});
  const Candidate pooled =
      song("rec-pool", "Blue Morning", "The Lanterns", 230, {group("rg-day", "Day Songs")});
  run.titleHits = {remix, copy};
  run.titleCopies = {copy};  // what the pick is made of, not what is offered
  run.isrcPool = {pooled};

  // Without a pick the hand-over must not happen, and a call to this function fails the test.
  AlbumHomeStages::run(run, [](IdentificationRun&) { ADD_FAILURE() << "no album cut"; });

  std::vector<std::string> offered;
  for (const auto& option : run.options) offered.push_back(option.candidate.recordingID);
  EXPECT_EQ(offered, (std::vector<std::string>{"rec-remix", "rec-1", "rec-pool"}));
  // The candidate went in with a list of groups, and the option comes out with an album chosen
  // from it.
  EXPECT_EQ(run.options[1].candidate.releaseGroupTitle, "Night Songs");
  EXPECT_TRUE(rig.db->calls().empty());  // no pick, nothing to mark
}

// This test goes through the whole service and not just the stage, so it also shows that the
// stages before and after this one cope with a missing length and a missing pick.
TEST(AlbumHomeStages, AHeardSongOfUnknownLengthIsOfferedItsTitleHits) {
  // No length: no title hit is a copy of the heard song, so there is no pick;
  // the row still offers what the title search found, and asks nothing more.
  test::IdentificationRig rig(0);
  rig.recognizer->heard = {hint("Blue Morning", "The Lanterns"),
                           hint("Blue Morning", "The Lanterns")};
  // The window is nil because a length of 0 counts as unknown. One hit is exactly as long as other
  // tests' files and the other is 7 s longer, but with nothing to compare them to, neither becomes
  // the pick.
  rig.scriptSearch(
      "Blue Morning|The Lanterns|100|nil",
      {song("rec-2", "Blue Morning", "The Lanterns", 203, {group("rg-night", "Night Songs")}),
       song("rec-1", "Blue Morning", "The Lanterns", 210,
            {group("rg-best", "Best Of", "Album", {"Compilation"})})});

  const auto row = rig.service.identify(test::kSongPath, test::songTags());

  EXPECT_EQ(rig.db->calls(),
            std::vector<std::string>{"searchRecordings(Blue Morning|The Lanterns|100|nil)"});
  EXPECT_FALSE(row.verdict.isConfident);
  // With no pick, the row proposes the file's own tags unchanged.
  EXPECT_EQ(row.proposed, test::songTags());
  // The options keep the order of the search's answer.
  EXPECT_EQ(test::optionIDs(row.options), (std::vector<std::string>{"rec-2", "rec-1"}));
  EXPECT_EQ(row.shazamHint, rig.recognizer->heard.front());
}

}  // namespace
}  // namespace orv
