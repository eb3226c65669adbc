// The answer decoders: filters, orders and tie-breaks, and what an answer that
// does not decode leads to.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "musicbrainz/musicbrainz_response.h"
#include "support/orvellion_error.h"

namespace orv {
namespace {

namespace MB = MusicBrainzResponse;

// Each decoder has to throw with its own prefix, so that a caller can tell a broken answer from
// one without hits.
TEST(ResponseDecoders, AnUndecodableAnswerIsAFailureNeverAnEmptyAnswer) {
  struct Case {
    const char* prefix;
    std::function<void(std::string_view)> decode;
  };
  const Case cases[] = {
      {"could not parse MusicBrainz response: ", [](auto b) { MB::decode(b); }},
      {"could not parse MusicBrainz recording lookup: ", [](auto b) { MB::decodeRecording(b); }},
      {"could not parse MusicBrainz release group: ",
       [](auto b) { MB::decodeFirstReleaseDate(b); }},
      {"could not parse MusicBrainz editions search: ",
       [](auto b) { MB::decodeEditionDates(b, "g", "t"); }},
      {"could not parse MusicBrainz album tracks search: ",
       [](auto b) { MB::decodeTrackPlaces(b); }},
      {"could not parse MusicBrainz release group search: ",
       [](auto b) { MB::decodeReleaseGroupTitles(b); }},
  };
  // The last body is valid JSON with wrong types, such as text for a length and a number for a
  // date or title. It carries several such fields because the decoders read different parts of an
  // answer.
  const char* badBodies[] = {
      "",
      "<html>busy</html>",
      "[]",
      R"({"recordings":[{"length":"215000"}],"length":"1","first-release-date":7,"release-groups":[{"title":1}]})",
  };
  for (const Case& c : cases) {
    for (const char* body : badBodies) {
      try {
        c.decode(body);
        ADD_FAILURE() << c.prefix << " accepted " << body;
      } catch (const OrvellionError& e) {
        EXPECT_EQ(e.kind(), OrvellionError::Kind::musicBrainzLookupFailed);
        // rfind with position 0 looks only at the start of the text, so this is a starts-with
        // check.
        EXPECT_EQ(e.text().rfind(c.prefix, 0), 0u) << e.text();
        // The text must go on after the prefix, giving the reason of the failure.
        EXPECT_GT(e.text().size(), std::string(c.prefix).size()) << "no description";
      }
    }
    // A well-formed answer without hits is an empty answer, not a failure.
    EXPECT_NO_THROW(c.decode("{}")) << c.prefix;
  }
  EXPECT_TRUE(MB::decode("{}").empty());
  // An object without a recording gives no value instead of an exception.
  EXPECT_FALSE(MB::decodeRecording("{}"));
  // Dates are trimmed first: two blanks leave nothing and count as no date, while " 1999-05 "
  // gives "1999-05".
  EXPECT_FALSE(MB::decodeFirstReleaseDate(R"({"first-release-date":"  "})"));
  EXPECT_EQ(MB::decodeFirstReleaseDate(R"({"first-release-date":" 1999-05 "})"), "1999-05");
}

// Aliases only help to recognise an artist: an alias list that does not read
// is passed over and the answer stands.
TEST(ResponseDecoders, AliasListsThatDoNotReadArePassedOver) {
  // Splices the given JSON in as the alias list of a single hit, so that the check on one hit
  // shows that the recording survives whatever the list holds.
  const auto aliasesOf = [](const std::string& aliases) {
    const std::vector<Candidate> hits = MB::decode(
        R"({"recordings":[{"id":"r","title":"T","artist-credit":[{"name":"A","artist":{"id":"a","name":"A","aliases":)" +
        aliases + R"(}}]}]})");
    EXPECT_EQ(hits.size(), 1u) << aliases;
    // EXPECT_EQ does not end the function, so an empty result has to be caught before front() is
    // called on it.
    return hits.empty() ? std::vector<std::string>{} : hits.front().leadArtistAliases;
  };
  // The entries are read one by one: the number, the numeric name, the null and the entry without
  // a name are skipped, and the one good alias after them is still found.
  EXPECT_EQ(aliasesOf(R"([7,{"name":3},null,{"locale":"en"},{"name":"Alias"}])"),
            std::vector<std::string>{"Alias"});
  EXPECT_TRUE(aliasesOf(R"("Alias")").empty());
  EXPECT_TRUE(aliasesOf("null").empty());
}

// These decoders never throw on the bodies below. Broken JSON, a wrong top-level type and fields
// of the wrong type all end in the same empty result, so callers cannot tell them from an answer
// without hits.
TEST(ResponseDecoders, QuietDecodersGiveTheirEmptyResult) {
  for (const char* body :
       {"", "not json", "[]", R"({"artists":{},"release-groups":7,"releases":[1],"count":"9"})"}) {
    EXPECT_FALSE(MB::decodeArtistID(body, "Bob")) << body;
    EXPECT_FALSE(MB::decodeHasAlias(body, "Bob", "Robert")) << body;
    EXPECT_TRUE(MB::decodeAlbumReleaseGroups(body).empty()) << body;
    EXPECT_TRUE(MB::decodeReleaseTrackTitles(body).empty()) << body;
    EXPECT_TRUE(MB::decodeReleaseFrontIDs(body).empty()) << body;
    EXPECT_FALSE(MB::decodeSongAlbumIDs(body, {"g"})) << body;
    // A count written as the text "9" is not converted; it reads as no count.
    EXPECT_FALSE(MB::decodeCount(body)) << body;
  }
}

TEST(ResponseDecoders, ArtistIdIsTheFirstHitWithTheSameNameKey) {
  const std::string body =
      R"({"artists":[{"id":"1","name":"Other"},{"id":"2","name":"The Quiet Hours"},
      {"id":"3","name":"Quiet Hours"}]})";
  // "The Quiet Hours" and "quiet hours" have the same key, so hit 2 wins by its place although hit
  // 3 is spelled closer to the question.
  EXPECT_EQ(MB::decodeArtistID(body, "quiet hours"), "2");
  // The first hit with the key decides even when it has no id; the search does not move on to hit
  // 3.
  EXPECT_FALSE(MB::decodeArtistID(
      R"({"artists":[{"name":"Quiet Hours"},{"id":"3","name":"Quiet Hours"}]})", "Quiet Hours"));
  EXPECT_FALSE(MB::decodeArtistID(body, "!!!"));
  // Names without ASCII letters fall back to their folded spelling.
  EXPECT_EQ(MB::decodeArtistID(R"({"artists":[{"id":"k","name":"Боб  Дилан"}]})", " боб дилан"),
            "k");
  // Full-width letters fold to plain ones before the key is made.
  EXPECT_EQ(MB::artistNameKey("ＢＯＢ"), "bob");
  // A missing name gives the empty key, the same as an empty name would.
  EXPECT_EQ(MB::artistNameKey(std::nullopt), "");
}

TEST(ResponseDecoders, AliasNeedsTheArtistNameAndANonEmptyAliasKey) {
  // The alias "?!" has an empty key, there to show that two empty keys are not taken as a match.
  const std::string body =
      R"({"artists":[{"name":"Björk","aliases":[{"name":"Bjork Gudmundsdottir"},{"name":"?!"},{}]},
      {"name":"Someone","aliases":[{"name":"Secret"}]}]})";
  EXPECT_TRUE(MB::decodeHasAlias(body, "bjork", "Björk Gudmundsdóttir"));
  EXPECT_TRUE(MB::decodeHasAlias(body, "bjork", "Björk Guðmundsdóttir"));  // ð is written d
  // One letter differs at the end (u for i), so folding accents does not make the comparison
  // loose.
  EXPECT_FALSE(MB::decodeHasAlias(body, "bjork", "Björk Guðmundsdóttur"));
  // Letter case and the choice of hyphen or space do not count, neither in the artist's name nor
  // in the alias.
  EXPECT_TRUE(MB::decodeHasAlias(body, "BJÖRK", "bjork-gudmundsdottir"));
  EXPECT_FALSE(MB::decodeHasAlias(body, "Bjork", "!?"));  // empty key never matches
  // The alias exists, but on another artist of the same answer; name and alias must belong to one
  // entry.
  EXPECT_FALSE(MB::decodeHasAlias(body, "Bjork", "Secret"));
  EXPECT_TRUE(MB::decodeHasAlias(body, "someone", "SECRET"));
}

TEST(ResponseDecoders, AlbumBrowseGroups) {
  // Groups 1, 2 and 5 are kept. The one titled "[untitled]" and the one without an id are left
  // out.
  const auto albums = MB::decodeAlbumReleaseGroups(R"({"release-groups":[
      {"id":"1","title":"Live One","primary-type":"Album","secondary-types":["Compilation","Live"],"first-release-date":""},
      {"id":"2","title":"Small","primary-type":"EP","secondary-types":["Compilation"]},
      {"id":"3","title":"[untitled]","primary-type":"Album"},
      {"title":"No Id","primary-type":"Album"},
      {"id":"5","title":"Studio","primary-type":"album","first-release-date":" 2001 ",
       "artist-credit":[{"name":"A","joinphrase":" & "},{"artist":{"name":"B"}}]}]})");
  ASSERT_EQ(albums.size(), 3u);
  // Compilation is found among several secondary types, and the empty date becomes no date.
  EXPECT_EQ(albums[0], (AlbumRef{"1", "Live One", "", false, true, std::nullopt}));
  // An EP is not marked as a compilation, although its secondary type says so.
  EXPECT_EQ(albums[1], (AlbumRef{"2", "Small", "", false, false, std::nullopt}));
  // The primary type is compared without case. The credit is built as "A" + " & " + "B", the
  // second name coming from the artist entry as the credit has none. The date keeps its blanks,
  // unlike the one from decodeFirstReleaseDate.
  EXPECT_EQ(albums[2], (AlbumRef{"5", "Studio", "A & B", true, false, " 2001 "}));
}

// A bootleg is refused only when the answer says it is the group's single release. With a count of
// 2, or no count, its titles are used, and so are those of a release without a status.
TEST(ResponseDecoders, TrackTitlesOfTheFirstListedRelease) {
  // Titles run on across the media, and the track without a title is left out.
  const std::string media =
      R"("media":[{"tracks":[{"title":"One"},{}]},{"tracks":[{"title":"Two"}]}])";
  struct Case {
    std::string body;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {R"({"release-count":1,"releases":[{"status":"Bootleg",)" + media + "}]}", {}},
      {R"({"release-count":2,"releases":[{"status":"Bootleg",)" + media + "}]}", {"One", "Two"}},
      {R"({"releases":[{"status":"Bootleg",)" + media + "}]}", {"One", "Two"}},
      {R"({"release-count":1,"releases":[{"date":"2001",)" + media + "}]}", {"One", "Two"}},
      {R"({"release-count":0,"releases":[]})", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(MB::decodeReleaseTrackTitles(c.body), c.titles) << c.body;
}

TEST(ResponseDecoders, FrontCoverReleasesInOrder) {
  const auto ids = MB::decodeReleaseFrontIDs(R"({"releases":[
      {"id":"b","status":"Official","date":"2005","cover-art-archive":{"front":true}},
      {"id":"c","status":"Promotion","date":"1990","cover-art-archive":{"front":true}},
      {"id":"d","status":"official","cover-art-archive":{"front":true}},
      {"id":"e","status":"Official","date":"1999","cover-art-archive":{"front":true}},
      {"id":"a","status":"Official","date":"1999-05","cover-art-archive":{"front":true}},
      {"id":"f","status":"Official","date":"1980","cover-art-archive":{"front":false}},
      {"id":"g","status":"Official","date":"1980","cover-art-archive":{}},
      {"id":"","status":"Official","date":"1980","cover-art-archive":{"front":true}},
      {"id":"0","status":"Official","date":"1999","cover-art-archive":{"front":true}}]})");
  // Official releases come first, by date: "1999" sorts before "1999-05", and the undated d goes
  // after 2005. The two dated 1999 are ordered by id, "0" before "e", against their order in the
  // answer. The promotion c is last despite its 1990 date. Left out are f and g, which have no
  // front cover, and the release with an empty id.
  EXPECT_EQ(ids, (std::vector<std::string>{"0", "e", "a", "b", "d", "c"}));
}

TEST(ResponseDecoders, SongAlbumIdsSettleOnlyCompleteAnswers) {
  const std::set<std::string> asked{"g1", "g2", "g3"};
  struct Case {
    const char* what;
    std::string body;
    // An empty set is a settled answer, the song is on none of the groups; no value means that the
    // answer cannot settle the question.
    std::optional<std::set<std::string>> result;
  };
  // The first case counts 3 hits but lists 2, so a group may be missing. In the second, one
  // recording has no asked group at all. In the last, the unasked "x" does no harm, because its
  // recording is also on g1.
  const Case cases[] = {
      {"more hits than listed",
       R"({"count":3,"recordings":[{"releases":[{"release-group":{"id":"g1"}}]},{"releases":[{"release-group":{"id":"g2"}}]}]})",
       std::nullopt},
      {"a recording on a group not asked",
       R"({"count":2,"recordings":[{"releases":[{"release-group":{"id":"g1"}}]},{"releases":[{"release-group":{"id":"zz"}}]}]})",
       std::nullopt},
      {"nothing found", R"({"count":0,"recordings":[]})", std::set<std::string>{}},
      {"no total", R"({"recordings":[]})", std::nullopt},
      {"ids trimmed and lower-cased",
       R"({"count":2,"recordings":[{"releases":[{"release-group":{"id":" G1 "}},{"release-group":{"id":"x"}}]},{"releases":[{"release-group":{"id":"g3"}}]}]})",
       std::set<std::string>{"g1", "g3"}},
  };
  for (const Case& c : cases) EXPECT_EQ(MB::decodeSongAlbumIDs(c.body, asked), c.result) << c.what;
}

TEST(ResponseDecoders, TrackPlacesTakeOnlyReleasesWithOneReadableMedium) {
  // Of the first recording's nine releases the first and the last count. Those between have two
  // media, an offset of 12 on 12 tracks (track 13), disc 3 or 0 of 2, a negative offset, no
  // release count or no offset. The second recording lacks an id.
  const auto entries = MB::decodeTrackPlaces(R"({"recordings":[
      {"id":"r","title":"Song","length":200000,"video":true,"releases":[
        {"count":2,"status":"Official","date":" 2001 ","release-group":{"id":"g"},
         "media":[{"position":1,"track-count":12,"track-offset":4}]},
        {"count":2,"media":[{"position":1,"track-count":12,"track-offset":4},{"position":2,"track-count":3,"track-offset":0}]},
        {"count":2,"media":[{"position":1,"track-count":12,"track-offset":12}]},
        {"count":2,"media":[{"position":3,"track-count":12,"track-offset":0}]},
        {"count":2,"media":[{"position":0,"track-count":12,"track-offset":0}]},
        {"count":2,"media":[{"position":1,"track-count":12,"track-offset":-1}]},
        {"media":[{"position":1,"track-count":12,"track-offset":0}]},
        {"count":1,"media":[{"position":1,"track-count":12}]},
        {"count":1,"date":"","media":[{"position":1,"track-count":1,"track-offset":0}]}]},
      {"title":"no id","releases":[{"count":1,"media":[{"position":1,"track-count":1,"track-offset":0}]}]}]})");
  ASSERT_EQ(entries.size(), 2u);
  AlbumTrackNumbers::Entry first;
  first.recordingID = "r";
  first.recordingTitle = "Song";
  // The answer gives 200000 milliseconds; lengths are kept in seconds.
  first.recordingLength = 200.0;
  first.releaseGroupID = "g";
  first.status = "Official";
  first.date = "2001";
  // The offset counts the tracks before this one, so 4 makes it track 5.
  first.place = {.disc = 1, .discTotal = 2, .track = 5, .trackTotal = 12};
  first.isVideo = true;
  EXPECT_EQ(entries[0], first);
  EXPECT_FALSE(entries[1].date);
  EXPECT_FALSE(entries[1].releaseGroupID);
  EXPECT_EQ(entries[1].place,
            (AlbumTrackPlace{.disc = 1, .discTotal = 1, .track = 1, .trackTotal = 1}));
}

TEST(ResponseDecoders, EditionDatesOfMatchingTitlesOnTheAskedGroup) {
  const std::string body = R"J({"recordings":[
      {"title":"A B C","releases":[{"id":"x","date":" 2001 ","release-group":{"id":"g"}},
                                   {"id":"y","date":"1999","release-group":{"id":"other"}},
                                   {"date":"","release-group":{"id":"g"}}]},
      {"title":"a b c (Live)","releases":[{"id":"x","date":"2001","release-group":{"id":"g"}},
                                          {"date":"2003","release-group":{"id":"g"}}]},
      {"title":"A","releases":[{"id":"z","date":"1990","release-group":{"id":"g"}}]}]})J";
  // "A B" is found in the first two titles but not in "A". Release x is on both recordings and
  // counts once. Releases without an id cannot be matched up and each count, with an empty date as
  // no value. Release y is on another group.
  EXPECT_EQ(MB::decodeEditionDates(body, "g", "A B"),
            (std::vector<std::optional<std::string>>{"2001", std::nullopt, "2003"}));
  EXPECT_TRUE(MB::decodeEditionDates(body, "G", "A B").empty());  // ids compare exactly
  // A blank title has no words to compare and must match nothing, not everything.
  EXPECT_TRUE(MB::decodeEditionDates(body, "g", " ").empty());
}

}  // namespace
}  // namespace orv
