// The catalogue client's file access: parsed files cached least recently used
// first, an artist's rows gathered across its part files, read failures, and
// the requirements the catalogue has no data for.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "catalogue/lookup_keys.h"
#include "catalogue_rig.h"

namespace orv {
namespace {

using test::CatalogueAlbum;
using test::CatalogueFolder;
using test::CatalogueRig;
using test::CatalogueSong;
using Names = std::vector<std::string>;

// Leaves the release count at its default, for tests where only the title, date or credit matters.
CatalogueAlbum album(std::string group, std::string title, std::string date,
                     std::string credit = "Zoë Vale") {
  return {.group = std::move(group),
          .title = std::move(title),
          .credit = std::move(credit),
          .date = std::move(date),
          .flags = "A"};
}

// No songs are added, so these albums serve questions that go to an album file by its group.
CatalogueFolder threeAlbums() {
  return CatalogueFolder()
      .album(album("rg-nordljus", "Nordljus", "2019-03-01"))
      .album(album("rg-vinterljus", "Vinterljus", "2021-11-05"))
      .album(album("rg-hamnen", "Hamnen", "2016", "Mira & Oskar"));
}

// A file that was found is kept after parsing, but its absence is not: each question about rg-gone
// goes to the source again, so a file that appears later would be noticed.
TEST(LookupFilesClient, AFileIsReadOnceAndAMissingFileEachTime) {
  CatalogueRig rig(threeAlbums());
  const std::string nordljus = LookupKeys::albumFile("rg-nordljus");
  EXPECT_EQ(rig.client->firstReleaseDate("lookup:rg-nordljus"), "2019-03-01");
  EXPECT_EQ(rig.client->firstReleaseDate("lookup:rg-nordljus"), "2019-03-01");
  EXPECT_EQ(rig.source->count(nordljus), 1u);

  const std::string missing = LookupKeys::albumFile("rg-gone");
  EXPECT_FALSE(rig.client->firstReleaseDate("lookup:rg-gone"));
  EXPECT_FALSE(rig.client->firstReleaseDate("lookup:rg-gone"));
  EXPECT_EQ(rig.source->count(missing), 2u);
}

// The limit is two files. Dropping by age of loading would have removed Nordljus at the third
// file; the repeated question in between is what saves it and makes Vinterljus the one to go.
TEST(LookupFilesClient, TheLeastRecentlyUsedFileLeavesTheCacheFirst) {
  CatalogueRig rig(threeAlbums(), 2);
  const auto ask = [&](const char* group) {
    return rig.client->firstReleaseDate(std::string("lookup:") + group);
  };
  ask("rg-nordljus");
  ask("rg-vinterljus");
  ask("rg-nordljus");  // a hit: Nordljus is now the most recently used
  ask("rg-hamnen");    // drops Vinterljus
  // Clearing the log leaves the cache alone, so what is logged from here on are misses after the
  // drop.
  rig.source->clear();
  ask("rg-nordljus");
  ask("rg-hamnen");
  EXPECT_TRUE(rig.source->asked().empty());
  // Asked last, because loading it again pushes another file out of the two places.
  ask("rg-vinterljus");
  EXPECT_EQ(rig.source->asked(), Names{LookupKeys::albumFile("rg-vinterljus")});
}

// Songs of one artist across part files, and a second artist sharing a file.
CatalogueFolder splitArtist() {
  CatalogueFolder catalogue;
  catalogue.split("Zoë Vale", 3)
      .album(album("rg-nordljus", "Nordljus", "2019-03-01"))
      .album(album("rg-vinterljus", "Vinterljus", "2021-11-05"));
  // A song's part is chosen from its title key, so several titles are needed to spread the rows
  // over the three parts.
  for (const char* title : {"Sommarnatt", "Vinterljus", "Norrsken", "Midnattssol", "Fjällvind",
                            "Havsbris", "Skärgård", "Isvak"}) {
    catalogue.song({.artist = "Zoë Vale",
                    .title = title,
                    .group = "rg-nordljus",
                    .lengths = {200},
                    .releases = 2});
  }
  // A row of the split artist standing in the artist file itself is not read.
  catalogue.line(
      CatalogueFolder::artistFile("Zoë Vale"),
      test::songLine(
          "zoe vale",
          {.artist = "Zoë Vale", .title = "Stray", .group = "rg-vinterljus", .lengths = {190}}));
  return catalogue;
}

// Lists the part files by rising number, the order in which the client is expected to read them.
std::vector<std::string> partsOf(const std::string& key, std::int64_t parts) {
  std::vector<std::string> out;
  for (std::int64_t i = 0; i < parts; ++i) out.push_back(LookupKeys::artistPartFile(key, i));
  return out;
}

// The artist file is read first, since it is there that the client learns of the split, and then
// each part from 0 up. The songs come from the parts only.
TEST(LookupFilesClient, ASplitArtistsRowsComeFromItsPartsInOrder) {
  CatalogueRig rig(splitArtist());
  const auto parts = partsOf("zoe vale", 3);
  const auto albums = rig.client->albumReleaseGroups("lookup:artist:zoe vale");
  ASSERT_EQ(albums.size(), 1u);  // "Stray" and its album are not read
  EXPECT_EQ(albums[0].title, "Nordljus");
  // The artist file's name is rebuilt from the part's: four characters after the two-character
  // folder prefix.
  EXPECT_EQ(rig.source->asked(),
            (Names{"a/" + parts[0].substr(2, 4), parts[0], parts[1], parts[2]}));
  EXPECT_EQ(rig.client->releaseTrackTitles("lookup:rg-nordljus").size(), 8u);

  // With part 1 missing, the rows of parts 0 and 2.
  CatalogueRig missing(splitArtist());
  // Names are passed around without ".xz", but the file on disk has it. A part that is gone counts
  // as absent and does not fail the operation, unlike a read that throws.
  std::filesystem::remove(missing.dir.file(parts[1] + ".xz"));
  missing.client->albumReleaseGroups("lookup:artist:zoe vale");
  Names expected;
  // Starts from the complete list so that the expected titles keep its order, then drops those
  // whose key falls in part 1.
  for (const std::string& title : rig.client->releaseTrackTitles("lookup:rg-nordljus")) {
    if (LookupKeys::artistPartFile("zoe vale", LookupKeys::titleKey(title), 3) != parts[1]) {
      expected.push_back(title);
    }
  }
  // Makes sure part 1 held at least one title; otherwise its removal would change nothing and the
  // comparison would show nothing.
  ASSERT_LT(expected.size(), 8u);
  EXPECT_EQ(missing.client->releaseTrackTitles("lookup:rg-nordljus"), expected);
}

// Nine artists are asked for and eight sets of rows are kept, so only the first one has gone by
// the end of the first round.
TEST(LookupFilesClient, ArtistRowsAreKeptForTheEightArtistsAskedLast) {
  CatalogueFolder catalogue;
  const Names artists = {"Zoë Vale",      "Mira & Oskar", "Kestrel",    "The Hollow", "Tomas Brae",
                         "Café Orkestra", "Sister Vex",   "Lumen Fält", "Ada Nord"};
  for (const std::string& artist : artists) {
    catalogue.album(album("rg-" + artist, "Debut", "2020", artist));
    catalogue.song({.artist = artist, .title = "Intro", .group = "rg-" + artist, .lengths = {60}});
  }
  const auto key = [](const std::string& artist) {
    return "lookup:artist:" + LookupKeys::fullNameKey(artist);
  };
  // A file cache of one file: only the artist rows spare reads.
  CatalogueRig small(catalogue, 1);
  for (const std::string& artist : artists) small.client->albumReleaseGroups(key(artist));
  small.source->clear();
  // Starts at the second artist: asking for the first here would load it and push out one of the
  // eight being checked.
  for (std::size_t i = 1; i < artists.size(); ++i)
    small.client->albumReleaseGroups(key(artists[i]));
  EXPECT_TRUE(small.source->asked().empty());  // the eight asked last: no file read
  small.client->albumReleaseGroups(key(artists[0]));
  // One read answers the whole question, because the album rows stand in the artist file beside
  // the songs.
  EXPECT_EQ(small.source->asked(), Names{CatalogueFolder::artistFile(artists[0])});
}

// Nothing after the prefix is no key, and no file is tried. An unknown key does cost a read, but
// its empty result is kept like any other, unlike a missing album file, which is asked for again
// each time.
TEST(LookupFilesClient, AnEmptyOrUnknownArtistKeyGivesNoRows) {
  CatalogueRig rig(threeAlbums());
  EXPECT_TRUE(rig.client->albumReleaseGroups("lookup:artist:").empty());
  EXPECT_TRUE(rig.source->asked().empty());
  EXPECT_TRUE(rig.client->albumReleaseGroups("lookup:artist:nobody here").empty());
  EXPECT_TRUE(rig.client->albumReleaseGroups("lookup:artist:nobody here").empty());
  EXPECT_EQ(rig.source->asked().size(), 1u);  // the empty rows are kept
}

// One artist file can hold several artists, so each song row is checked against the key asked for.
// An album is listed only through a matching song, which keeps Fremmed out although its row is in
// the file.
TEST(LookupFilesClient, RowsOfOtherKeysInTheSameFileAreNotReturned) {
  CatalogueFolder catalogue;
  catalogue.album(album("rg-nordljus", "Nordljus", "2019"))
      .song({.artist = "Zoë Vale", .title = "Sommarnatt", .group = "rg-nordljus", .lengths = {215}})
      .album(album("rg-fremmed", "Fremmed", "2001", "Someone Else"))
      .line(CatalogueFolder::artistFile("Zoë Vale"),
            test::albumLine(album("rg-fremmed", "Fremmed", "2001", "Someone Else")))
      .line(CatalogueFolder::artistFile("Zoë Vale"),
            test::songLine("someone else", {.artist = "Someone Else",
                                            .title = "Borta",
                                            .group = "rg-fremmed",
                                            .lengths = {180}}));
  CatalogueRig rig(catalogue);
  const auto albums = rig.client->albumReleaseGroups("lookup:artist:zoe vale");
  ASSERT_EQ(albums.size(), 1u);
  EXPECT_EQ(albums[0].id, "lookup:rg-nordljus");
}

// The same group has an album row in both parts, with different titles and dates. Parts are read
// in order, so the row from part 0 stands and the later one does not overwrite it.
TEST(LookupFilesClient, TheAlbumRowComesFromTheFirstFileWithASongOfTheGroup) {
  CatalogueFolder catalogue;
  catalogue.split("Zoë Vale", 2);
  // Titles whose keys fall in parts 0 and 1.
  std::vector<std::string> titles(2);
  // The rows are put into the parts by hand, so each title must truly belong there. Numbered
  // titles are tried until the key's checksum modulo 2 has given both 0 and 1, and the first for
  // each is kept.
  for (int i = 0; titles[0].empty() || titles[1].empty(); ++i) {
    const std::string title = "Sång " + std::to_string(i);
    std::string& slot = titles[LookupKeys::crc32(LookupKeys::titleKey(title)) % 2];
    if (slot.empty()) slot = title;
  }
  CatalogueAlbum first = album("rg-nordljus", "Nordljus", "2019");
  CatalogueAlbum second = album("rg-nordljus", "Nordljus (Deluxe)", "2020");
  const std::string part0 = LookupKeys::artistPartFile("zoe vale", 0);
  const std::string part1 = LookupKeys::artistPartFile("zoe vale", 1);
  catalogue.line(part0, test::albumLine(first))
      .line(part0, test::songLine("zoe vale", {.artist = "Zoë Vale",
                                               .title = titles[0],
                                               .group = "rg-nordljus",
                                               .lengths = {200}}))
      .line(part1, test::albumLine(second))
      .line(part1, test::songLine("zoe vale", {.artist = "Zoë Vale",
                                               .title = titles[1],
                                               .group = "rg-nordljus",
                                               .lengths = {200}}))
      .line(part1, test::songLine("zoe vale", {.artist = "Zoë Vale",
                                               .title = "Utan album",
                                               .group = "rg-none",
                                               .lengths = {200}}));
  CatalogueRig rig(catalogue);
  const auto albums = rig.client->albumReleaseGroups("lookup:artist:zoe vale");
  // The song of rg-none has no album row in any file, so it adds no album to the list.
  ASSERT_EQ(albums.size(), 1u);
  EXPECT_EQ(albums[0].title, "Nordljus");
  EXPECT_EQ(albums[0].date, "2019");
}

// Part 0 is read without trouble before part 1 throws. Its rows must not be used alone, or the
// artist would seem to have fewer songs than the catalogue holds.
TEST(LookupFilesClient, AFailedReadFailsTheOperationAndKeepsNothing) {
  CatalogueRig rig(splitArtist());
  const std::string part1 = LookupKeys::artistPartFile("zoe vale", 1);
  rig.source->failing = {part1};
  EXPECT_EQ(test::failureOf([&] { rig.client->albumReleaseGroups("lookup:artist:zoe vale"); }),
            "File operation failed: cannot read " + part1);
  // Part 0 was already parsed by then, so this shows that names are taken in only once all the
  // parts are there.
  EXPECT_FALSE(rig.client->albumNameKnown("Nordljus"));  // nothing remembered
  rig.source->failing.clear();
  rig.source->clear();
  EXPECT_EQ(rig.client->albumReleaseGroups("lookup:artist:zoe vale").size(), 1u);
  // Parts read before the failure stayed cached; the rows were gathered anew.
  EXPECT_EQ(rig.source->asked(), (Names{part1, LookupKeys::artistPartFile("zoe vale", 2)}));
  EXPECT_TRUE(rig.client->albumNameKnown("Nordljus"));
}

// The two kinds of damage give different messages: bytes that were never packed, and a packed
// stream that ends too early.
TEST(LookupFilesClient, DamagedFilesFailWithTheirNameAndAreAskedAgain) {
  CatalogueRig rig(threeAlbums());
  const std::string name = LookupKeys::albumFile("rg-nordljus");
  const std::string plain = "A\trg-nordljus\tNordljus\n";
  test::writeCatalogueFile(rig.dir.path(), name, {plain.begin(), plain.end()});
  EXPECT_EQ(test::failureOf([&] { rig.client->firstReleaseDate("lookup:rg-nordljus"); }),
            "File operation failed: catalogue file " + name +
                ".xz: the catalogue file is not an xz stream");
  auto packed = test::xzCompressed("A\trg-nordljus\tNordljus\n");
  // Takes the last 6 bytes off a sound stream, so it begins properly and fails only on the way
  // through.
  packed.resize(packed.size() - 6);
  test::writeCatalogueFile(rig.dir.path(), name, packed);
  EXPECT_EQ(test::failureOf([&] { rig.client->firstReleaseDate("lookup:rg-nordljus"); }),
            "File operation failed: catalogue file " + name +
                ".xz: the catalogue file is damaged (its xz stream is corrupt or cut short)");
  // A file that cannot be parsed is not cached. The second question therefore sees the replaced
  // file, and its message differs from the first.
  EXPECT_EQ(rig.source->count(name), 2u);
}

// Absence is an ordinary answer, even when the subfolder does not exist either. A folder bearing
// the file's name is something else and throws, so that it is not mistaken for a file that was
// never written.
TEST(LookupFolderSource, MissingFilesAreAbsentAndOtherEntriesFail) {
  test::TempDir dir;
  LookupFolderSource source(dir.path());
  EXPECT_FALSE(source.fileData("a/41c2"));
  std::filesystem::create_directories(dir.file("a/41c2.xz"));
  EXPECT_EQ(
      test::failureOf([&] { source.fileData("a/41c2"); }),
      "File operation failed: catalogue file " + dir.path() + "/a/41c2.xz is not a regular file");
  test::writeFile(dir.file("a/0001.xz"), std::string("bytes"));
  // The bytes come back as stored, though they are no xz stream: unpacking is not done by the
  // source.
  EXPECT_EQ(source.fileData("a/0001")->view(), "bytes");
}

// A blank setting counts as none, and a set one loses its surrounding spaces and line break, which
// would otherwise become part of the path.
TEST(LookupFolderSource, TheFolderComesFromTheSettings) {
  InMemorySettingsStore settings;
  EXPECT_FALSE(LookupFolderSource::folder(settings));
  settings.setString("OrvellionCatalogueFolder", "   ");
  EXPECT_FALSE(LookupFolderSource::folder(settings));
  settings.setString("OrvellionCatalogueFolder", " /srv/katalog \n");
  EXPECT_EQ(LookupFolderSource::folder(settings), "/srv/katalog");
}

// Each of these returns its empty result without going to the source, even for an album and an
// artist id in the catalogue's own form.
TEST(LookupFilesClient, TheRequirementsWithoutCatalogueDataAnswerNothing) {
  CatalogueRig rig(threeAlbums());
  auto& c = *rig.client;
  EXPECT_TRUE(c.lookupByISRC("SEXYZ1900001").empty());
  EXPECT_TRUE(
      c.searchStudioAlbumRecordings("Sommarnatt", "Zoë Vale", 25, LengthRange{200, 230}).empty());
  EXPECT_TRUE(c.albumEditions("lookup:rg-nordljus", "Sommarnatt", 215).empty());
  EXPECT_TRUE(c.releaseFrontIDs("lookup:rg-nordljus").empty());
  EXPECT_FALSE(c.songTrackPlace("lookup:rg-nordljus", "lookup:zoe vale|0|sommarnatt||-|-|1|-|0",
                                "Sommarnatt", 215));
  EXPECT_FALSE(
      c.albumsHoldingSong({"Sommarnatt"}, {"lookup:rg-nordljus"}, "lookup:artist:zoe vale"));
  EXPECT_TRUE(rig.source->asked().empty());
}

// If the client kept its lock during a read, the second question would block until the release
// further down, which it could then never reach: the test would hang instead of failing.
TEST(LookupFilesClient, TheLockIsNotHeldWhileAFileIsRead) {
  CatalogueRig rig(threeAlbums());
  const std::string nordljus = LookupKeys::albumFile("rg-nordljus");
  // Held before the thread starts, or its read could be over before the hold took effect.
  rig.source->hold(nordljus);
  // The launch policy matters: a deferred task would run only at get(), and the wait for its read
  // would never end.
  auto waiting = std::async(std::launch::async,
                            [&] { return rig.client->firstReleaseDate("lookup:rg-nordljus"); });
  // The source logs a name before it waits on the hold, so once this returns the other thread is
  // inside the read.
  rig.source->waitUntilAsked(nordljus);
  // While that read waits, other questions are answered.
  EXPECT_EQ(rig.client->firstReleaseDate("lookup:rg-hamnen"), "2016");
  // Hamnen's album file has just been read, but asking for a date does not add the name to those
  // met.
  EXPECT_FALSE(rig.client->albumNameKnown("Hamnen"));
  // Has to come before get(), which waits for the held read to finish.
  rig.source->release(nordljus);
  EXPECT_EQ(waiting.get(), "2019-03-01");
}

}  // namespace
}  // namespace orv
