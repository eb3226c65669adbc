// The file-album copy first: its preconditions, the length step and the
// version step with their searches, completions and reorderings.
#include <gtest/gtest.h>

#include <functional>
#include <stop_token>

#include "identification/file_album_copy_first.h"
#include "identification_rig.h"
#include "support/orvellion_error.h"

namespace orv {
namespace {

using test::group;
using test::hint;
using test::option;
using test::song;
using Hits = std::vector<Candidate>;
using Calls = std::vector<std::string>;
using Options = FileAlbumCopyFirst::Options;

// The bounds are the rig's 203 s file length minus and plus 7 s, so a test that changes the length
// must change this string too.
const std::string kLengthSearch =
    "searchRecordingsOnRelease(Blue Morning|The Lanterns|Night Songs|25|196...210)";

// A copy on the file's album (and another album first, so that placing it
// matters).
Candidate onNightSongs(const std::string& id, double length, std::string title = "Blue Morning") {
  // The compilation is listed before the file's album, so a result titled "Night Songs" shows that
  // the matching group was chosen and not simply the first one.
  Candidate c = song(
      id, std::move(title), "The Lanterns", length,
      {group("rg-v", "Various Hits", "Album", {"Compilation"}), group("rg-night", "Night Songs")});
  // A score unlike those of the listed options lets a test see where the new option's score came
  // from.
  c.score = 0.7;
  return c;
}

// The first option lies 12 s off the file.
Options longFirst() {
  // Neither option has a group called "Night Songs", so an album copy can come only from a search
  // or from an option that a test adds.
  Candidate c = song("rec-long", "Blue Morning", "The Lanterns", 215, {group("rg-o", "Other")});
  c.releaseGroupTitle = "Other";
  return {option(c, 0.9), option(song("rec-2", "Blue Morning", "The Lanterns", 230), 0.5)};
}

// Holds one run with its scripted database and stop source. The run's token belongs to the source
// beside it, so a test can cancel through `stop` at any time after construction.
struct CopyFirstRig {
  explicit CopyFirstRig(TagSet tags = test::songTags(), std::vector<ShazamHint> hints = {}) {
    run = rig.runWith(std::move(hints), std::move(tags));
    // The token is set after runWith, because that assignment replaces the whole run and would
    // drop a token set earlier.
    run.stop = stop.get_token();
  }
  Options reorder(const Options& options) {
    return FileAlbumCopyFirst::options(run, options, run.usableHints);
  }
  void onRelease(const std::string& arguments, Hits hits) {
    rig.db->script<Hits>("searchRecordingsOnRelease").on(arguments, std::move(hits));
  }

  test::IdentificationRig rig{203};
  std::stop_source stop;
  IdentificationRun run;
};

// Each case spoils one tag that the search would need. Padding and letter case do not rescue a
// placeholder: "  Unknown Album " and "UNKNOWN" count as no album.
TEST(FileAlbumCopyFirst, WithoutARealAlbumTitleOrArtistNothingIsAsked) {
  struct Case {
    std::string name;
    std::function<void(TagSet&)> change;
  };
  const Case cases[] = {
      {"no album", [](TagSet& t) { t.album.reset(); }},
      {"a blank album", [](TagSet& t) { t.album = " \n"; }},
      {"unknown album", [](TagSet& t) { t.album = "  Unknown Album "; }},
      {"unknown", [](TagSet& t) { t.album = "UNKNOWN"; }},
      {"a blank title", [](TagSet& t) { t.title = " "; }},
      {"no artist", [](TagSet& t) { t.artist.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TagSet tags = test::songTags();
    // The tags are changed before the rig is built, since the run is made from them in its
    // constructor.
    c.change(tags);
    CopyFirstRig r(tags);
    // Any search would be answered with a fitting copy, so an unchanged list means that nothing
    // was asked, not that nothing was found.
    r.rig.db->script<Hits>("searchRecordingsOnRelease").otherwise(Hits{onNightSongs("c-1", 203)});
    EXPECT_EQ(r.reorder(longFirst()), longFirst());
    EXPECT_TRUE(r.rig.db->calls().empty());
  }
  // With good tags but an empty option list there is nothing to put a copy in front of, so again
  // no request is made.
  CopyFirstRig r;
  EXPECT_TRUE(r.reorder({}).empty());
  EXPECT_TRUE(r.rig.db->calls().empty());
}

// The first option is 12 s off, which starts the search. Of the hits by the file's artist, c-near
// is 0.2 s off, c-far 0.9 s and c-off 2 s, so c-near wins although c-far was answered first. The
// hit by "Somebody" has the exact length but the wrong artist.
TEST(FileAlbumCopyFirst, TheLengthStepAddsTheClosestAlbumCopyAndPutsItFirst) {
  CopyFirstRig r;
  r.onRelease("Blue Morning|The Lanterns|Night Songs|25|196...210",
              {onNightSongs("c-far", 203.9), onNightSongs("c-near", 203.2),
               onNightSongs("c-off", 205), song("c-other", "Blue Morning", "Somebody", 203)});
  // The completed record differs from the hit in both score and length, so the checks below can
  // tell which of the two supplied each value: the score stays 0.7 while the length becomes 203.1.
  Candidate completed = onNightSongs("c-near", 203.1);
  completed.score = 0.2;
  r.rig.scriptRecording("c-near", completed);

  const Options result = r.reorder(longFirst());

  // One search and one look-up: the losing hits are not completed.
  EXPECT_EQ(r.rig.db->calls(), (Calls{kLengthSearch, "lookupRecording(c-near)"}));
  EXPECT_EQ(test::optionIDs(result), (Calls{"c-near", "rec-long", "rec-2"}));
  EXPECT_EQ(result[0].adjustedScore, 0.7);  // the hit's score
  EXPECT_EQ(result[0].candidate.releaseGroupTitle, "Night Songs");
  EXPECT_EQ(result[0].candidate.recordingDuration, 203.1);  // completed
  EXPECT_FALSE(result[0].keptAlbum);
}

TEST(FileAlbumCopyFirst, ACompletedRecordThatFailsTheTestLeavesTheCopyAsSearched) {
  CopyFirstRig r;
  r.onRelease("Blue Morning|The Lanterns|Night Songs|25|196...210", {onNightSongs("c-1", 203)});
  // The look-up reports 206 s, 3 s off the file, where the search had said 203. The copy still
  // goes first, but with the values of the search.
  r.rig.scriptRecording("c-1", onNightSongs("c-1", 206));
  const Options result = r.reorder(longFirst());
  ASSERT_EQ(test::optionIDs(result), (Calls{"c-1", "rec-long", "rec-2"}));
  EXPECT_EQ(result[0].candidate.recordingDuration, 203);
}

TEST(FileAlbumCopyFirst, ACopyAlreadyListedIsMovedFirstWithoutARequest) {
  CopyFirstRig r;
  Options options = longFirst();
  // At 0.5 s off and on the file's album this option already is the wanted copy. Its low score of
  // 0.1 does not hold it back, and it is moved rather than added a second time.
  options.push_back(option(onNightSongs("c-1", 203.5), 0.1));
  EXPECT_EQ(test::optionIDs(r.reorder(options)), (Calls{"c-1", "rec-long", "rec-2"}));
  EXPECT_TRUE(r.rig.db->calls().empty());
}

TEST(FileAlbumCopyFirst, TheVersionStepSearchesTheHintTitlesByTheFileArtistInTurn) {
  // The run is built from empty tags and gets the song's tags through run.current afterwards. No
  // hint carries an album, so the "Night Songs" in the searches must come from there.
  CopyFirstRig r({}, {hint("Blue Mornin'", "The Lanterns"), hint("Blue Morning", "Somebody"),
                      hint("Morning Blue", "The Lanterns")});
  r.run.current = test::songTags();
  // The live take has exactly the file's length, so the length step has no reason to search. Its
  // different version is what starts the version step.
  Candidate live =
      song("rec-live", "Blue Morning (Live)", "The Lanterns", 203, {group("rg-l", "Live Night")});
  live.releaseGroupTitle = "Live Night";
  // This hit has the right title and artist but lies on another album, so it does not end the
  // search and the next title is asked.
  r.onRelease("Blue Morning|The Lanterns|Night Songs|25|nil",
              {song("x", "Blue Morning", "The Lanterns", 203, {group("rg-x", "Else")})});
  // At 190 s the copy is 13 s off and is still taken: the version step searches without a length
  // range, shown as "nil".
  r.onRelease("Blue Mornin'|The Lanterns|Night Songs|25|nil",
              {onNightSongs("v-1", 190, "Blue Mornin'")});

  const Options result = r.reorder({option(live)});

  // The file's own title is asked first, then the hint titles. "Morning Blue" is not reached
  // because the title before it gave a copy.
  EXPECT_EQ(r.rig.db->calls(),
            (Calls{"searchRecordingsOnRelease(Blue Morning|The Lanterns|Night Songs|25|nil)",
                   "searchRecordingsOnRelease(Blue Mornin'|The Lanterns|Night Songs|25|nil)",
                   "lookupRecording(v-1)"}));
  EXPECT_EQ(test::optionIDs(result), (Calls{"v-1", "rec-live"}));
}

TEST(FileAlbumCopyFirst, AFailedAlbumSearchCountsAsNoRecordings) {
  {
    SCOPED_TRACE("the length step's search");
    CopyFirstRig r;
    // The failure must neither escape from options() nor be followed by a second try: the list
    // comes back as it was after a single request.
    r.rig.db->script<Hits>("searchRecordingsOnRelease").otherwise({test::lookupFailure()});
    EXPECT_EQ(r.reorder(longFirst()), longFirst());
    EXPECT_EQ(r.rig.db->calls(), Calls{kLengthSearch});
  }
  {
    SCOPED_TRACE("the version step's first title: the next title is asked");
    CopyFirstRig r(test::songTags(), {hint("Blue Mornin'", "The Lanterns")});
    Candidate live =
        song("rec-live", "Blue Morning (Live)", "The Lanterns", 203, {group("rg-l", "Live Night")});
    live.releaseGroupTitle = "Live Night";
    // Only the file's own title fails here. The hint title has its own answer, which shows that
    // one failed title does not end the step.
    r.rig.db->script<Hits>("searchRecordingsOnRelease")
        .on("Blue Morning|The Lanterns|Night Songs|25|nil", {test::lookupFailure()});
    r.onRelease("Blue Mornin'|The Lanterns|Night Songs|25|nil",
                {onNightSongs("v-1", 190, "Blue Mornin'")});
    EXPECT_EQ(test::optionIDs(r.reorder({option(live)})), (Calls{"v-1", "rec-live"}));
    EXPECT_EQ(r.rig.db->calls().size(), 3u);  // both titles and the completion
  }
}

TEST(FileAlbumCopyFirst, ACancelledTaskAsksNothingAndStillReorders) {
  CopyFirstRig r;
  // Stopped before the first call, so both calls below run entirely in a cancelled task. Moving a
  // listed copy needs no request and still happens; without such a copy the list stays as it is.
  r.stop.request_stop();
  Options options = longFirst();
  options.push_back(option(onNightSongs("c-1", 203.5), 0.1));
  EXPECT_EQ(test::optionIDs(r.reorder(options)), (Calls{"c-1", "rec-long", "rec-2"}));
  EXPECT_EQ(r.reorder(longFirst()), longFirst());
  EXPECT_TRUE(r.rig.db->calls().empty());
}

}  // namespace
}  // namespace orv
