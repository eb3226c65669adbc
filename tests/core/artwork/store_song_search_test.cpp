// The store's song search: term, address, the guard and the genre choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "artwork/store_song_search.h"

namespace orv {
namespace {

using ArtworkSource::decodeITunesSongGenre;
using ArtworkSource::guardedSongResults;
using ArtworkSource::iTunesSongSearchTerm;

// The tests fill this by position, so the order artist, track, collection, genre matters: swapping
// two members would still compile.
struct Song {
  std::string artist, track, collection, genre;
};

// An answer shaped like the store's, with the members it really sends.
Bytes answerOf(const std::vector<Song>& songs) {
  // Values go in unescaped, so they must not hold quotes or backslashes. The songs share one
  // `trackId`, and the tests still expect several of them to be kept, so the ids do not tell
  // results apart.
  std::string results;
  for (const Song& s : songs) {
    if (!results.empty()) results += ",";
    results +=
        R"({"wrapperType":"track","kind":"song","artistId":909253,"collectionId":1440857781,)"
        R"("trackId":1440857798,"artistName":")" +
        s.artist + R"(","collectionName":")" + s.collection + R"(","trackName":")" + s.track +
        R"(","previewUrl":"https://audio.example/p.m4a","trackTimeMillis":213000,)"
        R"("country":"USA","currency":"USD","primaryGenreName":")" +
        s.genre + R"(","isStreamable":true})";
  }
  return Bytes::fromString(R"({"resultCount":)" + std::to_string(songs.size()) + R"(,"results":[)" +
                           results + "]}");
}

TEST(StoreSongSearchTest, TheTermJoinsArtistAndTitleWithSingleBlanks) {
  // Tabs and line ends count as blanks: each run shrinks to one, and those at either end go.
  EXPECT_EQ(iTunesSongSearchTerm("  The  Quiet Hours ", "Night\tSongs\n"),
            "The Quiet Hours Night Songs");
  EXPECT_EQ(iTunesSongSearchTerm(std::nullopt, "Night Songs"), "Night Songs");
  EXPECT_EQ(iTunesSongSearchTerm("  ", "Night Songs"), "Night Songs");
  EXPECT_EQ(iTunesSongSearchTerm("Artist", std::nullopt), "Artist");
  // With nothing left to search for there is no term at all, rather than an empty one.
  EXPECT_FALSE(iTunesSongSearchTerm(" \n", std::nullopt));
  EXPECT_FALSE(iTunesSongSearchTerm(std::nullopt, std::nullopt));

  CoverServices services;
  // The slash at the end of the base address must not be doubled in the result.
  services.storeBaseURL = "https://store.example/";
  // Within the term "/", "+" and "&" are escaped as %2F, %2B and %26. A bare "&" would end the
  // term after "Friends", and a bare "+" can be read as a blank.
  EXPECT_EQ(ArtworkSource::iTunesSongSearchURL(services, "AC/DC + Friends & Co"),
            "https://store.example/search?term=AC%2FDC%20%2B%20Friends%20%26%20Co&entity=song&"
            "limit=25");
}

TEST(StoreSongSearchTest, OnlyThisSongByThisArtistIsKept) {
  const Bytes answer = answerOf({{"A & B", "Song", "Album", "Pop"},
                                 {"A", "Song (Remastered 2011)", "Album", "Rock"},
                                 {"A", "song!", "Album", "Pop"},
                                 {"A", "Song - Live", "Album", "Pop"},
                                 {"B", "Song", "Album", "Pop"}});
  auto titles = [](const std::vector<ArtworkSource::GuardedSongResult>& kept) {
    std::vector<std::string> out;
    for (const auto& k : kept) {
      // "=" marks an exact title and "~" one that fits only loosely. Both optionals are read
      // unchecked, which holds because `answerOf` gives each song an artist and a track.
      out.push_back(*k.item.artistName + "/" + *k.item.trackName + (k.exactTitle ? "=" : "~"));
    }
    return out;
  };
  // "song!" counts as exact despite its case and punctuation, and the remaster is kept as inexact.
  // "Song - Live", the artist "B" and the joint credit "A & B" are dropped. What is kept stays in
  // the order of the answer.
  EXPECT_EQ(titles(guardedSongResults(answer, "A", 1, "Song")),
            (std::vector<std::string>{"A/Song (Remastered 2011)~", "A/song!="}));
  // Only the number changes from 1 to 2, and that lets the joint credit "A & B" in beside the two
  // songs by "A" alone.
  EXPECT_EQ(titles(guardedSongResults(answer, "A", 2, "Song")),
            (std::vector<std::string>{"A & B/Song=", "A/Song (Remastered 2011)~", "A/song!="}));
  // The other way round is stricter: asked for "A & B", the songs credited to "A" alone do not
  // pass.
  EXPECT_EQ(titles(guardedSongResults(answer, "A & B", 2, "Song")),
            (std::vector<std::string>{"A & B/Song="}));
  EXPECT_TRUE(guardedSongResults(answer, "Various Artists", 1, "Song").empty());
  EXPECT_TRUE(guardedSongResults(answer, "A", 1, "(Intro)").empty());
  EXPECT_TRUE(guardedSongResults(answer, std::nullopt, 1, "Song").empty());
}

TEST(StoreSongSearchTest, AnswersThatDoNotReadKeepNothing) {
  // One bad element spoils the whole answer: the body with a fitting song followed by `null` keeps
  // nothing, not even that song.
  for (const std::string& body : std::vector<std::string>{
           "not json", R"({"resultCount":1})", R"({"resultCount":0,"results":[]})",
           R"({"results":[{"artistName":"A","trackName":7}]})",
           R"({"results":[{"artistName":"A","trackName":"Song"}, null]})", R"([1,2])",
           R"({"resultCount":1,"results":[{"artistName":"A","trackName":"Song"})"}) {
    SCOPED_TRACE(body);
    EXPECT_TRUE(guardedSongResults(Bytes::fromString(body), "A", 1, "Song").empty());
  }
  // Null members are absent, not wrong.
  EXPECT_EQ(guardedSongResults(Bytes::fromString(R"({"resultCount":null,"results":[
      {"artistName":"A","trackName":"Song","collectionName":null}]})"),
                               "A", 1, "Song")
                .size(),
            1u);
  // Decoding itself fails when `results` is an object instead of a list, so this is told apart
  // from an answer without songs.
  EXPECT_FALSE(ArtworkSource::ITunesResponse::decode(Bytes::fromString(R"({"results":{}})")));
}

TEST(StoreSongSearchTest, TheGenreOfTheBestFittingAlbumWins) {
  struct Case {
    std::string name;
    std::vector<Song> songs;
    // The album whose genre is wanted; a blank one is treated like a missing one and gives no
    // genre.
    std::optional<std::string> album;
    std::optional<std::string> genre;
  };
  // Rank 0 is the album's own name, rank 1 the name with an addition such as "(Deluxe)" or "2011".
  // In the third case all songs have rank 1 and the exact title, so text order decides: "(" sorts
  // before "2", which leaves the two Deluxe entries, and then "Blues" comes before "Pop". Where
  // several songs compete the expected one is not listed first, so taking the first result would
  // fail.
  for (const Case& c : std::vector<Case>{
           {"rank 0 beats rank 1 with the exact title",
            {{"A", "Song", "Night Songs (Deluxe Edition)", "Pop"},
             {"A", "Song (Remix)", "Night Songs", "Dance"}},
            "Night Songs",
            "Dance"},
           {"the exact title wins between equal ranks",
            {{"A", "Song (Remix)", "Night Songs", "Dance"}, {"A", "Song", "Night Songs", "Pop"}},
            "Night Songs",
            "Pop"},
           {"then the album text, then the genre",
            {{"A", "Song", "Night Songs 2011", "Rock"},
             {"A", "Song", "Night Songs (Deluxe)", "Pop"},
             {"A", "Song", "Night Songs (Deluxe)", "Blues"}},
            "Night Songs",
            "Blues"},
           {"a live album in brackets ranks 1",
            {{"A", "Song", "Night Songs [LIVE]", "Rock"}},
            "Night Songs",
            "Rock"},
           {"a live album in brackets loses to the studio album",
            {{"A", "Song", "Night Songs (Live)", "Rock"}, {"A", "Song", "Night Songs", "Pop"}},
            "Night Songs",
            "Pop"},
           {"a live album without brackets does not count",
            {{"A", "Song", "Night Songs - Live", "Rock"},
             {"A", "Song", "Night Songs Live", "Jazz"}},
            "Night Songs",
            std::nullopt},
           {"a blank genre is skipped",
            {{"A", "Song", "Night Songs", "  "}, {"A", "Song", "Night Songs (Deluxe)", "Pop"}},
            "Night Songs",
            "Pop"},
           {"no album, no genre", {{"A", "Song", "Night Songs", "Pop"}}, "  ", std::nullopt},
           {"another album", {{"A", "Song", "Day Songs", "Pop"}}, "Night Songs", std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    // Compares optionals, so a case with `nullopt` demands that no genre is found, not an empty
    // text.
    EXPECT_EQ(decodeITunesSongGenre(answerOf(c.songs), "A", 1, "Song", c.album), c.genre);
  }
  // The song itself fits here, so the missing album alone is what leaves the genre out.
  EXPECT_FALSE(decodeITunesSongGenre(answerOf({{"A", "Song", "Night Songs", "Pop"}}), "A", 1,
                                     "Song", std::nullopt));
}

}  // namespace
}  // namespace orv
