// Stage 6: more copies of the picked song, the album copies, the live take on
// the file's own live album, and where the album stages go next.
#include <gtest/gtest.h>

#include <stop_token>

#include "identification/album_copy_stages.h"
#include "identification_rig.h"
#include "recognition/copy_rules.h"

namespace orv {
namespace {

using test::group;
using test::hint;
using test::song;
using Next = AlbumCopyStages::Next;
using Hits = std::vector<Candidate>;

// The window is the file's 203 s with 7 s on either side. The text must match the recorded call
// letter for letter.
const std::string kStudioSearch =
    "searchStudioAlbumRecordings(Blue Morning|The Lanterns|100|196...210)";

// A run entering stage 6 with `pick` and the title hits.
IdentificationRun albumRun(test::IdentificationRig& rig, const Candidate& pick,
                           std::vector<Candidate> titleHits, TagSet tags = test::songTags(),
                           const ShazamHint& lead = hint("Blue Morning", "The Lanterns")) {
  // The run is built first because runWith supplies the file, the tags and the lead hint. The pick
  // and the title hits are then set by hand, so the stage can be tested without running the stages
  // before it.
  IdentificationRun run = rig.runWith({lead}, std::move(tags));
  run.pick = ShazamPrimaryRules::scored(pick, true);
  run.titleHits = std::move(titleHits);
  return run;
}

// Empty title hits make the stage run the title search itself. The remix it finds stays among the
// title hits but is not a title copy, since it is another version of the song.
TEST(AlbumCopyStages, APickWithoutTitleHitsSearchesTheTitleThenTheStudioAlbums) {
  test::IdentificationRig rig(203);
  IdentificationRun run = albumRun(
      rig, song("rec-p", "Blue Morning", "The Lanterns", 203, {group("rg-night", "Night Songs")}),
      {});
  rig.scriptSearch("Blue Morning|The Lanterns|100|196...210",
                   {song("rec-t1", "Blue Morning", "The Lanterns", 205),
                    song("rec-t2", "Blue Morning (Remix)", "The Lanterns", 203)});
  // Each row tries one rule of the filter: rec-s1 and rec-s2 lie on either side of the 7 s limit,
  // rec-s3 has no length, and rec-x has the right title and length but another artist. rec-t1 is
  // also in the title search's answer.
  rig.db->script<Hits>("searchStudioAlbumRecordings")
      .on("Blue Morning|The Lanterns|100|196...210",
          Hits{song("rec-t1", "Blue Morning", "The Lanterns", 205),
               song("rec-s1", "Blue Morning", "The Lanterns", 210.01),
               song("rec-s3", "Blue Morning", "The Lanterns"),
               song("rec-x", "Blue Morning", "Someone Else", 203),
               song("rec-s2", "Blue Morning", "The Lanterns", 210,
                    {group("rg-a", "Night Songs"), group("rg-b", "Best Of")})});

  EXPECT_EQ(AlbumCopyStages::gather(run), Next::merge);  // the pick is on the file's album

  // The order is part of the test: the title search comes first, and the studio-album search
  // follows even though the title search found copies. Both use the same window.
  EXPECT_EQ(rig.db->calls(),
            (std::vector<std::string>{"searchRecordings(Blue Morning|The Lanterns|100|196...210)",
                                      kStudioSearch}));
  EXPECT_EQ(test::recordingIDs(run.titleHits), (std::vector<std::string>{"rec-t1", "rec-t2"}));
  EXPECT_EQ(test::recordingIDs(run.titleCopies), std::vector<std::string>{"rec-t1"});
  // Studio copies in steady order, then the title hits; 7.0 s from the file
  // passes, 7.01 s and an unknown length do not; a recording both searches
  // found stays twice.
  EXPECT_EQ(test::recordingIDs(run.albumCopies),
            (std::vector<std::string>{"rec-s2", "rec-t1", "rec-t1"}));
  // This is the pick's own length, which here equals the file's.
  EXPECT_EQ(run.pickLength, 203);
  EXPECT_FALSE(run.ownLiveAlbumCopy);
  EXPECT_FALSE(run.searchedFileAlbum);
}

// One way out of the stage. album is the file's album tag as written, and searchedFileAlbum is the
// trimmed name the run should remember, empty when the stage does not send the run to the album
// search.
struct RouteCase {
  std::string name;
  std::optional<std::string> album;
  Next next;
  std::optional<std::string> searchedFileAlbum;
  bool cancelDuringStudioSearch = false;
  std::optional<std::string> heardTitle = "Blue Morning";
};

// The file's album tag decides the route. An album that neither the pick nor a copy is on leads to
// the album search, unless the tag is blank or a placeholder. Names are compared loosely, so
// "night-songs" equals "Night Songs", but a placeholder must be the whole name: "Unknown Album 2"
// is searched for.
TEST(AlbumCopyStages, TheHandOverFollowsTheOwnLiveAlbumCopyAndTheFileAlbumTest) {
  const RouteCase cases[] = {
      {"a live take on the file's live album", "Night Songs Live", Next::ownLiveAlbumCopy, {}},
      {"the same in a cancelled task", "Night Songs Live", Next::merge, {}, true},
      {"an album none of the song's albums names", "  Day Songs\n", Next::fileAlbumSearch,
       "Day Songs"},
      {"a cancelled task searches no album", "Day Songs", Next::merge, {}, true},
      {"the pick's album, spelled apart", "night-songs", Next::merge, {}},
      {"an album copy's album", "Best Of", Next::merge, {}},
      {"a placeholder album", " unknown ALBUM \n", Next::merge, {}},
      {"more than a placeholder", "Unknown Album 2", Next::fileAlbumSearch, "Unknown Album 2"},
      {"a blank album", "  ", Next::merge, {}},
      {"no album", std::nullopt, Next::merge, {}},
      {"a heard title that is blank", "Day Songs", Next::merge, {}, false, " "},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::IdentificationRig rig(203);
    TagSet tags = test::songTags();
    tags.album = c.album;
    // The group has the secondary type Live and the very name that the first two cases put in the
    // album tag. In the other cases the same take is present but leads nowhere, because the tag
    // names another album or none.
    const Candidate live = song("rec-live", "Blue Morning (Live)", "The Lanterns", 203.5,
                                {group("rg-live", "Night Songs Live", "Album", {"Live"})});
    // The pick is 3 s off the file; the live take, 0.5 s, is a title hit.
    IdentificationRun run = albumRun(
        rig, song("rec-p", "Blue Morning", "The Lanterns", 206, {group("rg-night", "Night Songs")}),
        {live}, tags, hint(c.heardTitle, "The Lanterns"));
    // The answer holds for whatever arguments are asked. Its group is what makes "Best Of" a known
    // album, so that case depends on the studio search having run before the album test.
    rig.db->script<Hits>("searchStudioAlbumRecordings")
        .otherwise(Hits{song("rec-s", "Blue Morning", "The Lanterns", 204,
                             {group("rg-best", "Best Of", "Album", {"Compilation"})})});
    std::stop_source stop;
    run.stop = stop.get_token();
    // The stop comes while the search is being asked, so the call is still recorded and its copy
    // kept. The steps after it see the stop, and both cancelled cases end in merge.
    if (c.cancelDuringStudioSearch)
      rig.db->onCall = [&](const std::string&) { stop.request_stop(); };

    EXPECT_EQ(AlbumCopyStages::gather(run), c.next);

    // A heard title that is blank leaves nothing to search for, so the stage asks no question and
    // gathers no copies.
    const bool searched = c.heardTitle != " ";
    EXPECT_EQ(rig.db->calls(),
              searched ? std::vector<std::string>{kStudioSearch} : std::vector<std::string>{});
    EXPECT_EQ(run.searchedFileAlbum, c.searchedFileAlbum);
    // The live copy is set on the one route that uses it. In a cancelled task it stays empty,
    // although the same take is among the title hits.
    EXPECT_EQ(run.ownLiveAlbumCopy.has_value(), c.next == Next::ownLiveAlbumCopy);
    // The live take is the pick's song but not the heard version.
    EXPECT_EQ(test::recordingIDs(run.albumCopies),
              searched ? std::vector<std::string>{"rec-s"} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace orv
