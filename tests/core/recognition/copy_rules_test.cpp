// The order, lengths and selections of the copies of one song.

#include "recognition/copy_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "musicbrainz/musicbrainz_response.h"
#include "testlib/candidate_records.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

namespace R = ShazamPrimaryRules;
using test::group;
using test::song;

// These tests fix how copies of one song are ordered, measured, selected and turned into scored
// results. Ordering checks compare lists of recording IDs, and feed the same copies in different
// orders where the result must not depend on the answer. Selection checks start from a copy that
// passes and change one property at a time. Missing lengths and a file length of 0 are tried as
// well, since they must leave a copy or an order as it was.
std::vector<std::string> orderedIDs(const std::vector<Candidate>& copies) {
  std::vector<std::string> out;
  for (const Candidate& c : copies) out.push_back(c.recordingID);
  return out;
}

TEST(CopyRules, SteadyOrderIgnoresTheAnswerOrder) {
  const Candidate one = song("b", "Song", "Ann", {}, {group("g1", "A")});
  const Candidate three =
      song("z", "Song", "Ann", {}, {group("g1", "A"), group("g2", "B"), group("g3", "C")});
  const Candidate two = song("c", "Song", "Ann", {}, {group("g1", "A"), group("g2", "B")});
  const Candidate otherOne = song("a", "Song", "Ann", {}, {group("g4", "D")});
  // More albums go first (3, 2, then 1), and equal counts are settled by recording ID, so "a"
  // precedes "b" though it came last.
  EXPECT_EQ(orderedIDs(R::steadyOrder({one, three, two, otherOne})),
            (std::vector<std::string>{"z", "c", "a", "b"}));
  EXPECT_EQ(orderedIDs(R::steadyOrder({otherOne, two, three, one})),
            (std::vector<std::string>{"z", "c", "a", "b"}));

  // Over a real search answer: the copy on seven albums first.
  const auto bytes = test::readFile(test::fixture("musicbrainz/recording-search.json"));
  const std::vector<Candidate> hits =
      MusicBrainzResponse::decode(std::string(bytes.begin(), bytes.end()));
  const std::vector<Candidate> steady = R::steadyOrder(hits);
  ASSERT_EQ(steady.size(), hits.size());
  EXPECT_EQ(steady[0].recordingID, "9408b8ce-9b95-4fb0-ac70-595d054a15c6");
  for (std::size_t i = 1; i < steady.size(); ++i) {
    // Equal counts are allowed here because the ID, not the count, separates those neighbours.
    EXPECT_GE(steady[i - 1].releaseGroups.size(), steady[i].releaseGroups.size());
  }
}

TEST(CopyRules, MeasuredByPressing) {
  Candidate c = song("r", "Song", "Ann", 200.0);
  c.releasedLengths = {205, 215};
  // The copy's own 200 s is 10 s from the file, beyond the 7 s limit, so a released length
  // replaces it. Both 205 and 215 are 5 s away.
  EXPECT_EQ(R::measuredByPressing(c, 210).recordingDuration, 205.0);  // equally close: the first
  // With an unknown file length no pressing can be called closer, so the copy stays untouched.
  EXPECT_EQ(R::measuredByPressing(c, 0), c);
  EXPECT_EQ(R::measuredByPressing(c, 206), c);  // its own length is within 7 s
  // Both released lengths are now 30 s from 210, so neither may replace the copy's own.
  c.releasedLengths = {180, 240};
  EXPECT_EQ(R::measuredByPressing(c, 210), c);
  Candidate unmeasured = song("r", "Song", "Ann");
  unmeasured.releasedLengths = {230.5};
  // A copy without a length takes a released one under the same limit: 230.5 is 6.5 s from 224.
  EXPECT_EQ(R::measuredByPressing(unmeasured, 224).recordingDuration, 230.5);
  unmeasured.releasedLengths = {};
  EXPECT_EQ(R::measuredByPressing(unmeasured, 224), unmeasured);
}

TEST(CopyRules, ClosestFirst) {
  const Candidate far = song("far", "Song", "Ann", 260.0);
  const Candidate near = song("near", "Song", "Ann", 203.0);
  const Candidate alsoNear = song("also", "Song", "Ann", 197.0);
  const Candidate none = song("none", "Song", "Ann");
  // Only the single closest copy moves to the front and the rest keep their given order, which is
  // why "also", just as close at 3 s, stays last. On a tie the earlier copy wins.
  EXPECT_EQ(orderedIDs(R::closestFirst({far, none, near, alsoNear}, 200)),
            (std::vector<std::string>{"near", "far", "none", "also"}));
  // When no copy has a length there is no closest one, and the order stays as given.
  EXPECT_EQ(orderedIDs(R::closestFirst({none, song("n2", "Song", "Ann")}, 200)),
            (std::vector<std::string>{"none", "n2"}));
  EXPECT_EQ(orderedIDs(R::closestFirst({far}, 200)), std::vector<std::string>{"far"});
}

TEST(CopyRules, FileArtistCopies) {
  const Candidate onAlbumFar =
      song("a", "Blue Morning", "Ann Lee", 230.0, {group("g1", "Blue Days")});
  const Candidate elsewhereNear =
      song("b", "Blue Morning (Live)", "Ann Lee & Bob", 201.0, {group("g2", "Live")});
  const Candidate elsewhereNearer = song("c", "Blue Morning", "Ann Lee", 200.5, {group("g3", "X")});
  const Candidate otherArtist = song("d", "Blue Morning", "Cid", 200.0, {group("g1", "Blue Days")});
  const Candidate otherSong =
      song("e", "Red Evening", "Ann Lee", 200.0, {group("g1", "Blue Days")});
  // The file's album outranks length: "a" leads although it is 30 s off. The others follow by
  // closeness, "c" at 0.5 s before "b" at 1 s. Another artist or another song is dropped even at
  // the exact length on the right album.
  const std::vector<Candidate> got =
      R::fileArtistCopies({elsewhereNear, otherArtist, onAlbumFar, otherSong, elsewhereNearer},
                          "Blue Morning", "Ann Lee", "blue days", 200);
  EXPECT_EQ(orderedIDs(got), (std::vector<std::string>{"a", "c", "b"}));
}

TEST(CopyRules, FileAlbumCopy) {
  // The defaults describe a file that matches, so each check below names only the value it
  // changes.
  const auto test = [](const Candidate& c, std::optional<std::string> album = "Blue Days",
                       double duration = 200) {
    return R::isFileAlbumCopy(c, "Blue Morning", "Ann Lee", album, duration);
  };
  // The extra "!" in the album title does not matter, because titles are compared by key; 0.9 s
  // off is still close enough, while 1.5 s below is not.
  const Candidate good = song("a", "Blue Morning", "Ann Lee", 200.9, {group("g1", "Blue Days!")});
  EXPECT_TRUE(test(good));
  EXPECT_FALSE(test(good, std::nullopt));
  EXPECT_FALSE(test(good, "!!!"));
  EXPECT_FALSE(test(good, "Blue Days", 0));
  EXPECT_FALSE(test(song("a", "Blue Morning", "Ann Lee", 201.5, {group("g1", "Blue Days")})));
  // Copying the good candidate makes the bootleg flag the only difference.
  Candidate bootleg = good;
  bootleg.releaseGroups[0].isBootleg = true;
  EXPECT_FALSE(test(bootleg));
  // A live title is refused here, although fileArtistCopies accepts one as the same song.
  EXPECT_FALSE(test(song("a", "Blue Morning (Live)", "Ann Lee", 200.0, {group("g", "Blue Days")})));
  EXPECT_FALSE(test(song("a", "Blue Morning", "Cid", 200.0, {group("g", "Blue Days")})));
  // The same song by key containment, but not the whole title.
  EXPECT_FALSE(test(song("a", "Blue Mornings", "Ann Lee", 200.0, {group("g", "Blue Days")})));
}

TEST(CopyRules, ScoredForm) {
  // Every field that scoring clears or overwrites gets a value first; otherwise a forgotten reset
  // would go unnoticed.
  Candidate c = song("r", "Song", "Ann", 200.0, {group("g", "Album")});
  c.acoustID = "fp";
  c.score = 0.4;
  c.releaseGroupTitle = "Album";
  c.releaseGroupID = "g";
  c.releaseGroupType = "Album";
  c.releaseDate = "2001";
  c.releasedLengths = {200};
  c.discogsTrackPlace = AlbumTrackPlace{1, 1, 2, 10};
  c.isrcs = {"X1"};
  c.note = "live";
  c.isVideo = true;

  const Candidate passing = R::scored(c, true);
  EXPECT_EQ(passing.score, 1.0);
  EXPECT_EQ(passing.sources, 200);
  EXPECT_EQ(passing.matchSource, Candidate::MatchSource::fingerprint);
  // Starting from the input and changing only the listed fields makes the equality check work both
  // ways: those fields must change, and the others, such as the note, the ISRCs, the albums and
  // the video flag, must survive.
  Candidate expected = c;
  expected.acoustID.clear();
  expected.score = 1.0;
  expected.sources = 200;
  expected.matchSource = Candidate::MatchSource::fingerprint;
  expected.releaseGroupTitle.reset();
  expected.releaseGroupID.reset();
  expected.releaseGroupType.reset();
  expected.releaseDate.reset();
  expected.releasedLengths.clear();
  expected.discogsTrackPlace.reset();
  EXPECT_EQ(passing, expected);

  // A failing copy gets 0.0 rather than keeping its old 0.4, has no source count, and is marked as
  // a text match instead of a fingerprint one.
  const Candidate failing = R::scored(c, false);
  EXPECT_EQ(failing.score, 0.0);
  EXPECT_EQ(failing.sources, std::nullopt);
  EXPECT_EQ(failing.matchSource, Candidate::MatchSource::musicBrainzText);
}

TEST(CopyRules, PerformanceDate) {
  // The escape takes exactly four hex digits, so this is U+2010 followed by "05". Typographic
  // hyphens and dashes come back as plain "-", which lets dates be compared as text.
  EXPECT_EQ(R::performanceDate("live, 1999\u201005\u201002, Paris"), "1999-05-02");
  // A date may stop at the month; no day is made up.
  EXPECT_EQ(R::performanceDate("live, 2003\u201311"), "2003-11");
  // Four digits alone are not enough: 1888 is not accepted as a year.
  EXPECT_EQ(R::performanceDate("recorded 1888"), std::nullopt);
  // The year has to end where its digits end, or 19999 would be read as 1999.
  EXPECT_EQ(R::performanceDate("live 19999"), std::nullopt);
  // The first date in the note wins over a later one.
  EXPECT_EQ(R::performanceDate("1994-06-11 and 1995"), "1994-06-11");
  EXPECT_EQ(R::performanceDate(""), std::nullopt);
  EXPECT_EQ(R::performanceDate(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace orv
