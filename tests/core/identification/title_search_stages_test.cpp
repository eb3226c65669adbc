// Stages 4 and 5: the title copies, the alias question and its second search,
// the live choice, the completed copies and the pick, with the calls each
// road makes.
#include <gtest/gtest.h>

#include <stop_token>

#include "identification/title_search_stages.h"
#include "identification_rig.h"
#include "recognition/title_comparisons.h"
#include "support/orvellion_error.h"

namespace orv {
namespace {

using test::group;
using test::hint;
using test::song;
using Full = std::optional<Candidate>;
using FullAnswer = test::ScriptedMusicDatabase::Answer<Full>;
using Yes = test::ScriptedMusicDatabase::Answer<bool>;

// A scripted answer of either type can hold this error in place of a value, so one constant serves
// for the failed look-up and the failed alias question.
const OrvellionError kFailure = OrvellionError::musicBrainzLookupFailed("HTTP 503");

// A run entering stage 4 after the first title search answered `hits`.
IdentificationRun titleRun(test::IdentificationRig& rig, const ShazamHint& lead,
                           std::vector<Candidate> hits, TagSet tags = test::songTags()) {
  IdentificationRun run = rig.runWith({lead}, std::move(tags));
  // The title comes from the production rule instead of a literal, so a run built here starts with
  // the same search title the rule gives for that hint. The pool candidate is left to the tests
  // that need one.
  run.searchTitle = ShazamPrimaryRules::searchTitle(lead);
  run.titleHits = std::move(hits);
  return run;
}

// Must give the same text as the fake database logs, because the tests compare their call lists
// with it and also cancel on it.
std::string lookup(const std::string& id) {
  return "lookupRecording(" + id + ")";
}

// Of six hits, five lie between 196 and 210 s and are copies; the one of 230 s is not. The first
// four copies are looked up, and whatever albums they bring are merged into the first copy, which
// becomes the pick.
TEST(TitleSearchStages, TheFirstFourCopiesAreCompletedAndFusedIntoThePick) {
  test::IdentificationRig rig(203);
  ReleaseGroupRef bootleg = group("rg-boot", "Live Tapes");
  bootleg.isBootleg = true;
  IdentificationRun run = titleRun(
      rig, hint("Blue Morning", "The Lanterns"),
      {song("rec-1", "Blue Morning", "The Lanterns", 203),
       song("rec-2", "Blue Morning", "The Lanterns", 202, {group("rg-night", "Night Songs")}),
       song("rec-3", "Blue Morning", "The Lanterns", 204),
       song("rec-far", "Blue Morning", "The Lanterns", 230),  // a hit, no copy
       song("rec-4", "Blue Morning", "The Lanterns", 200),
       song("rec-5", "Blue Morning", "The Lanterns", 203)});
  rig.scriptRecording(
      "rec-1", song("rec-1", "Blue Morning", "The Lanterns", 203, {group("rg-day", "Day Songs")}));
  // The look-up of rec-2 fails, but the search hit already carried Night Songs. That group must
  // survive the failure, or rg-night would be missing from the pick.
  rig.db->script<Full>("lookupRecording").on("rec-2", std::vector<FullAnswer>{kFailure});
  rig.scriptRecording("rec-3", song("rec-3", "Blue Morning", "The Lanterns", 204, {bootleg}));
  // rec-4 is unknown: it goes on as the search found it, without albums.

  TitleSearchStages::run(run);

  // No alias question after a copy; the fifth copy is never looked up, not
  // even in the place of the bootleg-only one.
  EXPECT_EQ(rig.db->calls(), (std::vector<std::string>{lookup("rec-1"), lookup("rec-2"),
                                                       lookup("rec-3"), lookup("rec-4")}));
  // The limit of four applies to the look-ups, not to the list: rec-5 stays a copy although it is
  // not completed.
  EXPECT_EQ(test::recordingIDs(run.titleCopies),
            (std::vector<std::string>{"rec-1", "rec-2", "rec-3", "rec-4", "rec-5"}));
  EXPECT_EQ(run.titleHits.size(), 6u);
  ASSERT_TRUE(run.pick);
  EXPECT_EQ(run.pick->recordingID, "rec-1");
  // rg-day comes from the look-up of rec-1 and rg-night from the search hit of rec-2. The bootleg
  // group of rec-3 is left out, and rec-4 has none to add.
  EXPECT_EQ(test::groupIDs(*run.pick), (std::vector<std::string>{"rg-day", "rg-night"}));
  EXPECT_EQ(run.pick->score, 1.0);
  EXPECT_EQ(run.pick->sources, 200);
  EXPECT_EQ(run.pick->matchSource, Candidate::MatchSource::fingerprint);
  EXPECT_EQ(run.pick->releaseGroupTitle, "Night Songs");  // the file's album as hint
}

// The list of calls does double duty: it is the expected log, and its length tells the test
// whether a second search took place.
struct AliasCase {
  std::string name;
  std::optional<std::string> heardArtist;
  std::optional<std::string> fileArtist;
  std::vector<Yes> answer;
  bool cancelled = false;
  std::vector<std::string> calls;
};

// The question is put only when there is no copy, both artists are known, the heard credit doesn't
// already name the file's artist and the task is not cancelled. It uses the lead artists, the
// file's first: "Carla & Dee" and "Ann feat. Bob" become artist(Carla|Ann).
TEST(TitleSearchStages, WithoutCopiesTheFileArtistIsAskedAboutAsAnAliasOfTheHeardArtist) {
  const std::string secondSearch = "searchRecordings(Blue Morning|Carla|100|196...210)";
  const AliasCase cases[] = {
      {"a yes searches the title again under the file's lead artist",
       "Ann feat. Bob",
       "Carla & Dee",
       {true},
       false,
       {"artist(Carla|Ann)", secondSearch, lookup("rec-c2"), lookup("rec-far")}},
      {"a no", "Ann feat. Bob", "Carla", {false}, false, {"artist(Carla|Ann)"}},
      {"a failed question", "Ann feat. Bob", "Carla", {kFailure}, false, {"artist(Carla|Ann)"}},
      {"a cancelled task", "Ann feat. Bob", "Carla", {true}, true, {}},
      {"the heard credit names the file's artist", "Carla & Ann", "Carla", {true}, false, {}},
      {"no heard artist", std::nullopt, "Carla", {true}, false, {}},
      {"no file artist", "Ann", std::nullopt, {true}, false, {}},
  };
  for (const AliasCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::IdentificationRig rig(203);
    TagSet tags = test::songTags();
    tags.artist = c.fileArtist;
    // Heard, but 47 s longer than the file: no copy.
    IdentificationRun run = titleRun(rig, hint("Blue Morning", c.heardArtist),
                                     {song("rec-far", "Blue Morning", c.heardArtist, 250)}, tags);
    // At 233 s this candidate is 30 s longer than the file and outside the window. It gives the
    // rows without a copy something to fall back on.
    run.poolCandidate = song("rec-pool", "Blue Morning", "Ann", 233);
    std::stop_source stop;
    // The stages are run directly here, so the token is set on the run itself and no
    // CancellationScope is needed.
    run.stop = stop.get_token();
    if (c.cancelled) stop.request_stop();
    // The same answer is given whatever artists are asked about. The last four rows script a yes,
    // so their empty call lists can't be explained by a refusal.
    rig.db->script<bool>("artist").otherwise(c.answer);
    rig.scriptSearch("Blue Morning|Carla|100|196...210",
                     {song("rec-far", "Blue Morning", "Carla", 203),  // known, a copy now
                      song("rec-other", "Grey Evening", "Carla", 203),
                      song("rec-c2", "Blue Morning", "Carla", 205)});

    TitleSearchStages::run(run);

    EXPECT_EQ(rig.db->calls(), c.calls);
    ASSERT_TRUE(run.pick);
    // More than one call happens only in the row answered with yes, where the question is followed
    // by the search and two look-ups.
    if (c.calls.size() > 1) {
      // rec-far was found by both searches but stays a single hit, in its old place, while
      // rec-other is dropped for its different title. rec-far becomes a copy through the 203 s of
      // the second answer. It still comes after rec-c2 with 205 s, so closeness to the file does
      // not decide the order here.
      EXPECT_EQ(test::recordingIDs(run.titleHits), (std::vector<std::string>{"rec-far", "rec-c2"}));
      EXPECT_EQ(test::recordingIDs(run.titleCopies),
                (std::vector<std::string>{"rec-c2", "rec-far"}));
      EXPECT_EQ(run.pick->recordingID, "rec-c2");
    } else {
      // Nothing completed: the pool candidate is the pick, however far off.
      EXPECT_EQ(test::recordingIDs(run.titleHits), std::vector<std::string>{"rec-far"});
      EXPECT_TRUE(run.titleCopies.empty());
      EXPECT_EQ(run.pick, run.poolCandidate);
    }
  }
}

// The copies are listed in the order expected; the same order is used for the look-ups, and the
// first one must be the pick.
struct LiveCase {
  std::string name;
  std::string heardTitle;
  std::vector<Candidate> hits;
  std::vector<std::string> copies;
};

// The note carries the date of a performance as free text, such as "live, 1999-05-01".
Candidate take(std::string id, std::string title, double length,
               std::optional<std::string> note = {}) {
  Candidate c = song(std::move(id), std::move(title), "The Lanterns", length);
  c.note = std::move(note);
  return c;
}

// For a file of 203 s the first row has takes 3, 1 and 1 s away. rec-2 wins the tie with rec-3
// because it comes first. Only the winner is moved to the front: rec-1 stays ahead of rec-3
// although it is further off.
TEST(TitleSearchStages, ALiveSongKeepsThePerformanceClosestToTheFile) {
  const std::string live = "Blue Morning (Live)";
  // In the dated row rec-2 matches the length exactly and is dated 1999-05-01. rec-1, dated just
  // 1999, may be the same performance and stays; rec-3 of another day and the undated rec-4 go. In
  // the studio row rec-1 stays first, although rec-2 is closer.
  const LiveCase cases[] = {
      {"undated takes: the closest first, the first of equals",
       live,
       {take("rec-1", live, 206), take("rec-2", live, 202), take("rec-3", live, 204)},
       {"rec-2", "rec-1", "rec-3"}},
      {"a take dated to a day keeps the takes of that day or year",
       live,
       {take("rec-1", live, 205, "live, 1999"), take("rec-2", live, 203, "live, 1999-05-01"),
        take("rec-3", live, 204, "live, 1999-06-02"), take("rec-4", live, 201)},
       {"rec-2", "rec-1"}},
      {"a studio song keeps the search's order",
       "Blue Morning",
       {take("rec-1", "Blue Morning", 206), take("rec-2", "Blue Morning", 203)},
       {"rec-1", "rec-2"}},
  };
  for (const LiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::IdentificationRig rig(203);
    IdentificationRun run = titleRun(rig, hint(c.heardTitle, "The Lanterns"), c.hits);
    TitleSearchStages::run(run);
    EXPECT_EQ(test::recordingIDs(run.titleCopies), c.copies);
    // No row keeps more than three copies, which is below the limit of four look-ups, so one
    // look-up per copy is expected.
    std::vector<std::string> lookups;
    for (const std::string& id : c.copies) lookups.push_back(lookup(id));
    EXPECT_EQ(rig.db->calls(), lookups);
    ASSERT_TRUE(run.pick);
    EXPECT_EQ(run.pick->recordingID, c.copies.front());
  }
}

TEST(TitleSearchStages, ACancelledTaskCompletesNoFurtherCopy) {
  // The task is cancelled during the look-up named, "" before the first.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {lookup("rec-2"), {lookup("rec-1"), lookup("rec-2")}},
  };
  for (const auto& [cancelAt, calls] : cases) {
    SCOPED_TRACE(cancelAt);
    test::IdentificationRig rig(203);
    IdentificationRun run = titleRun(rig, hint("Blue Morning", "The Lanterns"),
                                     {song("rec-1", "Blue Morning", "The Lanterns", 203),
                                      song("rec-2", "Blue Morning", "The Lanterns", 203),
                                      song("rec-3", "Blue Morning", "The Lanterns", 203)});
    for (const std::string id : {"rec-1", "rec-2", "rec-3"}) {
      // Each recording gets a release group of its own, so the groups in the pick tell which
      // look-ups were counted.
      rig.scriptRecording(
          id, song(id, "Blue Morning", "The Lanterns", 203, {group("rg-" + id, "Album " + id)}));
    }
    std::stop_source stop;
    run.stop = stop.get_token();
    if (cancelAt.empty()) stop.request_stop();
    // The stop is requested while the look-up is being made, so its answer still arrives
    // afterwards.
    rig.db->onCall = [&](const std::string& call) {
      if (call == cancelAt) stop.request_stop();
    };

    TitleSearchStages::run(run);

    EXPECT_EQ(rig.db->calls(), calls);
    if (calls.empty()) {
      // The copies were found before the stop, but without a single completed one they don't yield
      // a pick.
      EXPECT_FALSE(run.pick);  // no pool candidate either
    } else {
      // The look-up in flight still counts.
      ASSERT_TRUE(run.pick);
      // Stopped during rec-2, the run keeps what rec-1 and rec-2 brought; rg-rec-3 is missing
      // because that look-up was not started.
      EXPECT_EQ(test::groupIDs(*run.pick), (std::vector<std::string>{"rg-rec-1", "rg-rec-2"}));
    }
  }
}

}  // namespace
}  // namespace orv
