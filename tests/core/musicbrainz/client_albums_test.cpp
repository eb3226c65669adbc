// Album browsing: an artist's albums page by page, album names, and the
// searches for the albums that hold a song.

#include <gtest/gtest.h>

#include "shaped_answers.h"
#include "support/orvellion_error.h"

namespace orv {
namespace {

using test::kArtist;
using test::Reply;

// A client rig with a scripted server drives the album calls, and the tests check both the results
// and the requests that were made. browseTarget() takes the address the client itself would build
// and cuts off the server's base, so the routes follow any change in the query. Routes are set
// before the call they answer and may be replaced between calls, which is how a failure is
// followed by a recovery. The request counts show when an answer was remembered and when a search
// was withheld.
std::string browseTarget(test::ClientRig& rig, std::int64_t offset) {
  return rig.client->requests().albumBrowseURL(kArtist, offset).substr(rig.server.url("").size());
}

TEST(ClientAlbums, PagesFollowWhatTheServiceListedNotWhatWasKept) {
  test::ClientRig rig;
  // Seven groups of the first page are unusable; the page is full all the same.
  rig.server.route(browseTarget(rig, 0), Reply::ok(test::browsePage(100, 7, "p1-")));
  rig.server.route(browseTarget(rig, 100), Reply::ok(test::browsePage(100, 0, "p2-")));
  rig.server.route(browseTarget(rig, 200),
                   Reply::ok(test::sharedAnswer("musicbrainz-ws2/releasegroup-browse.json")));

  const std::vector<AlbumRef> albums = rig.client->albumReleaseGroups(kArtist);
  EXPECT_EQ(rig.targets(), (std::vector<std::string>{browseTarget(rig, 0), browseTarget(rig, 100),
                                                     browseTarget(rig, 200)}));
  // The first page lists 100 but keeps 93. Had the client judged by what it kept, it would have
  // stopped there; only the short third page, with 10 albums, ends the browse.
  ASSERT_EQ(albums.size(), 93u + 100u + 10u);
  EXPECT_EQ(albums.front().id, "p1-7");
  EXPECT_EQ(albums[93].id, "p2-0");
  EXPECT_EQ(albums.back().id, "faeb8741-2ca0-3ca6-8a1a-70bab1e67c82");
  EXPECT_EQ(albums.back().title, "\u2026Baby One More Time");
  EXPECT_EQ(rig.client->albumReleaseGroups(kArtist), albums);
  // The repeated browse returned the same albums without a fourth request, so a complete result is
  // remembered.
  EXPECT_EQ(rig.asked(), 3u);
}

TEST(ClientAlbums, AtMostSixPagesAreRead) {
  struct Case {
    int albums;
    std::size_t pages;
    std::size_t kept;
  };
  // Exactly 100 albums take two requests, since a full page does not show that it is the last and
  // the empty one after it does. With 650 the limit of six pages cuts the list at 600, and an
  // artist without albums still costs one request.
  for (const Case& c : {Case{100, 2, 100}, Case{650, 6, 600}, Case{0, 1, 0}}) {
    SCOPED_TRACE(c.albums);
    test::ClientRig rig;
    // The route at offset 600 exists so that a seventh request would get a normal answer and show
    // up in the count. For 650 albums it would list min(100, 650 - 600) = 50.
    for (int offset = 0; offset <= 600; offset += 100) {
      const int listed = std::max(0, std::min(100, c.albums - offset));
      rig.server.route(browseTarget(rig, offset),
                       Reply::ok(test::browsePage(listed, 0, "o" + std::to_string(offset) + "-")));
    }
    EXPECT_EQ(rig.client->albumReleaseGroups(kArtist).size(), c.kept);
    EXPECT_EQ(rig.asked(), c.pages);
  }
}

TEST(ClientAlbums, AFailedPageFailsTheBrowseAndTheNextCallStartsOver) {
  test::ClientRig rig;
  rig.server.route(browseTarget(rig, 0), Reply::ok(test::browsePage(100, 0, "a-")));
  rig.server.route(browseTarget(rig, 100), Reply::ok(test::browsePage(100, 0, "b-")));
  rig.server.route(browseTarget(rig, 200), Reply::withStatus(502));
  EXPECT_THROW(rig.client->albumReleaseGroups(kArtist), OrvellionError);
  rig.server.route(browseTarget(rig, 200), Reply::ok(test::browsePage(3, 0, "c-")));
  // The two good pages of the failed browse were not kept as a result: the targets below show
  // offsets 0 and 100 asked for again, and the total is 100 + 100 + 3. Offset 200 appears once per
  // browse, so the 502 was not tried again within the first one.
  EXPECT_EQ(rig.client->albumReleaseGroups(kArtist).size(), 203u);
  EXPECT_EQ(rig.targets(),
            (std::vector<std::string>{browseTarget(rig, 0), browseTarget(rig, 100),
                                      browseTarget(rig, 200), browseTarget(rig, 0),
                                      browseTarget(rig, 100), browseTarget(rig, 200)}));
}

TEST(ClientAlbums, AnAlbumNameIsKnownWhenAFoundTitleReadsAlike) {
  struct Case {
    const char* name;
    bool known;
  };
  // Case, accents, punctuation and character width are evened out before titles are compared, but
  // word breaks are not, so "Black Out" does not match "Blackout".
  const std::vector<Case> cases = {
      {"Blackout", true},
      {"OOPS I DID IT AGAIN", true},                               // case and punctuation
      {"Óops!... I did it again", true},                           // accents
      {"\uFF22\uFF4C\uFF41\uFF43\uFF4B\uFF4F\uFF55\uFF54", true},  // full width
      {"Black Out", false},
      {"!!!", false},  // no letters: never known
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ClientRig rig;
    rig.server.route("/ws/2/release-group",
                     Reply::ok(test::sharedAnswer("musicbrainz-ws2/releasegroup-browse.json")));
    EXPECT_EQ(rig.client->albumNameKnown(c.name), c.known);
  }
}

// A search answer whose one recording lies on the group.
std::string holdingAnswer(const std::string& group) {
  // The extra braces around the release make "releases" an array with one object in it, which is
  // the shape the decoder reads.
  test::Json recording = {{"id", "r-1"},
                          {"title", "Alone Again Or"},
                          {"releases", {{{"id", "rel-1"}, {"release-group", {{"id", group}}}}}}};
  return test::Json{{"count", 1}, {"recordings", {recording}}}.dump();
}

TEST(ClientAlbums, AlbumSongSearchesAreMadeWhileUnlistedGroupsOutnumberThem) {
  test::ClientRig rig;
  rig.server.route("/ws/2/recording", Reply::ok(holdingAnswer("G-2")));
  rig.server.route(test::kTracklistTarget, Reply::ok(test::tracklistAnswer()));
  MusicBrainzClient& mb = *rig.client;
  const std::vector<std::string> titles = {"Alone Again Or"};
  const std::string artist = kArtist;

  // An empty optional means that no search was made, which differs from a search that found no
  // album. With n searches already made for the artist, n + 2 unlisted groups are needed: one is
  // too few at the start, two are enough.
  EXPECT_FALSE(mb.albumsHoldingSong(titles, {"g-1"}, artist));  // one unlisted group
  EXPECT_EQ(rig.asked(), 0u);
  // Group ids are trimmed and put in lower case on both sides, so " G-2 " matches the "G-2" of the
  // answer and comes back as "g-2".
  EXPECT_EQ(mb.albumsHoldingSong(titles, {"g-1", " G-2 "}, artist), (std::set<std::string>{"g-2"}));
  EXPECT_EQ(rig.asked(), 1u);
  // One search made: the next one needs three unlisted groups.
  EXPECT_FALSE(mb.albumsHoldingSong(titles, {"g-1", "g-2"}, artist));
  EXPECT_EQ(rig.asked(), 1u);
  rig.server.route("/ws/2/recording", Reply::withStatus(503));
  // Three unlisted groups after one search allow the second, which fails with 503. Since it is
  // counted, the same three groups are too few for the call after it, which would need four.
  EXPECT_THROW(mb.albumsHoldingSong(titles, {"g-1", "g-2", "g-3"}, artist), OrvellionError);
  // The failed search counts too.
  EXPECT_FALSE(mb.albumsHoldingSong(titles, {"g-1", "g-2", "g-3"}, artist));
  EXPECT_EQ(rig.asked(), 5u);  // four attempts at the busy one

  // No words to search for: no search, and the count stays.
  rig.server.route("/ws/2/recording", Reply::ok(holdingAnswer("g-5")));
  // The count belongs to the artist: this one starts from zero, so two unlisted groups are enough
  // for it further down.
  const std::string other = "other-artist";
  EXPECT_FALSE(mb.albumsHoldingSong({}, {"g-4", "g-5"}, other));
  EXPECT_FALSE(mb.albumsHoldingSong({"''"}, {"g-4", "g-5"}, other));
  EXPECT_EQ(rig.asked(), 5u);
  // A group whose track titles are known is listed, but is still asked about.
  mb.releaseTrackTitles(test::kGroup);
  // Only g-5 is unlisted here, because the track titles of the other group have just been read.
  // Adding g-4 brings the number to two, and the search goes out.
  EXPECT_FALSE(mb.albumsHoldingSong(titles, {test::kGroup, "g-5"}, other));
  EXPECT_EQ(mb.albumsHoldingSong(titles, {test::kGroup, "g-4", "g-5"}, other),
            (std::set<std::string>{"g-5"}));
  // Five requests before, one for the track titles and one for the search make seven; the call
  // with a single unlisted group asked nothing.
  EXPECT_EQ(rig.asked(), 7u);
  EXPECT_NE(rig.targets().back().find("a22417bc-7068-3caa-8572-52af24a486eb%20OR%20g-4%20OR%20g-5"),
            std::string::npos);
}

}  // namespace
}  // namespace orv
