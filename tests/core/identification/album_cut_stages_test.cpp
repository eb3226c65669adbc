// Stage 11, the album cut: the entry test, the studio-album search, the
// completion of at most three cuts, their places on plain albums, the
// later-edition marking, the failure paths, and the options it leaves.
#include <gtest/gtest.h>

#include <memory>
#include <stop_token>

#include "identification/album_cut_stages.h"
#include "identification/album_home_stages.h"
#include "identification_rig.h"
#include "recognition/review_reason.h"
#include "support/orvellion_error.h"
#include "support/task_context.h"

namespace orv {
namespace {

using test::group;
using test::hint;
using test::song;
using Hits = std::vector<Candidate>;
using Place = std::optional<AlbumTrackPlace>;
using Calls = std::vector<std::string>;

// The stage's first question. The 7 s on either side of 203 s are also the limit a cut must keep
// after its look-up.
const std::string kSearch = "searchStudioAlbumRecordings(Blue Morning|The Lanterns|100|196...210)";

// The stage compares the places it is told with this track number, and without one it is skipped.
TagSet trackFive() {
  TagSet tags = test::songTags();
  tags.trackNumber = 5;
  return tags;
}

// A cut as the studio-album search finds it: on one plain album.
Candidate cut(const std::string& id, double length, std::vector<ReleaseGroupRef> groups = {}) {
  // The default group is built from the id, so cut-2 is on rg-cut-2. The expected place questions
  // below rely on that pattern.
  if (groups.empty()) groups = {group("rg-" + id, "Album " + id)};
  return song(id, "Blue Morning", "The Lanterns", length, std::move(groups));
}

// The length in the question is the file's 203 s, not the cut's own: a cut of 203.5 s or 210 s is
// still asked about with 203.
std::string placeAsked(const std::string& group, const std::string& id,
                       const std::string& title = "Blue Morning") {
  return "songTrackPlace(" + group + "|" + id + "|" + title + "|203)";
}

// The disc count and track count are fixed, since these tests turn on the track alone.
AlbumTrackPlace atTrack(std::int64_t track, std::int64_t disc = 1) {
  return AlbumTrackPlace{disc, 2, track, 12};
}

// A run that passes the entry test: a track number, a title that agrees with the hint, an artist,
// and a pick without an album home. Each test then scripts the answers or takes one of these
// conditions away.
struct AlbumCutRig {
  explicit AlbumCutRig(TagSet tags = trackFive()) {
    run = rig.runWith({hint("Blue Morning", "The Lanterns")}, std::move(tags));
    // Heard on a compilation only: no album home.
    run.pick = song("rec-pick", "Blue Morning", "The Lanterns", 203,
                    {group("rg-comp", "Hits", "Album", {"Compilation"})});
    // The hits are copies of the pick, so a test that later resets or changes run.pick still has
    // an option to rank.
    run.titleHits = {*run.pick};
    run.titleCopies = {*run.pick};
    // The token belongs to the rig's own stop source, so a test can cancel in the middle of a
    // question through r.stop.
    run.stop = stop.get_token();
  }

  // An answer can be a list of hits or a failure, so the same helper scripts both. It replies to
  // the exact arguments of kSearch.
  void search(std::vector<test::ScriptedMusicDatabase::Answer<Hits>> answers) {
    rig.db->script<Hits>("searchStudioAlbumRecordings")
        .on("Blue Morning|The Lanterns|100|196...210", std::move(answers));
  }
  // The arguments are group, recording, title and file length, in the order placeAsked writes
  // them.
  void place(const std::string& arguments,
             std::vector<test::ScriptedMusicDatabase::Answer<Place>> a) {
    rig.db->script<Place>("songTrackPlace").on(arguments, std::move(a));
  }
  void runStage() { AlbumCutStages::run(run); }

  test::IdentificationRig rig{203};
  std::stop_source stop;
  IdentificationRun run;
};

// The search lists the farthest cut first, yet cut-near is looked up first: it is 0.5 s off,
// against 1 s, 2 s and 6 s for the others. Its first plain album has the song at track 3, its
// second at track 5, which is the file's number. That ends the search, so neither rg-3 nor another
// cut is asked about.
TEST(AlbumCutStage, TheClosestCutPlacedAtTheFilesTrackBecomesTheAlbumCutCopy) {
  AlbumCutRig r;
  r.search({Hits{cut("cut-far", 209), cut("cut-near", 203.5), cut("cut-mid", 205),
                 cut("cut-other", 204, {group("rg-x", "Other")})}});
  // Completed: placed at track 3 on its first album, at 5 (second disc) on its
  // second; an EP and a live album are never asked.
  Candidate completed = cut("cut-near", 203.5,
                            {group("rg-ep", "Blue EP", "EP"), group("rg-1", "First"),
                             group("rg-live", "Live", "Album", {"Live"}), group("rg-2", "Second"),
                             group("rg-3", "Third")});
  r.rig.scriptRecording("cut-near", completed);
  r.place("rg-1|cut-near|Blue Morning|203", {Place{atTrack(3)}});
  // The match is on disc 2, so a place on a later disc is accepted when the track number fits.
  r.place("rg-2|cut-near|Blue Morning|203", {Place{atTrack(5, 2)}});
  auto box = std::make_shared<ShazamPrimaryRules::ReasonBox>();
  // The stage writes its text through this task-local value, so the binding must exist before the
  // stage runs. The test keeps its own pointer to the box and reads the text from it afterwards.
  TaskLocal<std::shared_ptr<ShazamPrimaryRules::ReasonBox>>::Binding bound(
      ShazamPrimaryRules::reviewReason(), box);

  r.runStage();

  EXPECT_EQ(r.rig.db->calls(),
            (Calls{kSearch, "lookupRecording(cut-near)", placeAsked("rg-1", "cut-near"),
                   placeAsked("rg-2", "cut-near"),
                   // The marking's one question: the song came with the album.
                   "songEditions(rg-1|Blue Morning|196...210)"}));
  EXPECT_EQ(r.run.albumCutCopy, completed);  // as completed: not scored, not resolved
  EXPECT_EQ(box->albumCut, "The Lanterns - Blue Morning");
  // The cut is handed on in its own field and is not among the options, which are still made from
  // the title hits.
  EXPECT_EQ(r.run.options, AlbumHomeStages::options(r.run));
  ASSERT_EQ(r.run.options.size(), 1u);
  EXPECT_EQ(r.run.options[0].candidate.recordingID, "rec-pick");
}

// cut-1 fails its second length test after the look-up (210.01 - 203 = 7.01 s) but still uses up
// one of the three tries, so cut-4 is never looked up in its stead. cut-3 and cut-4 are equally
// far off, and cut-3 gets the last try.
TEST(AlbumCutStage, OnlyTheThreeClosestCutsAreTriedAndEachMustStayWithinSevenSeconds) {
  AlbumCutRig r;
  r.search({Hits{cut("cut-1", 203), cut("cut-2", 204), cut("cut-3", 210), cut("cut-4", 210)}});
  // The look-up finds cut-1 longer than the search said: passed over.
  r.rig.scriptRecording("cut-1", cut("cut-1", 210.01));
  r.rig.scriptRecording("cut-2", cut("cut-2", 204));
  // Track 4 is not the file's track 5, so this cut fails on its one album and the stage goes on to
  // the next cut.
  r.place("rg-cut-2|cut-2|Blue Morning|203", {Place{atTrack(4)}});
  // cut-3 is exactly 7 s longer: asked.
  r.rig.scriptRecording("cut-3", cut("cut-3", 210));

  r.runStage();

  EXPECT_EQ(r.rig.db->calls(), (Calls{kSearch, "lookupRecording(cut-1)", "lookupRecording(cut-2)",
                                      placeAsked("rg-cut-2", "cut-2"), "lookupRecording(cut-3)",
                                      placeAsked("rg-cut-3", "cut-3")}));
  EXPECT_FALSE(r.run.albumCutCopy);
}

TEST(AlbumCutStage, FailedQuestionsCountAsEmptyAnswers) {
  {
    // A failed search leaves no cuts, but the options are ranked all the same.
    SCOPED_TRACE("the search fails: nothing else is asked");
    AlbumCutRig r;
    r.search({test::lookupFailure()});
    r.runStage();
    EXPECT_EQ(r.rig.db->calls(), Calls{kSearch});
    EXPECT_FALSE(r.run.albumCutCopy);
    EXPECT_EQ(r.run.options.size(), 1u);
  }
  {
    SCOPED_TRACE("the look-up fails and the first place question fails");
    AlbumCutRig r;
    // Both groups come with the search's answer. When the look-up fails, the stage goes on with
    // these, and the second one holds the place.
    const Candidate found = cut("cut-1", 203, {group("rg-1", "First"), group("rg-2", "Second")});
    r.search({Hits{found}});
    r.rig.db->script<std::optional<Candidate>>("lookupRecording")
        .on("cut-1", {test::lookupFailure()});
    // This failure counts as "not placed here", so the next album is asked and not the next cut.
    r.place("rg-1|cut-1|Blue Morning|203", {test::lookupFailure()});
    r.place("rg-2|cut-1|Blue Morning|203", {Place{atTrack(5)}});
    r.runStage();
    EXPECT_EQ(r.rig.db->calls(),
              (Calls{kSearch, "lookupRecording(cut-1)", placeAsked("rg-1", "cut-1"),
                     placeAsked("rg-2", "cut-1"), "songEditions(rg-1|Blue Morning|196...210)"}));
    EXPECT_EQ(r.run.albumCutCopy, found);  // the search's copy with its groups
  }
  {
    SCOPED_TRACE("every place question fails");
    AlbumCutRig r;
    r.search({Hits{cut("cut-1", 203), cut("cut-2", 203)}});
    r.rig.db->script<Place>("songTrackPlace").otherwise({test::lookupFailure()});
    r.runStage();
    // Two cuts with one album each give two questions: a failure neither ends the stage nor is
    // asked again.
    EXPECT_EQ(r.rig.db->calls("songTrackPlace").size(), 2u);
    EXPECT_FALSE(r.run.albumCutCopy);
  }
}

// The cut passes the place test first and is dropped afterwards, by the marking. Its one album
// came out on 1999-03-01, but the song is listed for the edition of 2004-10-11 alone, so no plain
// album is left to stand for the cut.
TEST(AlbumCutStage, ACutWhosePlainAlbumsAllHoldTheSongOnlyInLaterEditionsIsDropped) {
  AlbumCutRig r;
  ReleaseGroupRef first = group("rg-1", "First");
  first.firstReleaseDate = "1999-03-01";
  r.search({Hits{cut("cut-1", 203, {first})}});
  r.place("rg-1|cut-1|Blue Morning|203", {Place{atTrack(5)}});
  r.rig.db->script<std::optional<AlbumEditions>>("songEditions")
      .on("rg-1|Blue Morning|196...210", AlbumEditions{"1999-03-01", {"2004-10-11"}});
  auto box = std::make_shared<ShazamPrimaryRules::ReasonBox>();
  // A sentinel. The stage got past the entry test, so it must overwrite the text, with an empty
  // one when no cut remains.
  box->albumCut = "untouched";
  TaskLocal<std::shared_ptr<ShazamPrimaryRules::ReasonBox>>::Binding bound(
      ShazamPrimaryRules::reviewReason(), box);

  r.runStage();

  EXPECT_EQ(r.rig.db->calls().back(), "songEditions(rg-1|Blue Morning|196...210)");
  EXPECT_FALSE(r.run.albumCutCopy);
  EXPECT_EQ(box->albumCut, "");
}

// Each case removes one condition of entry. A skipped stage asks nothing and leaves the review
// text as it was, but it still clears an old cut and ranks the options.
TEST(AlbumCutStage, TheEntryTestSkipsTheStageButTheOptionsAreStillRanked) {
  struct Case {
    std::string name;
    std::function<void(IdentificationRun&)> change;
  };
  const Case cases[] = {
      {"no pick", [](IdentificationRun& run) { run.pick.reset(); }},
      {"the pick has an album home",
       [](IdentificationRun& run) {
         // The type is in lower case and the album is live, and it still counts as a home.
         run.pick->releaseGroups.push_back(group("rg-a", "Night Songs", "album", {"Live"}));
       }},
      {"no track number", [](IdentificationRun& run) { run.current.trackNumber.reset(); }},
      {"a blank title", [](IdentificationRun& run) { run.current.title = " \n"; }},
      {"no artist", [](IdentificationRun& run) { run.current.artist.reset(); }},
      {"the hint is another title",
       [](IdentificationRun& run) { run.leadHint->title = "Grey Evening"; }},
      {"the hint has no title", [](IdentificationRun& run) { run.leadHint->title.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AlbumCutRig r;
    // The search has a usable answer ready, so a run that got past the entry test would show up in
    // the recorded calls.
    r.search({Hits{cut("cut-1", 203)}});
    // A cut from before the stage, which must not survive a skip. The change comes after it, so
    // each case starts from the same full run.
    r.run.albumCutCopy = cut("stale", 203);
    c.change(r.run);
    auto box = std::make_shared<ShazamPrimaryRules::ReasonBox>();
    box->albumCut = "untouched";
    TaskLocal<std::shared_ptr<ShazamPrimaryRules::ReasonBox>>::Binding bound(
        ShazamPrimaryRules::reviewReason(), box);

    r.runStage();

    EXPECT_TRUE(r.rig.db->calls().empty());
    EXPECT_FALSE(r.run.albumCutCopy);
    EXPECT_EQ(box->albumCut, "untouched");
    EXPECT_EQ(r.run.options, AlbumHomeStages::options(r.run));
    // Even without a pick there is an option, because the title hits still hold a copy of it.
    EXPECT_FALSE(r.run.options.empty());
  }
}

TEST(AlbumCutStage, CancellationStopsTheQuestionsAndKeepsAPlacedCutUnmarked) {
  {
    SCOPED_TRACE("cancelled during the search");
    AlbumCutRig r;
    r.search({Hits{cut("cut-1", 203)}});
    // The stop arrives during the search. The hits are returned but not followed up: no cut is
    // looked up.
    r.rig.db->onCall = [&](const std::string& call) {
      if (call == kSearch) r.stop.request_stop();
    };
    r.runStage();
    EXPECT_EQ(r.rig.db->calls(), Calls{kSearch});
    EXPECT_FALSE(r.run.albumCutCopy);
    EXPECT_EQ(r.run.options.size(), 1u);
  }
  {
    SCOPED_TRACE("cancelled while the placing question is asked");
    AlbumCutRig r;
    r.search({Hits{cut("cut-1", 203, {group("rg-1", "First"), group("rg-2", "Second")})}});
    r.place("rg-1|cut-1|Blue Morning|203", {Place{atTrack(5)}});
    r.rig.db->onCall = [&](const std::string& call) {
      // The stop arrives while the placing question is open. Its answer still counts, so the cut
      // is kept, but the later-edition question is no longer asked. A cancelled run can therefore
      // keep a cut that the marking might have dropped.
      if (call.starts_with("songTrackPlace")) r.stop.request_stop();
    };
    r.runStage();
    EXPECT_EQ(r.rig.db->calls(),
              (Calls{kSearch, "lookupRecording(cut-1)", placeAsked("rg-1", "cut-1")}));
    ASSERT_TRUE(r.run.albumCutCopy);
    EXPECT_EQ(r.run.albumCutCopy->recordingID, "cut-1");
  }
}

TEST(AlbumCutStage, TheSearchTitleAndThePlaceTitle) {
  {
    SCOPED_TRACE("the search title is the file title's search form");
    TagSet tags = trackFive();
    // The outer spaces and the featured artist are taken off for the search, so the call equals
    // kSearch. No answer is scripted for it, and the stage ends there.
    tags.title = " Blue Morning (feat. Ann) ";
    AlbumCutRig r(tags);
    r.runStage();
    EXPECT_EQ(r.rig.db->calls(), Calls{kSearch});
  }
  {
    SCOPED_TRACE("a completed copy without a title is placed under the file's title");
    AlbumCutRig r;
    r.search({Hits{cut("cut-1", 203)}});
    Candidate untitled = cut("cut-1", 203);
    // The look-up replaces the search's copy, title included, so the title for the place question
    // has to come from the file's tags.
    untitled.title.reset();
    r.rig.scriptRecording("cut-1", untitled);
    r.runStage();
    EXPECT_EQ(r.rig.db->calls().back(), placeAsked("rg-cut-1", "cut-1"));
  }
  {
    SCOPED_TRACE("no file length: searched without a window, no cut qualifies");
    // A length of 0 counts as unknown, so the window is nil. The distance of a cut cannot be
    // measured either, and the 203 s cut is not even looked up. AlbumCutRig always uses 203 s, so
    // this case builds its own rig.
    test::IdentificationRig rig(0);
    IdentificationRun run = rig.runWith({hint("Blue Morning", "The Lanterns")}, trackFive());
    run.pick = song("rec-pick", "Blue Morning", "The Lanterns", 203);
    rig.db->script<Hits>("searchStudioAlbumRecordings").otherwise(Hits{cut("cut-1", 203)});
    AlbumCutStages::run(run);
    EXPECT_EQ(rig.db->calls(),
              Calls{"searchStudioAlbumRecordings(Blue Morning|The Lanterns|100|nil)"});
  }
}

}  // namespace
}  // namespace orv
