// Stage 8: the song searched on the file's own album, searched again under the
// pick's lead artist, and the one copy the own-album decision completes.
#include <gtest/gtest.h>

#include <stop_token>

#include "identification/file_album_stages.h"
#include "identification_rig.h"
#include "recognition/copy_rules.h"
#include "recognition/version_rules.h"
#include "support/orvellion_error.h"

namespace orv {
namespace {

using test::group;
using test::hint;
using test::song;
using Choice = IdentificationRun::OwnAlbumChoice;
using Hits = std::vector<Candidate>;
using HitsAnswer = test::ScriptedMusicDatabase::Answer<Hits>;

// One error serves for failed searches and failed look-ups alike; both are expected to be absorbed
// by the stage.
const OrvellionError kFailure = OrvellionError::musicBrainzLookupFailed("HTTP 503");

// Builds the call text that the scripted database records. The range is the 203 s file length plus
// and minus 7 s, and an empty artist stands for a search without one.
std::string releaseSearch(const std::string& artist) {
  return "searchRecordingsOnRelease(Blue Morning|" + artist + "|Night Songs|25|196...210)";
}

// A run entering stage 8 for the album "Night Songs".
IdentificationRun fileAlbumRun(test::IdentificationRig& rig, const ShazamHint& lead,
                               const Candidate& pick) {
  // The single hint becomes the run's lead hint, against which titles and versions are compared.
  IdentificationRun run = rig.runWith({lead}, test::songTags());
  run.pick = ShazamPrimaryRules::scored(pick, true);
  // The pick's length matters to the decision: how far the pick lies from the file limits how far
  // an own-album copy may lie from it.
  run.pickLength = pick.recordingDuration;
  run.searchedFileAlbum = "Night Songs";
  return run;
}

// The search asks for "The Lanterns" alone, but the answers are held against the whole credit "The
// Lanterns & Ann". That is why rec-solo, credited to "Ann" only, is dropped in spite of its
// matching title, album and length.
TEST(FileAlbumStages, TheFirstSearchAsksTheLeadArtistAndKeepsTheWholeCredit) {
  test::IdentificationRig rig(203);
  IdentificationRun run = fileAlbumRun(
      rig, hint("Blue Morning", "The Lanterns & Ann"),
      song("rec-p", "Blue Morning", "The Lanterns & Ann", 205, {group("rg-day", "Day Songs")}));
  // Both groups carry the file's album title and differ only in the secondary type "Live", so the
  // title alone cannot separate the album from its live namesake.
  const ReleaseGroupRef night = group("rg-night", "Night Songs");
  const ReleaseGroupRef liveNight = group("rg-live", "Night Songs", "Album", {"Live"});
  rig.db->script<Hits>("searchRecordingsOnRelease")
      .on("Blue Morning|The Lanterns|Night Songs|25|196...210",
          Hits{song("rec-own", "Blue Morning", "The Lanterns & Ann", 204, {night}),
               song("rec-solo", "Blue Morning", "Ann", 203, {night}),
               song("rec-live", "Blue Morning (Live)", "The Lanterns & Ann", 203, {liveNight})});

  // One call covers the search and the decision after it: the copies, the choice and the completed
  // copy are all read from the run below.
  FileAlbumStages::search(run);

  // Hits were found, so no second search; the own album copy wins over the
  // own live album copy.
  EXPECT_EQ(rig.db->calls(),
            (std::vector<std::string>{releaseSearch("The Lanterns"), "lookupRecording(rec-own)"}));
  EXPECT_EQ(run.firstReleaseArtist, "The Lanterns");
  EXPECT_EQ(test::recordingIDs(run.fileAlbumCopies),
            (std::vector<std::string>{"rec-live", "rec-own"}));
  // The live take is kept as a copy on the album but is no hit, because a hit must also be the
  // version that was heard.
  EXPECT_EQ(test::recordingIDs(run.fileAlbumHits), std::vector<std::string>{"rec-own"});
  EXPECT_EQ(run.ownAlbumChoice, Choice::ownAlbumCopy);
  ASSERT_TRUE(run.completedAlbumCopy);
  EXPECT_EQ(run.completedAlbumCopy->recordingID, "rec-own");
}

// One row of the second-search test: what the hint and the pick say about the artist, how the
// first search ends, and the requests and lists expected from that.
struct RetryCase {
  std::string name;
  // Without a value the hint names no artist, and the first search goes out with an empty one.
  std::optional<std::string> heardArtist;
  std::optional<std::string> pickCredit;
  std::vector<HitsAnswer> firstAnswer;
  // The stop is requested while the first search is being made, so its answer still arrives but
  // nothing may be asked after it.
  bool cancelDuringFirstSearch = false;
  std::vector<std::string> calls;
  // Copies are the matching recordings on the album in any version; `hits` below holds those among
  // them in the heard version.
  std::vector<std::string> copies;
  std::vector<std::string> hits;
};

TEST(FileAlbumStages, WithoutAHitTheAlbumIsSearchedAgainUnderThePicksLeadArtist) {
  const ReleaseGroupRef night = group("rg-night", "Night Songs");
  const Hits heard = {song("rec-1", "Blue Morning", "The Lanterns", 203, {night})};
  // An acoustic take is another version, so it becomes a copy without becoming a hit, and the
  // search under the pick's artist is still due.
  const Hits acoustic = {song("rec-2", "Blue Morning (Acoustic)", "The Lanterns", 203, {night})};
  const std::string underNobody = releaseSearch("");
  const std::string underLanterns = releaseSearch("The Lanterns");
  // A second search needs three things: no hit so far, a lead artist of the pick that was not
  // asked yet, and a task that is not cancelled. "The Lanterns feat. Ann" leads with "The
  // Lanterns", so that row stops after one search. Where neither hint nor pick names an artist,
  // even the acoustic take is not kept as a copy; with the pick's credit it is, as the cancelled
  // row shows.
  const RetryCase cases[] = {
      {"a hit after the first search",
       std::nullopt,
       "The Lanterns",
       {heard},
       false,
       {underNobody, "lookupRecording(rec-1)"},
       {"rec-1"},
       {"rec-1"}},
      {"a failed first search",
       std::nullopt,
       "The Lanterns",
       {kFailure},
       false,
       {underNobody, underLanterns, "lookupRecording(rec-3)"},
       {"rec-2", "rec-3"},
       {"rec-3"}},
      {"another version only",
       std::nullopt,
       "The Lanterns",
       {acoustic},
       false,
       {underNobody, underLanterns, "lookupRecording(rec-3)"},
       {"rec-2", "rec-3"},
       {"rec-3"}},
      {"the pick's lead artist was asked already",
       "The Lanterns",
       "The Lanterns feat. Ann",
       {acoustic},
       false,
       {underLanterns},
       {"rec-2"},
       {}},
      {"a pick without credit",
       std::nullopt,
       std::nullopt,
       {acoustic},
       false,
       {underNobody},
       {},
       {}},
      {"a cancelled task",
       std::nullopt,
       "The Lanterns",
       {acoustic},
       true,
       {underNobody},
       {"rec-2"},
       {}},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::IdentificationRig rig(203);
    IdentificationRun run =
        fileAlbumRun(rig, hint("Blue Morning", c.heardArtist),
                     song("rec-p", "Blue Morning", c.pickCredit, 206, {group("rg-day", "Day")}));
    // The search under "The Lanterns" plays two parts. With a heard artist it is the first search
    // and gives the row's answer; otherwise it is the second one and gives the fixed list, from
    // which rec-4 must drop out for its artist.
    rig.db->script<Hits>("searchRecordingsOnRelease")
        .on("Blue Morning||Night Songs|25|196...210", c.firstAnswer)
        .on("Blue Morning|The Lanterns|Night Songs|25|196...210",
            c.heardArtist ? c.firstAnswer
                          : std::vector<HitsAnswer>{
                                Hits{acoustic.front(),  // found again: listed once
                                     song("rec-3", "Blue Morning", "The Lanterns", 204, {night}),
                                     song("rec-4", "Blue Morning", "Someone Else", 203, {night})}});
    std::stop_source stop;
    run.stop = stop.get_token();
    // The callback refers to this round's stop source, which is why rig and source are both made
    // anew inside the loop.
    if (c.cancelDuringFirstSearch)
      rig.db->onCall = [&](const std::string&) { stop.request_stop(); };

    FileAlbumStages::search(run);

    EXPECT_EQ(rig.db->calls(), c.calls);
    EXPECT_EQ(test::recordingIDs(run.fileAlbumCopies), c.copies);
    EXPECT_EQ(test::recordingIDs(run.fileAlbumHits), c.hits);
  }
}

// One row of the decision test. The copies are put into the run directly, so no search takes part.
struct DecisionCase {
  std::string name;
  // Replaces the album that fileAlbumRun set, so a row can try a title that names nothing.
  std::optional<std::string> album;
  Hits copies;
  bool cancelled = false;
  Choice choice;
  // Left empty where no look-up may be made and no completed copy may be set.
  std::optional<std::string> completed;
};

TEST(FileAlbumStages, TheOwnAlbumDecisionCompletesOneCopy) {
  // Three groups share one title and differ in secondary type, which alone decides whether a copy
  // counts as own album, own live album or neither.
  const ReleaseGroupRef night = group("rg-night", "Night Songs");
  const ReleaseGroupRef liveNight = group("rg-live", "Night Songs", "Album", {"Live"});
  const ReleaseGroupRef nightHits = group("rg-hits", "Night Songs", "Album", {"Compilation"});
  const Candidate liveTake =
      song("rec-live", "Blue Morning (Live)", "The Lanterns", 204, {liveNight});
  // The file has 203 s and the pick 196, a gap of 7 s. A copy of 210 s is just as far off and is
  // taken as the own-album copy; at 210.01 the gap is 7.01 s, so the choice falls back to the
  // first hit. The live take is no hit, so it has no such fallback, and in a cancelled task
  // nothing is chosen.
  const DecisionCase cases[] = {
      {"7.0 s off, as far as the pick",
       "Night Songs",
       {song("rec-1", "Blue Morning", "The Lanterns", 210, {night})},
       false,
       Choice::ownAlbumCopy,
       "rec-1"},
      {"7.01 s off: the first hit",
       "Night Songs",
       {song("rec-1", "Blue Morning", "The Lanterns", 210.01, {night})},
       false,
       Choice::firstFileAlbumHit,
       "rec-1"},
      {"only on a compilation of that name: the first hit",
       "Night Songs",
       {song("rec-1", "Blue Morning", "The Lanterns", 203, {nightHits})},
       false,
       Choice::firstFileAlbumHit,
       "rec-1"},
      {"an album of punctuation names nothing: the first hit",
       "!!!",
       {song("rec-1", "Blue Morning", "The Lanterns", 203, {night})},
       false,
       Choice::firstFileAlbumHit,
       "rec-1"},
      {"a live take on the file's live album",
       "Night Songs",
       {liveTake},
       false,
       Choice::ownLiveAlbumCopy,
       "rec-live"},
      {"the same in a cancelled task", "Night Songs", {liveTake}, true, Choice::none, {}},
      {"a cancelled task still completes the first hit",
       "Night Songs",
       {song("rec-1", "Blue Morning", "The Lanterns", 203, {nightHits})},
       true,
       Choice::firstFileAlbumHit,
       "rec-1"},
      {"no copy", "Night Songs", {}, false, Choice::none, {}},
  };
  for (const DecisionCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::IdentificationRig rig(203);
    // The pick is 7 s off the file.
    IdentificationRun run = fileAlbumRun(rig, hint("Blue Morning", "The Lanterns"),
                                         song("rec-p", "Blue Morning", "The Lanterns", 196));
    run.searchedFileAlbum = c.album;
    run.fileAlbumCopies = c.copies;
    for (const Candidate& copy : c.copies) {
      // Derives the hits from the copies by the same version test that separates the two lists, so
      // a live take is left out. The lead hint is set, since fileAlbumRun passes one hint.
      if (ShazamPrimaryRules::sameVersion(copy, *run.leadHint)) run.fileAlbumHits.push_back(copy);
    }
    std::stop_source stop;
    run.stop = stop.get_token();
    // Requested before the decision starts, unlike the search test, where the stop comes in the
    // middle.
    if (c.cancelled) stop.request_stop();
    // A failed completion keeps the copy.
    rig.db->script<std::optional<Candidate>>("lookupRecording")
        .otherwise(
            std::vector<test::ScriptedMusicDatabase::Answer<std::optional<Candidate>>>{kFailure});

    // Entered directly, with the copies and hits already in the run as the search would leave
    // them.
    FileAlbumStages::decideOwnAlbum(run);

    EXPECT_EQ(run.ownAlbumChoice, c.choice);
    // Every look-up fails here, so a completed copy that is present must be the one from the list,
    // kept as it was.
    if (c.completed) {
      EXPECT_EQ(rig.db->calls(), std::vector<std::string>{"lookupRecording(" + *c.completed + ")"});
      ASSERT_TRUE(run.completedAlbumCopy);
      EXPECT_EQ(run.completedAlbumCopy->recordingID, *c.completed);
    } else {
      EXPECT_TRUE(rig.db->calls().empty());
      EXPECT_FALSE(run.completedAlbumCopy);
    }
  }
}

}  // namespace
}  // namespace orv
