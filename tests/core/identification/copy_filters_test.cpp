// The copy rules of a run: which search answers are copies of the heard song
// or of the pick, the recording the confident verdict judges, options made
// from copies and the texts that describe candidates.
#include <gtest/gtest.h>

#include "identification/copy_filters.h"
#include "identification_rig.h"

namespace orv {
namespace {

using test::group;
using test::hint;
using test::song;

// The limit itself still passes: 207.0 and 193.0 are both 7 s from 200, while 207.01 is just over.
// Two zeros differ by nothing and still fail, because a zero file length counts as unknown.
TEST(CopyFilters, TheLengthTestNeedsBothLengthsAndAllowsSevenSeconds) {
  const std::tuple<std::optional<double>, double, bool> cases[] = {
      {207.0, 200, true},         {193.0, 200, true}, {207.01, 200, false},
      {std::nullopt, 200, false}, {200, 0, false},    {0, 0, false}};
  for (const auto& [length, file, passes] : cases) {
    Candidate copy = song("rec-1", "Song", "Ann", length);
    // Set to the file's own length, so the rows with 207.01 and with no length would wrongly pass
    // if this list were read.
    copy.releasedLengths = {file};  // never consulted
    EXPECT_EQ(CopyFilters::withinFileLength(copy, file), passes)
        << length.value_or(-1) << " against " << file;
  }
}

// Of five copies two remain. The club mix is another version, and the 230 s copy is 30 s off.
// "(radio mix)" in small letters is still the heard version.
TEST(CopyFilters, SameCopiesAreOfTheFileLengthInTheHeardVersion) {
  test::IdentificationRig rig(200);
  IdentificationRun run = rig.runWith({hint("Blue Morning (Radio Mix)", "Ann")});
  Candidate liveByNote = song("rec-live", "Blue Morning (Radio Mix)", "Ann", 201);
  // Title, artist and length all fit here; the note alone makes it a live take.
  liveByNote.note = "live at the Apollo, 1999";
  const std::vector<Candidate> copies = {song("rec-1", "Blue Morning (Radio Mix)", "Ann", 201),
                                         song("rec-club", "Blue Morning (Club Mix)", "Ann", 201),
                                         liveByNote,
                                         song("rec-far", "Blue Morning (Radio Mix)", "Ann", 230),
                                         song("rec-2", "Blue Morning (radio mix)", "Ann", 199)};
  EXPECT_EQ(test::recordingIDs(CopyFilters::sameCopies(run, copies)),
            (std::vector<std::string>{"rec-1", "rec-2"}));
  // Without a file length no copy can pass the length test, so the answer is empty rather than
  // unfiltered.
  run.fingerprint.duration = 0;
  EXPECT_TRUE(CopyFilters::sameCopies(run, copies).empty());
}

// sameSong takes any version of the pick's song, and isAlbumCopy only the pick's own version: the
// live take passes the first and fails the second. "Lanterns" matches "The Lanterns", but the
// title "Morning" is not enough for "Blue Morning", and a copy without an artist is left out.
TEST(CopyFilters, AlbumCopiesAndSameSongCopiesFollowThePick) {
  test::IdentificationRig rig(200);
  IdentificationRun run = rig.runWith({hint("Blue Morning", "The Lanterns")});
  run.pick = song("rec-pick", "Blue Morning", "The Lanterns", 200);
  Candidate andCredit = song("rec-and", "Blue Morning", "Ann and Bob", 201);
  // Held as one artist name, to be matched below with a pick credited to "Ann & Bob".
  andCredit.artists = {"Ann and Bob"};
  Candidate noArtists = song("rec-none", "Blue Morning", std::nullopt, 202);
  const std::vector<Candidate> copies = {
      song("rec-band", "Blue Morning", "Lanterns", 201),
      song("rec-live", "Blue Morning (Live)", "The Lanterns", 201),
      song("rec-other", "Blue Morning", "Carla", 201),
      song("rec-part", "Morning", "The Lanterns", 201),
      noArtists,
  };
  EXPECT_EQ(test::recordingIDs(CopyFilters::sameSong(run, copies)),
            (std::vector<std::string>{"rec-band", "rec-live"}));
  EXPECT_TRUE(CopyFilters::isAlbumCopy(run, copies[0]));
  EXPECT_FALSE(CopyFilters::isAlbumCopy(run, copies[1]));  // another version

  run.pick = song("rec-pick", "Blue Morning", "Ann & Bob", 200);
  EXPECT_TRUE(CopyFilters::isAlbumCopy(run, andCredit));
  // Both questions are about the pick, so without one the answer is no copy at all.
  run.pick.reset();
  EXPECT_FALSE(CopyFilters::isAlbumCopy(run, copies[0]));
  EXPECT_TRUE(CopyFilters::sameSong(run, copies).empty());
}

// Until there is a cut the pick comes back unchanged. After that the cut is judged with values of
// its own.
TEST(CopyFilters, TheRowRecordingIsTheAlbumCutCopyOnceThereIsOne) {
  test::IdentificationRig rig;
  IdentificationRun run = rig.runWith({});
  Candidate pick = song("rec-pick", "Blue Morning", "Ann", 200);
  // Values unlike those expected of the cut, so that anything carried over from the pick would
  // show.
  pick.score = 0.4;
  pick.sources = 3;
  EXPECT_EQ(CopyFilters::rowRecording(run, pick), pick);
  run.albumCutCopy = song("rec-cut", "Blue Morning", "Ann", 201, {group("rg-1", "Night")});
  const Candidate judged = CopyFilters::rowRecording(run, pick);
  EXPECT_EQ(judged.recordingID, "rec-cut");
  EXPECT_EQ(judged.score, 1.0);
  EXPECT_EQ(judged.sources, 200);
  EXPECT_EQ(judged.matchSource, Candidate::MatchSource::fingerprint);
}

// A missing artist or title becomes a dash, so "- - Blue Morning" is a dash for the artist, the
// separator and the title. Lengths keep at least one decimal: 212 is written 212.0, and a missing
// length 0.0.
TEST(CopyFilters, DescriptionsOfCandidates) {
  EXPECT_EQ(CopyFilters::description(song("r", "Blue Morning", std::nullopt)), "- - Blue Morning");
  EXPECT_EQ(CopyFilters::description(song("r", std::nullopt, std::nullopt)), "- - -");
  EXPECT_EQ(CopyFilters::description(song("r", "Blue Morning", "Ann")), "Ann - Blue Morning");
  EXPECT_EQ(CopyFilters::lengthDescription(song("rec-1", "T", "A", 212)), "rec-1 212.0");
  EXPECT_EQ(CopyFilters::lengthDescription(song("rec-1", "T", "A", 212.45)), "rec-1 212.45");
  EXPECT_EQ(CopyFilters::lengthDescription(song("rec-1", "T", "A")), "rec-1 0.0");
}

// Ids are compared as exact text: "REC-2" counts as new beside "rec-2". Both entries of "rec-1"
// go, not just the first.
TEST(CopyFilters, OptionFiltersCompareRecordingIds) {
  const auto option = [](const std::string& id) {
    return CandidateSelection::ScoredCandidate{song(id, "T", "A"), 0.5, std::nullopt};
  };
  const CopyFilters::Options options = {option("rec-1"), option("rec-2"), option("rec-1")};
  EXPECT_EQ(CopyFilters::otherRecordings(options, song("rec-1", "T", "A")),
            CopyFilters::Options{option("rec-2")});
  EXPECT_FALSE(CopyFilters::notYetListed(options, option("rec-2")));
  EXPECT_TRUE(CopyFilters::notYetListed(options, option("REC-2")));
}

// Four copies give four options in the order they came, with no sorting by score and no merging of
// the two "rec-2" entries. The first copy lists a single ahead of "Night", the file's album, and
// its option must still name "Night".
TEST(CopyFilters, OneOptionPerCopyKeepsTheCopiesOrderAndRepeats) {
  test::IdentificationRig rig;
  TagSet tags;
  tags.album = "Night";
  const IdentificationRun run = rig.runWith({}, tags);
  Candidate bootleg = song("rec-b", "T", "A", 200, {group("rg-b", "Bootleg")});
  bootleg.releaseGroups[0].isBootleg = true;
  const std::vector<Candidate> copies = {
      song("rec-2", "T", "A", 200, {group("rg-1", "Single", "Single"), group("rg-2", "Night")}),
      bootleg, song("rec-1", "T", "A", 200, {group("rg-3", "Day")}),
      song("rec-2", "T", "A", 200, {group("rg-2", "Night")})};
  std::vector<std::string> albums;
  for (const auto& o : CopyFilters::oneOptionPerCopy(run, copies)) {
    albums.push_back(o.candidate.releaseGroupTitle.value_or("?"));
  }
  // Ranked alone, a bootleg-only copy keeps its option.
  EXPECT_EQ(albums, (std::vector<std::string>{"Night", "Bootleg", "Day", "Night"}));
}

// The groups are joined copy by copy, so "rg-1" comes out once for each of the two recordings on
// it. Code that needs each group once must drop the repeats itself.
TEST(CopyFilters, ReleaseGroupsOfAListKeepRepeats) {
  const std::vector<Candidate> copies = {
      song("a", "T", "A", 1, {group("rg-1", "One"), group("rg-2", "Two")}),
      song("b", "T", "A", 1, {group("rg-1", "One")})};
  std::vector<std::string> ids;
  for (const auto& g : CopyFilters::releaseGroups(copies)) ids.push_back(g.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"rg-1", "rg-2", "rg-1"}));
}

}  // namespace
}  // namespace orv
