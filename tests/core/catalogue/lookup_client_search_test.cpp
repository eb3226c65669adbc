// The catalogue client's recording search: by artist keys, through aliases,
// by the title index, and what a search remembers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "catalogue/lookup_keys.h"
#include "catalogue_rig.h"
#include "test_catalogues.h"

namespace orv {
namespace {

using test::aliases;
using test::CatalogueAlbum;
using test::CatalogueFolder;
using test::CatalogueRig;
using test::duets;
using Names = std::vector<std::string>;

// Builds an album row whose two counts stay at 4, so that a test spells out just the names, the
// date and the flags it cares about. The default date is a bare year, which the client has to cope
// with as well.
CatalogueAlbum searchAlbum(std::string group, std::string title, std::string credit,
                           std::string date = "2019", std::string flags = "A") {
  return {.group = std::move(group),
          .title = std::move(title),
          .credit = std::move(credit),
          .date = std::move(date),
          .flags = std::move(flags),
          .releases = 4,
          .album = 4};
}

// The ids stay in the order of the answer, so comparing them checks the ranking too.
Names idsOf(const std::vector<Candidate>& found) {
  Names out;
  for (const Candidate& c : found) out.push_back(c.recordingID);
  return out;
}

// An album without a title shows up as "-" in the comparison instead of being left out, so the
// list stays as long as releaseGroups.
Names albumsOf(const Candidate& c) {
  Names out;
  for (const auto& g : c.releaseGroups) out.push_back(g.title.value_or("-"));
  return out;
}

TEST(LookupSearch, AnArtistsOwnKeysFindTheSongOnEveryAlbum) {
  CatalogueRig rig(duets());
  // The limit of 25 is far above the two hits, so it plays no part here.
  const auto found = rig.client->searchRecordings("Sommarnatt", std::string("Zoë Vale"), 25);
  // Steady order: as many albums each, so by id ("live" sorts before "|").
  EXPECT_EQ(idsOf(found), (Names{"lookup:zoe vale|0|sommarnatt|live|251.0|251.0|0|251|0",
                                 "lookup:zoe vale|0|sommarnatt||216.0|216.0|0|216|0"}));
  EXPECT_EQ(albumsOf(found[0]), Names{"Live på Cirkus"});
  EXPECT_EQ(found[0].releaseGroups[0].secondaryTypes, Names{"Live"});
  // The two takes stay separate candidates, each with its own album, although the title asked for
  // names neither of them.
  EXPECT_EQ(albumsOf(found[1]), Names{"Nordljus"});
  EXPECT_EQ(found[1].title, "Sommarnatt");
  EXPECT_EQ(found[1].recordingDuration, 216.0);
}

// A name with a guest gives two keys, the lead artist and the full name. The id lists both, parted
// by a comma, so it differs from the id that a search for "Zoë Vale" alone gives the same take.
TEST(LookupSearch, AnArtistWithTwoKeysSearchesBoth) {
  CatalogueRig rig(duets());
  const auto found =
      rig.client->searchRecordings("Sommarnatt", std::string("Zoë Vale feat. Tomas Brae"), 25);
  // An assertion, since found[1] is read next and would be out of range with fewer hits.
  ASSERT_EQ(found.size(), 2u);
  // Only the lead key has rows; the hit group still names both keys.
  EXPECT_EQ(found[1].recordingID,
            "lookup:zoe vale,zoe vale feat tomas brae|0|sommarnatt||216.0|216.0|0|216|0");
}

TEST(LookupSearch, TheFeaturedGuestsCreditLeavesTheMainArtist) {
  CatalogueRig rig(duets());
  // The row is credited to both acts. The candidate keeps the full text as its credit, but its
  // artist list names the main act alone.
  const auto found = rig.client->searchRecordings("Sommarnatt", std::string("Mira & Oskar"), 25);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].artistCredit, "Mira & Oskar feat. Zoë Vale");
  EXPECT_EQ(found[0].artists, Names{"Mira & Oskar"});
}

TEST(LookupSearch, TitlesWithoutKeysAndArtistsWithoutKeysFindNothing) {
  CatalogueRig rig(duets());
  // Neither title leaves a key: the first has no characters that give one, and the second is a
  // bracketed qualifier and nothing else. Both are answered before a file is asked for.
  EXPECT_TRUE(rig.client->searchRecordings("桜の歌", std::string("Zoë Vale"), 25).empty());
  EXPECT_TRUE(rig.client->searchRecordings("(Live)", std::nullopt, 25).empty());
  EXPECT_TRUE(rig.source->asked().empty());
  // An artist was named, so the search must not fall back to the title index as it does without an
  // artist.
  EXPECT_TRUE(rig.client->searchRecordings("Sommarnatt", std::string("夜の灯台"), 25).empty());
  EXPECT_TRUE(rig.source->asked().empty());  // no keys: neither index nor aliases
}

TEST(LookupSearch, ALimitOfZeroOrBelowFindsNothing) {
  CatalogueRig rig(duets());
  EXPECT_TRUE(rig.client->searchRecordings("Sommarnatt", std::string("Zoë Vale"), 0).empty());
  EXPECT_TRUE(rig.client->searchRecordings("Sommarnatt", std::string("Zoë Vale"), -1).empty());
  // The same question with a limit of 1 finds a song, so the two empty answers come from the limit
  // and not from the catalogue. Of the two hits one is cut off.
  EXPECT_EQ(rig.client->searchRecordings("Sommarnatt", std::string("Zoë Vale"), 1).size(), 1u);
}

TEST(LookupSearch, WithoutAnArtistTheTitleIndexNamesTheArtists) {
  CatalogueRig rig(duets());
  // An artist of nothing but spaces counts as no artist at all. That differs from a name that has
  // text but gives no key, which finds nothing.
  const auto found = rig.client->searchRecordings("Sommarnatt", std::string("  "), 25);
  // Each artist is a hit group of its own; more albums first, then ids.
  EXPECT_EQ(idsOf(found), (Names{"lookup:mira and oskar|0|sommarnatt||215.0|215.0|0|215|0",
                                 "lookup:zoe vale|0|sommarnatt|live|251.0|251.0|0|251|0",
                                 "lookup:zoe vale|0|sommarnatt||216.0|216.0|0|216|0"}));
  // The index has to be read first, as it tells which artist files are worth opening.
  EXPECT_EQ(rig.source->asked().front(), LookupKeys::titleIndexFile("sommarnatt"));
  EXPECT_TRUE(rig.client->searchRecordings("Okänd låt", std::nullopt, 25).empty());
}

TEST(LookupSearch, TheTitleIndexIsReadForTheThirtyArtistsWithTheMostReleases) {
  CatalogueFolder catalogue;
  // All forty songs share this one album. Without its row none of them would be a hit.
  catalogue.album(searchAlbum("rg-samling", "Samling", "Various Artists"));
  for (int i = 0; i < 40; ++i) {
    // Artists 0 to 9 on 1 release, the others on 2; keys sort as "artist NN".
    const std::string artist = "Artist " + std::string(i < 10 ? "0" : "") + std::to_string(i);
    // The lengths run from 180 to 570 seconds. Ten artists have 1 release and thirty have 2, so
    // the cap of thirty falls exactly between the two groups and no tie has to be broken.
    catalogue.song({.artist = artist,
                    .title = "Fyren",
                    .group = "rg-samling",
                    .lengths = {180 + i * 10},
                    .releases = i < 10 ? 1 : 2});
  }
  CatalogueRig rig(catalogue);
  // A limit of 100 is more than the forty songs, so the thirty hits come from the cap on artists
  // and not from the limit.
  const auto found = rig.client->searchRecordings("Fyren", std::nullopt, 100);
  EXPECT_EQ(found.size(), 30u);
  const Names asked = rig.source->asked();
  // One read of the title index and one for each of the thirty artists, so the ten others cost no
  // read.
  EXPECT_EQ(asked.size(), 1u + 30u);
  // The 30 on two releases, and none of those on one.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), CatalogueFolder::artistFile("Artist 05")), 0);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), CatalogueFolder::artistFile("Artist 39")), 1);
}

TEST(LookupSearch, ASplitArtistReadsOnlyThePartOfTheTitle) {
  CatalogueFolder catalogue = duets();
  // The song rows now lie in four part files. The client learns the number of parts while
  // searching, as the question itself doesn't carry it.
  catalogue.split("Zoë Vale", 4);
  CatalogueRig rig(catalogue);
  EXPECT_EQ(rig.client->searchRecordings("Sommarnatt", std::string("Zoë Vale"), 25).size(), 2u);
  // The order matters: the artist file comes first, because the part's name depends on the count
  // of 4 as well as on the two keys. The three other parts are not asked for.
  EXPECT_EQ(rig.source->asked(), (Names{CatalogueFolder::artistFile("Zoë Vale"),
                                        LookupKeys::artistPartFile("zoe vale", "sommarnatt", 4)}));
  // Its part file gone, the title is not found, although the artist file is there.
  CatalogueRig fresh(catalogue);
  // On disk the files end in ".xz", which the key functions leave out. The file is removed before
  // the fresh client's first search, so no copy read earlier can answer.
  std::filesystem::remove(
      fresh.dir.file(LookupKeys::artistPartFile("zoe vale", "sommarnatt", 4) + ".xz"));
  // A missing part gives an empty answer and not a failure, unlike a read that fails.
  EXPECT_TRUE(fresh.client->searchRecordings("Sommarnatt", std::string("Zoë Vale"), 25).empty());
}

TEST(LookupSearch, ASongWithoutItsAlbumRowIsNoHit) {
  CatalogueFolder catalogue;
  // No album is added to this folder, so the song's group leads nowhere and the song can't be
  // shown on an album.
  catalogue.song(
      {.artist = "Zoë Vale", .title = "Sommarnatt", .group = "rg-elsewhere", .lengths = {215}});
  CatalogueRig rig(catalogue);
  EXPECT_TRUE(rig.client->searchRecordings("Sommarnatt", std::string("Zoë Vale"), 25).empty());
}

TEST(LookupSearch, WithoutOwnHitsTheAliasWithTheMostReleasesAnswers) {
  CatalogueRig rig(aliases());
  // The name asked for has no rows of its own, so the search goes on under an alias.
  const auto found = rig.client->searchRecordings("Granar", std::string("Holow"), 25);
  ASSERT_EQ(found.size(), 1u);
  // The id carries the alias's key, "hollow", and not the name asked for. The 1 after the key sets
  // it apart from the ids found by an artist's own keys, which have a 0 there.
  EXPECT_EQ(found[0].recordingID, "lookup:hollow|1|granar||240.0|240.0|0|240|0");
  // The album counts as the song artist's own, although the name asked for is spelt differently.
  EXPECT_EQ(found[0].releaseGroups[0].isCreditedToSongArtist, true);
  // Two aliases of 5 releases each: the alphabetically first.
  const auto tie = rig.client->searchRecordings("Granar", std::string("Ihåliga"), 25);
  ASSERT_EQ(tie.size(), 1u);
  EXPECT_EQ(tie[0].recordingID, "lookup:hollow|1|granar||240.0|240.0|0|240|0");
  // An alias without the song gives nothing.
  EXPECT_TRUE(rig.client->searchRecordings("Löv", std::string("Ihåliga"), 25).empty());
}

TEST(LookupSearch, AWindowAndAnAlbumAreHandedToTheCandidates) {
  CatalogueRig rig(duets());
  // The take of 216 seconds lies inside 210 to 220, the live one of 251 doesn't. The window
  // becomes part of the id, so the same take has another id here than in a search without a
  // window.
  const auto windowed = rig.client->searchRecordings("Sommarnatt", std::string("Zoë Vale"), 25,
                                                     LengthRange{210, 220});
  EXPECT_EQ(idsOf(windowed), Names{"lookup:zoe vale|0|sommarnatt||210.0|220.0|1|216|1"});
  // The album name is matched whatever its case, the letter "å" included. With no window given,
  // the id keeps the plain form with the take's own length twice.
  const auto onRelease = rig.client->searchRecordingsOnRelease(
      "Sommarnatt", std::string("Zoë Vale"), "LIVE PÅ CIRKUS", 25, std::nullopt);
  EXPECT_EQ(idsOf(onRelease), Names{"lookup:zoe vale|0|sommarnatt|live|251.0|251.0|0|251|0"});
}

TEST(LookupSearch, ADemoOnAnAlbumIsFoundBesideTheAlbumTakeAndLookedUpAgain) {
  // The album take is on more of the album's releases than its demo.
  CatalogueRig rig(CatalogueFolder()
                       .album(searchAlbum("rg-havet", "Sånger om havet", "Mira Lund"))
                       .song({.artist = "Mira Lund",
                              .title = "Havet",
                              .group = "rg-havet",
                              .lengths = {240},
                              .releases = 4})
                       .song({.artist = "Mira Lund",
                              .title = "Havet (demo)",
                              .group = "rg-havet",
                              .lengths = {198},
                              .releases = 1}));
  // Searches within 7 seconds of the given length and looks each hit up again by its id. For 198
  // the window is 191 to 205 and for 240 it is 233 to 247, so neither take falls into the other's
  // window.
  const auto titlesIn = [&](const std::string& title, double seconds) {
    Names out;
    for (const Candidate& c : rig.client->searchRecordings(title, std::string("Mira Lund"), 25,
                                                           LengthRange{seconds - 7, seconds + 7})) {
      out.push_back(*c.title);
      const auto again = rig.client->lookupRecording(c.recordingID);
      // The look-up may give nothing, so that is tested before the title is read. The title must
      // survive the round trip, or the demo would come back as the album take.
      EXPECT_TRUE(again && again->title == c.title) << c.recordingID;
    }
    return out;
  };
  EXPECT_EQ(titlesIn("Havet (demo)", 198), Names{"Havet (demo)"});
  EXPECT_EQ(titlesIn("Havet", 240), Names{"Havet"});
  // Without a window the plain title finds both takes.
  EXPECT_EQ(rig.client->searchRecordings("Havet", std::string("Mira Lund"), 25).size(), 2u);
}

TEST(LookupSearch, ASearchRemembersItsAlbumsAndTheEarliestSongDates) {
  CatalogueFolder catalogue = duets();
  // The edit shares the album and counts as the same song, but has a date of its own. That gives
  // the client two dates to choose from.
  catalogue.song({.artist = "Zoë Vale",
                  .title = "Sommarnatt (Radio Edit)",
                  .group = "rg-nordljus",
                  .position = "3-01",
                  .lengths = {190},
                  .releases = 1,
                  .date = "2019"});
  CatalogueRig rig(catalogue);
  // Before a search the client knows neither the album nor its dates. The same two questions are
  // answered once the search has run.
  EXPECT_FALSE(rig.client->songEditions("lookup:rg-nordljus", "Sommarnatt", std::nullopt));
  EXPECT_FALSE(rig.client->albumNameKnown("nordljus"));
  rig.client->searchRecordings("Sommarnatt", std::string("Zoë Vale"), 25);
  EXPECT_TRUE(rig.client->albumNameKnown("NORDLJUS"));
  // 2019 sorts before 2019-03-01.
  EXPECT_EQ(rig.client->songEditions("lookup:rg-nordljus", "Sommarnatt", std::nullopt),
            (AlbumEditions{"2019-03-01", {"2019"}}));
  // A failed search remembers nothing.
  CatalogueRig failing(catalogue);
  // One failing artist file makes the whole search fail, and the album must then stay unknown.
  failing.source->failing = {LookupKeys::artistFile("mira")};
  EXPECT_NE(test::failureOf([&] {
              failing.client->searchRecordings("Sommarnatt", std::string("Mira & Oskar"), 25);
            }),
            "no failure");
  EXPECT_FALSE(failing.client->albumNameKnown("Hamnen"));
}

TEST(LookupSearch, EditionDatesKeepTheEarliestKnownDate) {
  CatalogueFolder catalogue;
  catalogue.album(searchAlbum("rg-nordljus", "Nordljus", "Zoë Vale", "2019-03-01"));
  // Puts the same song on the same album under another artist. Each later search by one artist
  // thus brings the client exactly one new date.
  const auto dated = [&](const std::string& artist, const std::string& date) {
    catalogue.song({.artist = artist,
                    .title = "Sommarnatt",
                    .group = "rg-nordljus",
                    .lengths = {215},
                    .date = date});
  };
  dated("Zoë Vale", "");
  dated("Ada Nord", "1999-05-01");
  dated("Kestrel", "1999");
  dated("Lumen Fält", "");
  CatalogueRig rig(catalogue);
  const auto editions = [&] {
    // Reads the result without a check, so a search must have met the album before this is called.
    return rig.client->songEditions("lookup:rg-nordljus", "Sommarnatt", std::nullopt)->editionDates;
  };
  using Dates = std::vector<std::optional<std::string>>;
  // The four searches build on each other in one client, so their order is part of the test: no
  // date, a full date, an earlier one, then no date again.
  rig.client->searchRecordings("Sommarnatt", std::string("Zoë Vale"), 25);
  EXPECT_EQ(editions(), Dates{std::nullopt});  // a stored empty date
  rig.client->searchRecordings("Sommarnatt", std::string("Ada Nord"), 25);
  EXPECT_EQ(editions(), Dates{"1999-05-01"});  // replaces an empty one
  rig.client->searchRecordings("Sommarnatt", std::string("Kestrel"), 25);
  // Dates are compared as text, so the bare year "1999" sorts before "1999-05-01" and takes its
  // place.
  EXPECT_EQ(editions(), Dates{"1999"});
  rig.client->searchRecordings("Sommarnatt", std::string("Lumen Fält"), 25);
  EXPECT_EQ(editions(), Dates{"1999"});  // an empty date keeps it
}

TEST(LookupSearch, SearchesFromSeveralThreadsAtOnceAnswerAsOneAfterAnother) {
  CatalogueRig alone(duets());
  const std::vector<std::pair<std::string, std::optional<std::string>>> questions = {
      {"Sommarnatt", "Zoë Vale"},
      {"Fyren", "Mira & Oskar"},
      {"Sommarnatt", std::nullopt},
      {"Sommarnatt", "Zoë Vale feat. Tomas Brae"}};
  // The expected answers come from a client of its own, asked one question at a time, so the
  // threads' client starts with nothing read.
  std::vector<std::vector<Candidate>> expected;
  for (const auto& [title, artist] : questions) {
    expected.push_back(alone.client->searchRecordings(title, artist, 25));
  }
  // A cache of two files, so that the threads also evict each other's files.
  CatalogueRig shared(duets(), 2);
  std::vector<std::thread> threads;
  // The threads only count their mismatches, and the counter is atomic so that they can do so at
  // the same time.
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    // The thread number is copied because the loop goes on changing it. The rest is shared by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        // In round 0 threads 0 to 3 take questions 0 to 3, and each moves on by one per round.
        // Over 20 rounds every thread asks each question five times.
        const std::size_t q = static_cast<std::size_t>(t + round) % questions.size();
        const auto& [title, artist] = questions[q];
        if (shared.client->searchRecordings(title, artist, 25) != expected[q]) ++wrong;
      }
    });
  }
  // The count is final only after all threads have ended.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(shared.client->albumNameKnown("Hamnen"));
}

}  // namespace
}  // namespace orv
