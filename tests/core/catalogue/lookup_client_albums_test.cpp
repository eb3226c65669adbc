// The catalogue client's album answers: artist ids, an artist's albums, album
// names met, track titles, first dates and a song's place on an album.
#include <gtest/gtest.h>

#include "catalogue/lookup_keys.h"
#include "catalogue_rig.h"
#include "test_catalogues.h"

namespace orv {
namespace {

using test::CatalogueAlbum;
using test::CatalogueFolder;
using test::CatalogueRig;
using test::places;
using Names = std::vector<std::string>;

// In these tests the flags "A" give an album, "AC" a compilation and "AL" an album that is neither
// studio nor compilation, while "S" is not listed. The fixed date leaves releases and flags as the
// things that vary.
CatalogueAlbum albumWithReleases(std::string group, std::string title, std::int64_t releases,
                                 std::string flags = "A", std::string credit = "Zoë Vale") {
  return {.group = std::move(group),
          .title = std::move(title),
          .credit = std::move(credit),
          .date = "2019",
          .flags = std::move(flags),
          .releases = releases};
}

// Appends the two marks to the title, so one list comparison checks order, membership and kind.
Names titlesOf(const std::vector<AlbumRef>& albums) {
  Names out;
  for (const AlbumRef& a : albums) {
    out.push_back(a.title + (a.isStudio ? " studio" : "") +
                  (a.isCompilation ? " compilation" : ""));
  }
  return out;
}

// Only the first album's release count varies; the others stay on one release. That is enough to
// change how the others are classed.
CatalogueFolder discography(std::int64_t nordljusReleases) {
  CatalogueFolder catalogue;
  catalogue.album(albumWithReleases("rg-1-nordljus", "Nordljus", nordljusReleases))
      .album(albumWithReleases("rg-2-vinter", "Vinterljus", 1))
      .album(albumWithReleases("rg-3-best", "Det bästa", 1, "AC"))
      .album(albumWithReleases("rg-4-live", "Live på Cirkus", 1, "AL"))
      .album(albumWithReleases("rg-5-single", "Sommarnatt", 1, "S"))
      .album(albumWithReleases("rg-6-untitled", "[untitled]", 1));
  // The albums are asked for by artist, so each group needs a song row under that artist to be
  // found.
  for (const char* group :
       {"rg-1-nordljus", "rg-2-vinter", "rg-3-best", "rg-4-live", "rg-5-single", "rg-6-untitled"}) {
    catalogue.song({.artist = "Zoë Vale", .title = "Sommarnatt", .group = group, .lengths = {215}});
  }
  return catalogue;
}

// The single and the untitled album are missing from both expected lists, and the live album stays
// unmarked in both.
TEST(LookupArtistAlbums, TheArtistsAlbumsByGroup) {
  CatalogueRig rig(discography(1));
  // Every album on one release: each one without secondary types is studio.
  EXPECT_EQ(
      titlesOf(rig.client->albumReleaseGroups("lookup:artist:zoe vale")),
      (Names{"Nordljus studio", "Vinterljus studio", "Det bästa compilation", "Live på Cirkus"}));
  // A single release is judged against the artist's largest album: with 1 as the largest it is no
  // handicap, with 2 it costs Vinterljus and Det bästa their marks. They are still listed.
  CatalogueRig reissued(discography(2));
  // One album on two releases: those on one are neither studio nor compilation.
  const auto albums = reissued.client->albumReleaseGroups("lookup:artist:zoe vale");
  EXPECT_EQ(titlesOf(albums),
            (Names{"Nordljus studio", "Vinterljus", "Det bästa", "Live på Cirkus"}));
  EXPECT_EQ(albums[0].id, "lookup:rg-1-nordljus");
  EXPECT_EQ(albums[0].artistName, "Zoë Vale");
  EXPECT_EQ(albums[0].date, "2019");
  // The placeholder album is neither listed nor remembered.
  EXPECT_FALSE(reissued.client->albumNameKnown("untitled"));
  EXPECT_TRUE(reissued.client->albumNameKnown("vinterljus"));
}

// Unofficial and promo releases are summed: 6 + 3 = 9 of 10 leaves the album out, while 6 + 2 = 8
// of 10 keeps it.
TEST(LookupArtistAlbums, AlbumsOfMostlyUnofficialReleasesAreLeftOut) {
  CatalogueAlbum bootleg = albumWithReleases("rg-bootleg", "Stockholm 2021", 10, "");
  bootleg.album = 10;
  bootleg.unofficial = 6;
  bootleg.promo = 3;
  // A copy, so that the two albums differ in nothing that counts but one promo release.
  CatalogueAlbum radio = bootleg;
  radio.group = "rg-radio";
  radio.title = "Radiosessioner";
  radio.promo = 2;
  CatalogueFolder catalogue;
  catalogue.album(bootleg).album(radio);
  for (const char* group : {"rg-bootleg", "rg-radio"}) {
    catalogue.song({.artist = "Zoë Vale", .title = "Sommarnatt", .group = group, .lengths = {215}});
  }
  CatalogueRig rig(catalogue);
  EXPECT_EQ(titlesOf(rig.client->albumReleaseGroups("lookup:artist:zoe vale")),
            Names{"Radiosessioner studio"});
}

// An id must start with "lookup:artist:" to be taken for an artist. The others, an album id among
// them, are turned away before any file is opened.
TEST(LookupArtistAlbums, OtherIDsGiveNoAlbumsAndReadNothing) {
  CatalogueRig rig(discography(1));
  EXPECT_TRUE(rig.client->albumReleaseGroups("5e372a49-5672-4fb8-ba14-18c90780c4f9").empty());
  EXPECT_TRUE(rig.client->albumReleaseGroups("lookup:rg-1-nordljus").empty());
  EXPECT_TRUE(rig.source->asked().empty());
}

// Names are known only once an answer has brought them in. The first question comes before the
// album list is fetched and fails; the same album is then found under several spellings.
TEST(LookupAlbumNames, NamesMetCompareWithoutCaseAccentsWidthOrPunctuation) {
  CatalogueFolder catalogue;
  catalogue.album(albumWithReleases("rg-1", "Café Del Mar: Volumen Uno", 1))
      .song({.artist = "Zoë Vale", .title = "Sommarnatt", .group = "rg-1", .lengths = {215}});
  CatalogueRig rig(catalogue);
  EXPECT_FALSE(rig.client->albumNameKnown("Café Del Mar: Volumen Uno"));  // nothing met yet
  rig.client->albumReleaseGroups("lookup:artist:zoe vale");
  // These vary full-width letters, doubled and leading spaces, dashes and brackets. All reduce to
  // the same words in the same order.
  for (const char* known : {"cafe del mar volumen uno", "ＣＡＦＥ  DEL MAR — Volumen-Uno",
                            "  Café del Mar (Volumen Uno)"}) {
    EXPECT_TRUE(rig.client->albumNameKnown(known)) << known;
  }
  // Punctuation alone leaves nothing to compare and is not known. Word breaks count, so the joined
  // "Cafedelmar" fails, and so does a name that is only the start of a known one.
  for (const char* unknown : {"…!?", "", "Cafedelmar Volumen Uno", "Café Del Mar"}) {
    EXPECT_FALSE(rig.client->albumNameKnown(unknown)) << unknown;
  }
}

// An artist with rows under its own key is returned directly. An alias is followed only when there
// are none, and among several targets the one with the most weight is chosen.
TEST(LookupArtistID, OwnKeysFirstThenTheHeaviestAlias) {
  CatalogueFolder catalogue;
  catalogue.album(albumWithReleases("rg-1", "Nordljus", 1))
      .song({.artist = "Zoë Vale", .title = "Sommarnatt", .group = "rg-1", .lengths = {215}})
      .song({.artist = "Kestrel",
             .title = "Fyren",
             .group = "rg-1",
             .lengths = {215},
             .releases = 50})
      .song({.artist = "Ada Nord",
             .title = "Fyren",
             .group = "rg-1",
             .lengths = {215},
             .releases = 50})
      .split("Sister Vex", 2)
      .song({.artist = "Sister Vex", .title = "Fyren", .group = "rg-1", .lengths = {215}})
      .alias("Zoe Wale", "Zoë Vale")
      .alias("Birds", "Kestrel")
      .alias("Birds", "Sister Vex")
      .alias("Nords", "Kestrel")
      .alias("Nords", "Ada Nord")
      .alias("Ghosts", "Nobody Here")
      .alias("Ghosts", "Lumen Fält");
  CatalogueRig rig(catalogue);
  auto& c = *rig.client;
  EXPECT_EQ(c.artistMBID("Zoë Vale"), "lookup:artist:zoe vale");
  // The full credit has no rows of its own, so the part before "feat." is tried.
  EXPECT_EQ(c.artistMBID("Zoë Vale feat. Tomas Brae"), "lookup:artist:zoe vale");  // the lead key
  EXPECT_EQ(c.artistMBID("Zoe Wale"), "lookup:artist:zoe vale");
  // Being split into part files is itself taken as weight: Sister Vex has one song here, Kestrel
  // 50 releases.
  EXPECT_EQ(c.artistMBID("Birds"), "lookup:artist:sister vex");  // split outweighs 50
  // The alias to Kestrel was added first, so it is the key order and not the file order that
  // breaks the tie.
  EXPECT_EQ(c.artistMBID("Nords"), "lookup:artist:ada nord");    // equal: the first by name
  EXPECT_FALSE(c.artistMBID("Ghosts"));  // missing artist files and no releases
  EXPECT_FALSE(c.artistMBID("夜の灯台"));
}

// The places read as disc, discs, track, tracks. A catalogue id brings its own artist and title
// key, which is why the title argument can be "ignored" and Sommarnatt is still found as track 5
// of 5.
TEST(LookupTrackPlaces, FromTheArtistsSongRows) {
  CatalogueRig rig(places());
  auto& c = *rig.client;
  const std::string id = "lookup:mira and oskar|0|sommarnatt||-|-|1|-|0";
  EXPECT_EQ(c.albumTrackPlace("lookup:rg-hamnen", id, "ignored", 201.0),
            (AlbumTrackPlace{1, 1, 5, 5}));
  // Without a catalogue id, the artists the client met on the album.
  EXPECT_FALSE(c.albumTrackPlace("lookup:rg-hamnen", "mbid", "Flod", std::nullopt));
  // Searching for a different song is enough: it is the artist that gets tied to the album, and
  // Flod is then found by the title argument as track 4 of 5.
  c.searchRecordings("Ebb", std::string("Mira & Oskar"), 25);
  EXPECT_EQ(c.albumTrackPlace("lookup:rg-hamnen", "mbid", "Flod", std::nullopt),
            (AlbumTrackPlace{1, 1, 4, 5}));
  EXPECT_FALSE(c.albumTrackPlace("lookup:rg-hamnen", "mbid", "Okänd", std::nullopt));
  EXPECT_FALSE(c.albumTrackPlace("lookup:rg-odd", "lookup:mira and oskar|0|fyren||-|-|1|-|0",
                                 "Fyren", 200.0));
}

// Sommarnatt stands on both discs, and the length tells them apart: 203 s leads to disc 1, track 4
// of 10, and 255 s to disc 2, track 4 of 8.
TEST(LookupTrackPlaces, FromAnEditionsSongPlacesAlone) {
  CatalogueRig rig(places());
  auto& c = *rig.client;
  const std::string id = "lookup:zoe vale|0|sommarnatt||-|-|1|-|0";
  EXPECT_EQ(c.albumTrackPlace("lookup:rg-nordljus", id, "Sommarnatt", 203.0),
            (AlbumTrackPlace{1, 2, 4, 10}));
  EXPECT_EQ(c.albumTrackPlace("lookup:rg-nordljus", id, "Sommarnatt", 255.0),
            (AlbumTrackPlace{2, 2, 4, 8}));
  // Without a length the two places cannot be told apart, so there is no answer rather than a
  // guess.
  EXPECT_FALSE(c.albumTrackPlace("lookup:rg-nordljus", id, "Sommarnatt", std::nullopt));
  // The places settle it: the song rows, which could place it, are not read.
  EXPECT_FALSE(c.albumTrackPlace("lookup:rg-nordljus",
                                 "lookup:zoe vale|0|vinterljus|live|-|-|1|-|0", "Vinterljus (Live)",
                                 241.0));
  // Four questions cost one read: the album file is parsed once and kept, and no artist file is
  // opened.
  EXPECT_EQ(rig.source->asked(), Names{LookupKeys::albumFile("rg-nordljus")});
}

// An artist id, an empty group, a recording id with its bars and an id without the prefix are each
// refused by all four calls. The check comes before any read, so a wrong id costs no file access.
TEST(LookupTrackPlaces, OtherIDsAreNotAlbums) {
  CatalogueRig rig(places());
  for (const char* id : {"lookup:artist:zoe vale", "lookup:", "lookup:zoe vale|0|x||-|-|1|-|0",
                         "2f3e4d5c-6b7a-3988-a7b6-c5d4e3f2a1b0"}) {
    EXPECT_FALSE(rig.client->albumTrackPlace(id, "", "Sommarnatt", 200.0)) << id;
    EXPECT_TRUE(rig.client->releaseTrackTitles(id).empty()) << id;
    EXPECT_FALSE(rig.client->firstReleaseDate(id)) << id;
    EXPECT_FALSE(LookupFilesClient::group(id)) << id;
  }
  EXPECT_TRUE(rig.source->asked().empty());
  EXPECT_EQ(LookupFilesClient::group("lookup:rg-hamnen"), "rg-hamnen");
}

// The titles come from artist rows, so the album id alone is not enough to know which file to
// open.
TEST(LookupAlbumTracks, TitlesOfTheArtistsMetOnTheAlbum) {
  CatalogueRig rig(places());
  auto& c = *rig.client;
  EXPECT_TRUE(c.releaseTrackTitles("lookup:rg-hamnen").empty());  // no artist met yet
  EXPECT_TRUE(rig.source->asked().empty());
  // The answer itself is not needed here; the call makes the client remember which artist is on
  // the album.
  c.albumReleaseGroups("lookup:artist:mira and oskar");
  // Track order, in line with the places above: Flod is fourth and Sommarnatt fifth.
  EXPECT_EQ(c.releaseTrackTitles("lookup:rg-hamnen"),
            (Names{"Fyren", "Måsar", "Ebb", "Flod", "Sommarnatt"}));
}

// The album row met through the artist has no date, while the album file holds one, so the answer
// shows which source was used.
TEST(LookupAlbumTracks, FirstDatesFromTheAlbumsMetElseTheAlbumFile) {
  CatalogueFolder catalogue;
  CatalogueAlbum undated = albumWithReleases("rg-1", "Nordljus", 1);
  undated.date = "";
  catalogue.album(undated)
      .line(LookupKeys::albumFile("rg-1"),
            "A\trg-1\tNordljus\tZoë Vale\t0\t2019-03-01\tA\t1\t0\t0\t"
            "0\t0\t0\t0\t0\t0\t0\t0\t\t")
      .song({.artist = "Zoë Vale", .title = "Sommarnatt", .group = "rg-1", .lengths = {215}});
  CatalogueRig rig(catalogue);
  auto& c = *rig.client;
  EXPECT_EQ(c.firstReleaseDate("lookup:rg-1"), "2019-03-01");  // from the album file
  c.albumReleaseGroups("lookup:artist:zoe vale");
  // A met album is final even when its date is empty; the album file is not consulted as a second
  // choice, though it gave a date a moment ago.
  EXPECT_FALSE(c.firstReleaseDate("lookup:rg-1"));  // the album met has no date
  EXPECT_FALSE(c.firstReleaseDate("lookup:rg-nowhere"));
}

}  // namespace
}  // namespace orv
