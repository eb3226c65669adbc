// What keeps hostile catalogue files within bounded memory: a file's text is
// parsed as it unpacks and never held whole, its rows are counted and the
// file refused past a limit, packed files past a size are not read, and the
// client's caches and one artist's rows give way or are refused past theirs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/lookup_file_contents.h"
#include "catalogue/lookup_keys.h"
#include "catalogue/lookup_xz.h"
#include "catalogue_rig.h"
#include "testlib/log_capture.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

using test::CatalogueAlbum;
using test::CatalogueFolder;
using test::CatalogueRig;
using test::CatalogueSong;
using test::failureOf;

const std::string kSong =
    "S\tzoe vale\tsommarnatt\trg-1\t1-03\t215\t4\t0\t1\t0\t2019\tSommarnatt\tZo\u00EB Vale\n";

std::string failureOfRead(const std::string& text, std::size_t limit) {
  return failureOf([&] { LookupFileContents::read(test::xzCompressed(text), limit); });
}

// The catalogue file of 39 KB whose 44.7 million name rows of four empty
// texts would take over 5 GiB.
std::vector<std::uint8_t> nameRowsBomb() {
  return test::readFile(test::fixture("catalogue/name-rows-bomb.xz"));
}

TEST(LookupFileContents, PackedBytesParsedAsTheyUnpackGiveWhatTheTextGives) {
  // The edges of the pieces the text unpacks in fall between the carriage
  // return and the line feed of a pair that ends no line, and inside a
  // character of two bytes.
  const std::size_t piece = LookupXZ::pieceSize;
  std::string text;
  const auto songsUpTo = [&](std::size_t end) {
    while (text.size() + kSong.size() < end) text += kSong;
    text += std::string(end - text.size(), 'x');
  };
  songsUpTo(piece - 1);
  text += "\r\n" + kSong;  // one line with the junk before it: skipped
  const std::string credit = "S\tzoe vale\tstray\trg-2\t\t\t\t\t\t\t\tStray\t";
  songsUpTo(2 * piece - 1 - credit.size() - 1);
  text += "\n" + credit + "\u00EB\n";
  songsUpTo(4 * piece);
  ASSERT_EQ(text.substr(piece - 1, 2), "\r\n");
  ASSERT_EQ(text.substr(2 * piece - 1, 2), "\u00EB");

  const LookupFileContents parsed = LookupFileContents::parse(text);
  EXPECT_EQ(LookupFileContents::read(test::xzCompressed(text)), parsed);
  ASSERT_GT(parsed.songs.size(), 1000u);
  EXPECT_EQ(parsed.songs[0].credit, "Zo\u00EB Vale");
  const auto stray = std::find_if(parsed.songs.begin(), parsed.songs.end(),
                                  [](const LookupSongRow& row) { return row.title == "Stray"; });
  ASSERT_NE(stray, parsed.songs.end());
  EXPECT_EQ(stray->credit, "\u00EB");
}

TEST(LookupFileContents, TheRowsOfAFileAreCountedAndRefusedPastTheLimit) {
  // A row's own size, and the bytes of the texts too long to stay inside
  // their strings and of its lists.
  EXPECT_EQ(LookupFileContents::parse("N\t\t\t\t\n").memory(), sizeof(LookupNameRow));
  const std::string longTitle(40, 't');
  const std::string song =
      "S\tzoe vale\tsommarnatt\trg-1\t\t215\t4\t0\t1\t0\t2019\t" + longTitle + "\tZoe Vale\n";
  EXPECT_EQ(LookupFileContents::parse(song).memory(),
            sizeof(LookupSongRow) + longTitle.size() + 1 + sizeof(std::int64_t));

  // Every kind of row, and a later, larger album line that takes an earlier
  // one's place.
  const CatalogueFolder catalogue =
      CatalogueFolder()
          .album({.group = "rg-1", .title = "Nordljus", .credit = "Zoë Vale", .genres = {"pop"}})
          .album({.group = "rg-2",
                  .title = "Vinterljus",
                  .places = {{.title = "Stray", .length = 190, .place = {1, 1, 2, 9}}}})
          .song({.artist = "Zoë Vale", .title = "Sommarnatt", .group = "rg-1", .lengths = {215}})
          .song({.artist = "Zoë Vale", .title = "Stray", .group = "rg-2"})
          .alias("Zoe", "Zoë Vale")
          .split("Mira", 3);
  std::string text;
  for (const auto& [name, fileText] : catalogue.texts()) text += fileText;
  text += test::albumLine(
              {.group = "rg-1", .title = "Nordljus (Deluxe Edition)", .genres = {"pop", "indie"}}) +
          "\n";
  const LookupFileContents parsed = LookupFileContents::parse(text);
  const std::size_t memory = parsed.memory();
  EXPECT_EQ(LookupFileContents::read(test::xzCompressed(text), memory), parsed);
  EXPECT_EQ(failureOfRead(text, memory - 1),
            "File operation failed: the catalogue file holds more rows than fit in " +
                std::to_string(memory - 1) + " bytes of memory");

  // A line that never ends counts while it is read.
  EXPECT_EQ(failureOfRead("S\t" + std::string(5000, 'x'), 1000),
            "File operation failed: the catalogue file holds more rows than fit in 1000 bytes of "
            "memory");
}

TEST(LookupFolderSource, AFileLargerThanTheLimitIsNotRead) {
  test::TempDir dir;
  LookupFolderSource source(dir.path());
  test::writeCatalogueFile(dir.path(), "a/0001", {});
  std::filesystem::resize_file(dir.file("a/0001.xz"), LookupFolderSource::byteLimit + 1);
  EXPECT_EQ(
      failureOf([&] { source.fileData("a/0001"); }),
      "File operation failed: catalogue file " + dir.file("a/0001.xz") + " is larger than 16 MiB");
  std::filesystem::resize_file(dir.file("a/0001.xz"), LookupFolderSource::byteLimit);
  EXPECT_EQ(source.fileData("a/0001")->size(), LookupFolderSource::byteLimit);
}

TEST(LookupFilesClient, AFileOfEmptyNameRowsIsRefusedWithItsProblemLongBeforeItsEnd) {
  EXPECT_EQ(LookupFileContents::memoryLimit, 32u << 20);
  CatalogueRig rig(CatalogueFolder().song({.artist = "Zoë Vale", .title = "Sommarnatt"}));
  const std::string file = CatalogueFolder::artistFile("Zoë Vale");
  test::writeCatalogueFile(rig.dir.path(), file, nameRowsBomb());
  EXPECT_EQ(failureOf([&] { rig.client->searchRecordings("Sommarnatt", "Zoë Vale", 10); }),
            "File operation failed: catalogue file " + file +
                ".xz: the catalogue file holds more rows than fit in 32 MiB of memory");
}

// The catalogue file of 5 KB holding one line of "N", 2^25 tabs and a line
// feed: 33.5 million fields, more than a row of any kind has.
std::vector<std::uint8_t> manyFieldsLine() {
  return test::readFile(test::fixture("catalogue/many-fields-line.xz"));
}

// One text packed as streams read one after another.
std::vector<std::uint8_t> joined(const std::vector<std::vector<std::uint8_t>>& streams) {
  std::vector<std::uint8_t> out;
  for (const auto& stream : streams) out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

TEST(LookupFileContents, ALineOfMoreFieldsThanAnyRowIsSkipped) {
  const std::string song = "S" + std::string(12, '\t');
  const std::string places = "G" + std::string(22, '\t');
  const std::string name = "N\tzoe\tzoe vale\tZo\u00EB Vale\talias\n";
  for (const std::string& line :
       {"N" + std::string(5, '\t'), song + "\t", places + "\t", "N" + std::string(100'000, '\t'),
        "G" + std::string(100'000, '\t') + "\x1F"}) {
    const LookupFileContents read =
        LookupFileContents::read(test::xzCompressed(line + "\n" + name));
    EXPECT_EQ(read, LookupFileContents::parse(name)) << line.size();
  }
  EXPECT_EQ(LookupFileContents::parse(song).songs.size(), 1u);
  EXPECT_EQ(LookupFileContents::parse(places).albums.size(), 1u);
}

TEST(LookupFilesClient, AFileOfOneLineOfMillionsOfFieldsIsRefusedWithItsProblem) {
  // The line takes more than the file's rows may: it is refused whether or not
  // a line feed ends it, and whichever of the artist's files it is.
  const std::string problem =
      ".xz: the catalogue file holds more rows than fit in 32 MiB of memory";
  const auto searchProblem = [](CatalogueRig& rig) {
    return failureOf([&] { rig.client->searchRecordings("Sommarnatt", "Zoë Vale", 10); });
  };
  const std::string file = CatalogueFolder::artistFile("Zoë Vale");
  const std::vector<std::uint8_t> unended =
      joined({test::xzCompressed("N"), test::xzCompressedCopies("\t", 1u << 25)});
  for (const auto& bytes : {manyFieldsLine(), unended}) {
    CatalogueRig rig(CatalogueFolder().song({.artist = "Zoë Vale", .title = "Sommarnatt"}));
    test::writeCatalogueFile(rig.dir.path(), file, bytes);
    EXPECT_EQ(searchProblem(rig), "File operation failed: catalogue file " + file + problem);
  }

  // An artist whose every part file is that line.
  CatalogueRig split(CatalogueFolder()
                         .song({.artist = "Zoë Vale", .title = "Sommarnatt"})
                         .split("Zoë Vale", LookupFileContents::maximumParts));
  const std::vector<std::uint8_t> line = manyFieldsLine();
  for (std::int64_t part = 0; part < LookupFileContents::maximumParts; ++part) {
    test::writeCatalogueFile(split.dir.path(), LookupKeys::artistPartFile("zoe vale", part), line);
  }
  EXPECT_EQ(searchProblem(split), "File operation failed: catalogue file " +
                                      LookupKeys::artistPartFile("zoe vale", "sommarnatt",
                                                                 LookupFileContents::maximumParts) +
                                      problem);
  EXPECT_EQ(failureOf([&] { split.client->albumReleaseGroups("lookup:artist:zoe vale"); }),
            "File operation failed: catalogue file " + LookupKeys::artistPartFile("zoe vale", 0) +
                problem);
}

CatalogueFolder threeBareAlbums() {
  CatalogueFolder catalogue;
  for (const char* group : {"rg-nordljus", "rg-vinterljus", "rg-hamnen"}) {
    catalogue.album({.group = group, .title = group, .date = "2019"});
  }
  return catalogue;
}

TEST(LookupFilesClient, CachedFilesGiveWayPastTheirMemoryLimitButTheNewestStays) {
  // Room for one album file's rows: the next one pushes it out.
  CatalogueRig probe(threeBareAlbums());
  const auto rows = LookupFileContents::read(
      probe.source->fileData(LookupKeys::albumFile("rg-nordljus")).value().span());
  CatalogueRig rig(threeBareAlbums(), LookupFilesClient::defaultCacheLimit,
                   {.cachedFiles = rows.memory() + 1});
  const auto ask = [&](const char* group) {
    return rig.client->firstReleaseDate(std::string("lookup:") + group);
  };
  ask("rg-nordljus");
  ask("rg-nordljus");
  EXPECT_EQ(rig.source->count(LookupKeys::albumFile("rg-nordljus")), 1u);
  ask("rg-vinterljus");
  ask("rg-nordljus");
  EXPECT_EQ(rig.source->count(LookupKeys::albumFile("rg-nordljus")), 2u);
}

CatalogueFolder twoArtists() {
  return CatalogueFolder()
      .album({.group = "rg-1", .title = "Nordljus", .credit = "Zoë Vale", .flags = "A"})
      .album({.group = "rg-2", .title = "Hamnen", .credit = "Mira", .flags = "A"})
      .song({.artist = "Zoë Vale", .title = "Sommarnatt", .group = "rg-1"})
      .song({.artist = "Mira", .title = "Ebb", .group = "rg-2"});
}

TEST(LookupFilesClient, AnArtistsRowsAreRefusedPastTheirLimitAndKeptNoLonger) {
  CatalogueRig rig(twoArtists(), LookupFilesClient::defaultCacheLimit, {.artistRows = 100});
  const std::string file = CatalogueFolder::artistFile("Zoë Vale");
  const std::string problem =
      "the catalogue's rows of the artist key \"zoe vale\" take more than 100 bytes of memory";
  {
    // Told in the log, as a refused file is: it is no miss.
    test::LogCapture log;
    EXPECT_EQ(failureOf([&] { rig.client->albumReleaseGroups("lookup:artist:zoe vale"); }),
              "File operation failed: " + problem);
    EXPECT_EQ(log.messages(Log::Level::Error), std::vector<std::string>{problem});
  }

  // Room for one artist's rows, and for one file: the second artist's rows
  // push out the first's, which are gathered again from their file.
  CatalogueRig kept(twoArtists(), 1, {.cachedArtistRows = 1});
  EXPECT_EQ(kept.client->albumReleaseGroups("lookup:artist:zoe vale").size(), 1u);
  EXPECT_EQ(kept.client->albumReleaseGroups("lookup:artist:zoe vale").size(), 1u);
  EXPECT_EQ(kept.source->count(file), 1u);
  EXPECT_EQ(kept.client->albumReleaseGroups("lookup:artist:mira").size(), 1u);
  EXPECT_EQ(kept.client->albumReleaseGroups("lookup:artist:zoe vale").size(), 1u);
  EXPECT_EQ(kept.source->count(file), 2u);
}

}  // namespace
}  // namespace orv
