// Merging the albums of a song's copies and the album-home rules, over real
// decoded release groups where they show a rule.

#include "recognition/album_homes.h"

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
using test::hint;
using test::song;

std::vector<Candidate> searchAnswer() {
  const auto bytes = test::readFile(test::fixture("musicbrainz/recording-search.json"));
  return MusicBrainzResponse::decode(std::string(bytes.begin(), bytes.end()));
}

// A group without a title shows as "(none)" instead of being skipped, so the list keeps one entry
// for each group, in order.
std::vector<std::string> titles(const Candidate& c) {
  std::vector<std::string> out;
  for (const ReleaseGroupRef& g : c.releaseGroups) out.push_back(g.title.value_or("(none)"));
  return out;
}

// A single copy goes through merging like several do: whatever was settled for that one copy
// (chosen album, fingerprint, released lengths, track place) is cleared, and only the list of
// albums is carried on, with late ones marked.
TEST(AlbumHomes, MergedOneCopy) {
  Candidate c = song("r", "Song", "Ann", 200.0,
                     {group("old1", "First", "Single"), group("old2", "Second", "EP"),
                      group("late", "Much Later")});
  c.releaseGroups[0].date = "2001";
  c.releaseGroups[1].date = "2002-05";
  c.releaseGroups[2].date = "2010-03-01";
  c.acoustID = "fp";
  c.releaseGroupTitle = "First";
  c.releaseGroupID = "old1";
  c.releaseGroupType = "Single";
  c.releaseDate = "2001";
  c.releasedLengths = {200};
  c.discogsTrackPlace = AlbumTrackPlace{1, 1, 1, 1};
  const std::optional<Candidate> m = R::merged({c});
  ASSERT_TRUE(m);
  Candidate expected = c;
  expected.acoustID.clear();
  expected.releaseGroupTitle.reset();
  expected.releaseGroupID.reset();
  expected.releaseGroupType.reset();
  expected.releaseDate.reset();
  expected.releasedLengths.clear();
  expected.discogsTrackPlace.reset();
  // The expected marks come from the same function that merging relies on, so the check on the
  // third group below pins the 2010 album's mark independently.
  expected.releaseGroups = ReleaseGroupRef::markingLateAlbums(c.releaseGroups);
  EXPECT_EQ(*m, expected);
  EXPECT_EQ(m->releaseGroups[2].isLateAlbum, true);
  EXPECT_FALSE(R::merged({}));
}

// Each pair of equal IDs tests another way two copies can disagree about one album: a on dates,
// flags and spelling, b on a missing date and title, c on a blank date that comes second.
TEST(AlbumHomes, MergedSharedGroups) {
  ReleaseGroupRef a1 = group("a", "Blue Days");
  a1.date = "2001-06-01";
  a1.isBootleg = true;
  a1.isCreditedToOtherArtist = true;
  ReleaseGroupRef a2 = group("a", "Other Spelling");
  a2.date = "2001-05-01";
  a2.isCreditedToSongArtist = true;
  a2.firstReleaseDate = "2001-05-01";
  ReleaseGroupRef b1 = group("b", "[untitled]");
  b1.date = "";
  ReleaseGroupRef b2 = group("b", "Second");
  b2.date = "2003";
  ReleaseGroupRef c1 = group("c", "Third");
  c1.date = "2004";
  ReleaseGroupRef c2 = group("c", "Third");
  c2.date = "";  // a blank date never replaces a real one

  // The second copy lists b before a, yet the result runs a, b, c: an album keeps the place where
  // it first occurred.
  const Candidate first = song("r1", "Song", "Ann", 200.0, {a1, b1, c1});
  const Candidate second = song("r2", "Song (Remaster)", "Ann", 201.0, {b2, a2, c2});
  const std::optional<Candidate> m = R::merged({first, second});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->recordingID, "r1");
  ASSERT_EQ(m->releaseGroups.size(), 3u);
  const ReleaseGroupRef& a = m->releaseGroups[0];
  EXPECT_EQ(a.title, "Blue Days");
  // The earlier of the two dates wins, here May over June, although it comes from the second copy.
  EXPECT_EQ(a.date, "2001-05-01");
  EXPECT_EQ(a.firstReleaseDate, "2001-05-01");
  EXPECT_EQ(a.isBootleg, std::nullopt);  // only one copy says bootleg
  // One copy crediting the song's artist is enough, and it also clears the other copy's mark of a
  // credit to somebody else.
  EXPECT_EQ(a.isCreditedToSongArtist, true);
  EXPECT_EQ(a.isCreditedToOtherArtist, std::nullopt);
  EXPECT_EQ(m->releaseGroups[1].date, "2003");
  // The title "Second" of the other copy is not taken over in its place.
  EXPECT_EQ(m->releaseGroups[1].title, std::nullopt);  // the placeholder title goes
  EXPECT_EQ(m->releaseGroups[2].date, "2004");

  // When every copy calls the album a bootleg, the mark stays.
  ReleaseGroupRef boot2 = a1;
  const std::optional<Candidate> bothBootleg = R::merged(
      {song("r1", "Song", "Ann", 200.0, {a1}), song("r2", "Song", "Ann", 200.0, {boot2})});
  EXPECT_EQ(bothBootleg->releaseGroups[0].isBootleg, true);
}

TEST(AlbumHomes, MergedRealCopies) {
  const std::vector<Candidate> hits = searchAnswer();
  // The slice below takes the first five hits, so a changed fixture has to stop the test here.
  ASSERT_EQ(hits.size(), 9u);
  // The four studio takes and the live take of "Alone Again Or".
  const std::vector<Candidate> copies(hits.begin(), hits.begin() + 5);
  const std::optional<Candidate> m = R::merged(copies);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->recordingID, copies[0].recordingID);
  // Every album once, where it first occurred.
  const std::vector<std::string> expected = {
      "FM4 Soundselection: 9",
      "Road Atlas 1998-2011",
      "Feast of Wire",
      "Convict Pool",
      "Good Vibes: The Jingly Jangly Sound of Summer",
      "Alone Again Or",
      "Touch and Go/Quarterstick Records Spring 2004 Sampler",
      "Hear Music Playlist, Volume 3",
      "Humo’s Top 2003",
      "We Don’t Care!",
      "City Slang 2023"};
  EXPECT_EQ(titles(*m), expected);
  // "Feast of Wire" is the one album home; compilations and the promotion
  // sampler are none.
  EXPECT_TRUE(R::holdsAlbumHome(*m));
  // Neither of these copies has an album home alone; the merged song gets one only from the albums
  // of the other copies.
  EXPECT_FALSE(R::holdsAlbumHome(copies[0]));
  EXPECT_FALSE(R::holdsAlbumHome(copies[4]));
}

TEST(AlbumHomes, LiveHomesOnly) {
  ReleaseGroupRef liveHome = group("l", "Live at X", "Album", {"Live"});
  const Candidate take =
      song("r", "Song (Live)", "Ann", 200.0,
           {group("a", "Album A"), liveHome, group("b", "Album B"), group("e", "EP", "EP")});
  const ShazamHint liveHint = hint("Song (Live)", "Ann");
  // The last argument names an album to be spared, and it matches "Album A" despite the small
  // letters. Of the four groups only "Album B" is marked: the live album is the home, and the EP
  // is not an album.
  const Candidate kept = R::liveHomesOnly(take, liveHint, "album a");
  EXPECT_EQ(kept.releaseGroups[0], take.releaseGroups[0]);
  EXPECT_EQ(kept.releaseGroups[1], liveHome);
  EXPECT_EQ(kept.releaseGroups[2].isLaterEditionOnly, true);
  EXPECT_EQ(kept.releaseGroups[3], take.releaseGroups[3]);
  EXPECT_EQ(kept.releaseGroupTitle, std::nullopt);

  EXPECT_EQ(R::liveHomesOnly(take, hint("Song", "Ann"), "Album A"), take);  // a studio hint
  // Marking needs a real live home to move to. Neither a bootleg nor a live compilation counts as
  // one, so both variants come back unchanged.
  Candidate noHome = take;
  noHome.releaseGroups[1].isBootleg = true;
  EXPECT_EQ(R::liveHomesOnly(noHome, liveHint, "Album A"), noHome);
  noHome = take;
  noHome.releaseGroups[1].secondaryTypes = {"Live", "Compilation"};
  EXPECT_EQ(R::liveHomesOnly(noHome, liveHint, "Album A"), noHome);
  // Nothing to mark: unchanged, chosen album and all.
  Candidate resolved = song("r", "Song (Live)", "Ann", 200.0, {group("a", "Album A"), liveHome});
  resolved.releaseGroupTitle = "Live at X";
  EXPECT_EQ(R::liveHomesOnly(resolved, liveHint, "Album A"), resolved);
}

// Live albums and soundtracks count as homes, and the type is compared without regard to case.
// Compilations, various-artists albums and EPs do not count, nor does a song without any group.
TEST(AlbumHomes, HoldsAlbumHome) {
  EXPECT_TRUE(R::holdsAlbumHome(song("r", "S", "A", {}, {group("l", "Live", "album", {"Live"})})));
  EXPECT_TRUE(
      R::holdsAlbumHome(song("r", "S", "A", {}, {group("s", "OST", "Album", {"Soundtrack"})})));
  ReleaseGroupRef va = group("v", "Hits");
  va.isVariousArtists = true;
  EXPECT_FALSE(R::holdsAlbumHome(song("r", "S", "A", {}, {va})));
  EXPECT_FALSE(
      R::holdsAlbumHome(song("r", "S", "A", {}, {group("c", "Best", "Album", {"Compilation"})})));
  EXPECT_FALSE(R::holdsAlbumHome(song("r", "S", "A", {}, {group("e", "EP", "EP")})));
  EXPECT_FALSE(R::holdsAlbumHome(song("r", "S", "A")));
}

// The number is year * 372 + month * 31 + day, with every month taken as 31 days: 1999 * 372 + 3 *
// 31 + 1 = 743722. It serves for comparing dates, not as a calendar day. A missing or unreadable
// day counts as the first, but a year without a month gives nothing.
TEST(AlbumHomes, ApproximateDay) {
  EXPECT_EQ(R::approximateDay("1999-03-01"), 743722);
  EXPECT_EQ(R::approximateDay("1999-03"), 743722);
  EXPECT_EQ(R::approximateDay("1999-03-xx"), 743722);
  EXPECT_EQ(R::approximateDay("1999"), std::nullopt);
  EXPECT_EQ(R::approximateDay("1999-1-5"), 1999 * 372 + 31 + 5);
  // The empty piece between the two hyphens is skipped, so the month and day are still found.
  EXPECT_EQ(R::approximateDay("2001--05-07"), 2001 * 372 + 5 * 31 + 7);
  EXPECT_EQ(R::approximateDay("19x9-03"), std::nullopt);
}

// True means that the editions given all came out well after the album's first release. The
// distance is counted in approximate days: November 20 is 743989, less 743722 for March 1 makes
// 267, while April 15 gives only 45 and still belongs to the first release.
TEST(AlbumHomes, OnlyLaterEditions) {
  const auto later = [](std::optional<std::string> first,
                        std::vector<std::optional<std::string>> editions) {
    return R::onlyLaterEditions(AlbumEditions{std::move(first), std::move(editions)});
  };
  EXPECT_TRUE(later("1999-03-01", {"1999-11-20"}));   // 267 days
  EXPECT_FALSE(later("1999-03-01", {"1999-04-15"}));  // 45 days
  EXPECT_TRUE(later("1999-03-01", {"2005-01-01"}));   // another year
  EXPECT_FALSE(later("1999-03-01", {"1999"}));        // no month
  EXPECT_FALSE(later("1999-03-01", {}));
  // Without a readable first date there is nothing to measure from, so the answer is false however
  // late the edition is.
  EXPECT_FALSE(later(std::nullopt, {"2005-01-01"}));
  EXPECT_FALSE(later("sometime", {"2005-01-01"}));
  // An undated edition does not outweigh a dated one that is clearly later.
  EXPECT_TRUE(later("1999-03-01", {"2005-01-01", std::nullopt}));
  // Undated editions show nothing: the song is not moved off its album.
  EXPECT_FALSE(later("1999-03-01", {std::nullopt}));
  EXPECT_FALSE(later("1999-03-01", {std::nullopt, "unknown"}));
}

}  // namespace
}  // namespace orv
