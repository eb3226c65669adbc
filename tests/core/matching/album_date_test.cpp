// The first release date of a proposal's album: which group to look up and
// the filling of the answer.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "matching/album_date.h"

namespace orv {
namespace {

using OptText = std::optional<std::string>;

ReleaseGroupRef datedGroup(const char* id, OptText title, OptText firstDate) {
  ReleaseGroupRef g;
  g.id = id;
  g.title = std::move(title);
  g.primaryType = "Album";
  g.type = "Album";
  g.firstReleaseDate = std::move(firstDate);
  g.date = g.firstReleaseDate;
  return g;
}

Candidate releasedOn(OptText releaseDate) {
  Candidate c;
  c.recordingID = "r";
  c.releaseGroupID = "g";
  c.releaseGroupTitle = "Night Songs";
  c.releaseDate = std::move(releaseDate);
  c.releaseGroups = {datedGroup("h", "Day Songs", "1999"),
                     datedGroup("g", "[night songs]", std::nullopt)};
  return c;
}

TEST(AlbumDate, WhichGroupToLookUp) {
  TagSet current;
  current.album = "Morning Songs";
  TagSet proposed;
  proposed.album = "Night Songs";
  EXPECT_EQ(AlbumDate::groupToLookUp(releasedOn(std::nullopt), current, proposed), "g");
  EXPECT_EQ(AlbumDate::groupToLookUp(releasedOn(" \n"), current, proposed), "g");
  EXPECT_FALSE(AlbumDate::groupToLookUp(releasedOn("2001"), current, proposed));

  Candidate discogs = releasedOn(std::nullopt);
  discogs.matchSource = Candidate::MatchSource::discogsText;
  EXPECT_FALSE(AlbumDate::groupToLookUp(discogs, current, proposed));
  Candidate discogsGroup = releasedOn(std::nullopt);
  discogsGroup.releaseGroupID = "discogs:9";
  EXPECT_FALSE(AlbumDate::groupToLookUp(discogsGroup, current, proposed));

  TagSet alike = current;
  alike.album = "NIGHT SONGS";
  EXPECT_FALSE(AlbumDate::groupToLookUp(releasedOn(std::nullopt), alike, proposed));
  TagSet withDisc = current;
  withDisc.album = "Night Songs [CD 1]";
  withDisc.discNumber = 1;
  EXPECT_FALSE(AlbumDate::groupToLookUp(releasedOn(std::nullopt), withDisc, proposed));
}

TEST(AlbumDate, Filling) {
  // Without a date of its own, on that group: both dates, and the group's
  // placeholder title cleaned on the way.
  const Candidate bare = releasedOn(std::nullopt);
  const Candidate filled = AlbumDate::filling(bare, "g", "2001-04");
  EXPECT_EQ(filled.releaseDate, "2001-04");
  EXPECT_EQ(filled.releaseGroups[1].firstReleaseDate, "2001-04");
  EXPECT_FALSE(filled.releaseGroups[1].title);
  EXPECT_EQ(filled.releaseGroups[0], bare.releaseGroups[0]);
  EXPECT_EQ(filled.releaseGroups[1].date, bare.releaseGroups[1].date);

  // With a date of its own only the group changes; already so: unchanged.
  const Candidate dated = releasedOn("2001");
  const Candidate groupOnly = AlbumDate::filling(dated, "h", "1998-12");
  EXPECT_EQ(groupOnly.releaseDate, "2001");
  EXPECT_EQ(groupOnly.releaseGroups[0].firstReleaseDate, "1998-12");
  EXPECT_EQ(AlbumDate::filling(dated, "h", "1999"), dated);

  // A group the candidate does not carry.
  EXPECT_EQ(AlbumDate::filling(dated, "x", "1999"), dated);
  Candidate elsewhere = bare;
  elsewhere.releaseGroupID = "x";
  elsewhere.releaseGroups = {datedGroup("h", "Day Songs", "1999")};
  const Candidate own = AlbumDate::filling(elsewhere, "x", "1999");
  EXPECT_EQ(own.releaseDate, "1999");
  EXPECT_EQ(own.releaseGroups, elsewhere.releaseGroups);

  // Every other field stays, the Discogs place included.
  Candidate placed = bare;
  placed.discogsTrackPlace =
      AlbumTrackPlace{.disc = 1, .discTotal = 1, .track = 2, .trackTotal = 9};
  placed.isrcs = {"AA"};
  const Candidate placedFilled = AlbumDate::filling(placed, "g", "2001");
  EXPECT_EQ(placedFilled.discogsTrackPlace, placed.discogsTrackPlace);
  EXPECT_EQ(placedFilled.isrcs, placed.isrcs);
}

}  // namespace
}  // namespace orv
