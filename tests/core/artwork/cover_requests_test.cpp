// The cover service addresses and the reading of fanart's answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "artwork/cover_requests.h"
#include "artwork/store_song_search.h"
#include "support/settings_store.h"
#include "web/url_loader.h"

namespace orv {
namespace {

using ArtworkSource::coverArtArchiveFrontURL;
using ArtworkSource::coverArtArchiveReleaseFrontURL;
using ArtworkSource::decodeFanartAlbumCovers;
using ArtworkSource::fanartAlbumURL;

// The lower-case form matters: the fanart tests below compare against it after passing in the same
// id in capitals. It stands in for release ids as well, since both kinds have the same form.
const std::string kReleaseGroup = "1b022e01-4da6-387b-8658-8678046e4cef";

// One base ends in a slash and the other does not, while the expected addresses hold a single
// slash after the host either way, so the tests also cover the joining of base and path. The
// store's address keeps its default here.
CoverServices services() {
  CoverServices s;
  s.coverArtArchiveBaseURL = "https://caa.example/";
  s.fanartBaseURL = "https://fanart.example";
  return s;
}

// The two archive builders differ in strictness. The release-group one trims white space around
// the id and keeps its letter case; the release one takes the id exactly as given.
TEST(CoverRequestsTest, ArchiveAddressesTakeWellFormedIdentifiersOnly) {
  struct Case {
    std::string id;
    std::optional<std::string> url;
  };
  // The last two rows are near misses: the first ends in "g", which is no hexadecimal digit, and
  // the second has all 32 digits but no hyphens.
  for (const Case& c : std::vector<Case>{
           {kReleaseGroup, "https://caa.example/release-group/" + kReleaseGroup + "/front"},
           {"  " + kReleaseGroup + "\n",
            "https://caa.example/release-group/" + kReleaseGroup + "/front"},
           {"1B022E01-4DA6-387B-8658-8678046E4CEF",
            "https://caa.example/release-group/1B022E01-4DA6-387B-8658-8678046E4CEF/front"},
           {"", std::nullopt},
           {"   ", std::nullopt},
           // Nothing but an identifier can reach the archive's path.
           {"1b022e01-4da6-387b 8658-8678046e4cef", std::nullopt},
           {"../../admin?x=1", std::nullopt},
           {kReleaseGroup + "/../x", std::nullopt},
           {"1b022e01-4da6-387b-8658-8678046e4ceg", std::nullopt},
           {"1b022e014da6387b86588678046e4cef", std::nullopt},
       }) {
    SCOPED_TRACE(c.id);
    // Both sides are optionals, so a refused id must give no value at all; an empty string would
    // fail here.
    EXPECT_EQ(coverArtArchiveFrontURL(services(), c.id), c.url);
  }
  // The pixel size becomes a suffix of the last path part, so 250 gives "front-250".
  EXPECT_EQ(coverArtArchiveReleaseFrontURL(services(), kReleaseGroup, 250),
            "https://caa.example/release/" + kReleaseGroup + "/front-250");
  EXPECT_EQ(coverArtArchiveReleaseFrontURL(services(), kReleaseGroup, 1200),
            "https://caa.example/release/" + kReleaseGroup + "/front-1200");
  // The same leading space passes in the release-group table above, where the id is trimmed first.
  EXPECT_FALSE(coverArtArchiveReleaseFrontURL(services(), " " + kReleaseGroup, 250));
  EXPECT_FALSE(coverArtArchiveReleaseFrontURL(services(), kReleaseGroup + "?size=1", 250));
}

// Unlike the archive's address, this one carries the id in lower case. The project key is
// required, and a blank one means no address even when a personal key is given; a blank personal
// key merely leaves out client_key.
TEST(CoverRequestsTest, FanartAddressesCarryTheKeysAsQueryItems) {
  const std::string path = "https://fanart.example/v3/music/albums/" + kReleaseGroup;
  struct Case {
    std::string id, apiKey, clientKey;
    std::optional<std::string> url;
  };
  // In the third row an unencoded "&" would end api_key after "a+b" and start another item, and a
  // bare "+" is read as a space by many servers. The space in "x y" must become %20.
  for (const Case& c : std::vector<Case>{
           {kReleaseGroup, "project", "", path + "?api_key=project"},
           {" 1B022E01-4DA6-387B-8658-8678046E4CEF ", " project ", " mine ",
            path + "?api_key=project&client_key=mine"},
           // Every value is percent-encoded, a plus sign included.
           {kReleaseGroup, "a+b&c=d", "x y", path + "?api_key=a%2Bb%26c%3Dd&client_key=x%20y"},
           {"", "project", "", std::nullopt},
           {kReleaseGroup, "  ", "mine", std::nullopt},
           {"abc_def", "project", "", std::nullopt},
           {"abc/def", "project", "", std::nullopt},
           {"abc def", "project", "", std::nullopt},
           {"xyz", "project", "", std::nullopt},
       }) {
    SCOPED_TRACE(c.id + " / " + c.apiKey + " / " + c.clientKey);
    EXPECT_EQ(fanartAlbumURL(services(), c.id, c.apiKey, c.clientKey), c.url);
  }
}

// The cut falls at the first "?" or "#", so a key placed behind a fragment goes too. Text that
// does not parse as an address is cut the same way, which is why the third result keeps its
// trailing space.
TEST(CoverRequestsTest, WrittenAddressesLoseTheirQuery) {
  EXPECT_EQ(addressWithoutQuery("https://fanart.example/v3/music/albums/x?api_key=k&client_key=c"),
            "https://fanart.example/v3/music/albums/x");
  EXPECT_EQ(addressWithoutQuery("https://x.example/a#frag?api_key=k"), "https://x.example/a");
  EXPECT_EQ(addressWithoutQuery("not an address ?api_key=k"), "not an address ");
}

// Likes may be a string or a number, and a value that is missing or not wholly a number counts as
// 0. Entries without an absolute https link are dropped one by one, which leaves 9 of the 13. The
// id argument is lower-cased before the look-up, so the capitals at the end find the same nine.
TEST(CoverRequestsTest, FanartCoversComeMostLikedFirst) {
  const std::string answer = R"({
    "name": "Some Artist",
    "mbid_id": "f4a31f0a-51dd-4fa7-986d-3095c40c5ed9",
    "albums": {")" + kReleaseGroup +
                             R"(": {
      "albumcover": [
        {"id": "1", "url": "https://assets.example/a.jpg", "likes": "3"},
        {"id": "2", "url": "https://assets.example/b.jpg", "likes": "12"},
        {"id": "3", "url": "https://assets.example/c.jpg"},
        {"id": "4", "url": "https://assets.example/d.jpg", "likes": 12},
        {"id": "5", "url": "http://assets.example/insecure.jpg", "likes": "99"},
        {"id": "6", "likes": "50"},
        {"id": "7", "url": 7, "likes": "50"},
        {"id": "8", "url": "/relative.jpg", "likes": "50"},
        {"id": "9", "url": "https://assets.example/e.jpg", "likes": "+5"},
        {"id": "10", "url": "https://assets.example/f.jpg", "likes": "-2"},
        {"id": "11", "url": "https://assets.example/g.jpg", "likes": "4 "},
        {"id": "12", "url": "https://assets.example/h.jpg", "likes": "4x"},
        {"id": "13", "url": "https://assets.example/i.jpg", "likes": 2.0}
      ],
      "cdart": [{"url": "https://assets.example/disc.png", "likes": "100"}]
    }}
  })";
  // The likes run 12, 12, 5, 3, 2, 0, 0, 0, -2. Equal counts keep the order of the answer: b
  // before d, then c, g, h. Were "4 " read as 4, g would stand between e and a.
  EXPECT_EQ(
      decodeFanartAlbumCovers(Bytes::fromString(answer), kReleaseGroup),
      (std::vector<std::string>{"https://assets.example/b.jpg", "https://assets.example/d.jpg",
                                "https://assets.example/e.jpg", "https://assets.example/a.jpg",
                                "https://assets.example/i.jpg", "https://assets.example/c.jpg",
                                "https://assets.example/g.jpg", "https://assets.example/h.jpg",
                                "https://assets.example/f.jpg"}));
  // The answer is keyed by the lower-case id; an upper-case key is not it.
  EXPECT_EQ(decodeFanartAlbumCovers(Bytes::fromString(answer),
                                    std::string("1B022E01-4DA6-387B-8658-8678046E4CEF"))
                .size(),
            9u);
}

// An empty list means the service answered and has no cover; no value means it gave no usable
// answer. Callers need the difference to decide whether a miss may be remembered.
TEST(CoverRequestsTest, FanartAnswersOfAnotherShapeHoldNoCovers) {
  // In the seventh row a single entry that is not an object voids the whole list, the good link
  // included, whereas an object with a bad link costs only itself.
  for (const std::string& answer : std::vector<std::string>{
           "[]",
           R"({"name": "x"})",
           R"({"albums": []})",
           R"({"albums": {"other": {"albumcover": [{"url": "https://a.example/x.jpg"}]}}})",
           R"({"albums": {")" + kReleaseGroup + R"(": {}}})",
           R"({"albums": {")" + kReleaseGroup + R"(": {"albumcover": []}}})",
           R"({"albums": {")" + kReleaseGroup +
               R"(": {"albumcover": [{"url": "https://a.example/x.jpg"}, "text"]}}})",
           R"({"albums": {")" + std::string("1B022E01-4DA6-387B-8658-8678046E4CEF") +
               R"(": {"albumcover": [{"url": "https://a.example/x.jpg"}]}}})",
       }) {
    SCOPED_TRACE(answer);
    const auto covers =
        ArtworkSource::readFanartAlbumCovers(Bytes::fromString(answer), kReleaseGroup);
    // This must stop the test on failure, because the next line dereferences the optional.
    ASSERT_TRUE(covers);
    EXPECT_TRUE(covers->empty());
  }
  // Bytes that are no JSON are no answer at all (truncated in transit).
  for (const std::string& damaged : {std::string(R"({"albums": {"x": {"albumc)"), std::string(""),
                                     std::string("<html>busy</html>")}) {
    // The decode variant folds both outcomes into an empty list, so only the read variant can tell
    // damage from "no cover".
    EXPECT_FALSE(ArtworkSource::readFanartAlbumCovers(Bytes::fromString(damaged), kReleaseGroup));
    EXPECT_TRUE(decodeFanartAlbumCovers(Bytes::fromString(damaged), kReleaseGroup).empty());
  }
}

TEST(CoverRequestsTest, LoopbackHttpLinksCountOnlyWhenAllowed) {
  const std::string answer = R"({"albums": {")" + kReleaseGroup + R"(": {"albumcover": [
      {"url": "http://127.0.0.1:8080/a.jpg"}, {"url": "http://localhost/b.jpg"},
      {"url": "http://example.com/c.jpg"}, {"url": "http://[::1]:8080/d.jpg"},
      {"url": "http://127.0.0.2/e.jpg"}, {"url": "http://127.0.0.1@example.com/f.jpg"},
      {"url": "http://127.0.0.1.example.com/g.jpg"}]}}})";
  EXPECT_TRUE(decodeFanartAlbumCovers(Bytes::fromString(answer), kReleaseGroup).empty());
  // No entry has likes, so all tie and the links come back in the order of the answer.
  EXPECT_EQ(ArtworkSource::readFanartAlbumCovers(Bytes::fromString(answer), kReleaseGroup, true),
            (std::vector<std::string>{"http://127.0.0.1:8080/a.jpg", "http://localhost/b.jpg",
                                      "http://[::1]:8080/d.jpg", "http://127.0.0.2/e.jpg"}));
}

// Plain http is for this computer's own address: a host on plain http to
// another computer gets no address, so it is never asked.
TEST(CoverRequestsTest, AHostOnPlainHttpToAnotherComputerGetsNoAddress) {
  struct Case {
    std::string base;
    bool served;
  };
  for (const Case& c : std::vector<Case>{{"https://mirror.example", true},
                                         {"http://127.0.0.1:8080", true},
                                         {"http://localhost:8080/", true},
                                         {"http://[::1]:8080", true},
                                         {"http://192.0.2.1", false},
                                         {"http://mirror.lan:8080", false},
                                         {"HTTP://192.0.2.1:8080", false}}) {
    SCOPED_TRACE(c.base);
    // The three services share one base, and the ids, key and search text are all acceptable, so
    // the base alone can make a builder return nothing.
    CoverServices s;
    s.coverArtArchiveBaseURL = c.base;
    s.fanartBaseURL = c.base;
    s.storeBaseURL = c.base;
    EXPECT_EQ(coverArtArchiveFrontURL(s, kReleaseGroup).has_value(), c.served);
    EXPECT_EQ(coverArtArchiveReleaseFrontURL(s, kReleaseGroup, 250).has_value(), c.served);
    EXPECT_EQ(fanartAlbumURL(s, kReleaseGroup, "project", "").has_value(), c.served);
    EXPECT_EQ(ArtworkSource::iTunesSongSearchURL(s, "Artist Title").has_value(), c.served);
  }
}

// A stored value is trimmed before use, and one that is blank after trimming counts as not set, so
// clearing a setting brings the default host back.
TEST(CoverRequestsTest, ServiceHostsAreSettings) {
  InMemorySettingsStore settings;
  EXPECT_EQ(CoverServices::from(settings).coverArtArchiveBaseURL, "https://coverartarchive.org");
  settings.setString(CoverServices::coverArtArchiveSetting, " http://127.0.0.1:9 ");
  settings.setString(CoverServices::storeSetting, "  ");
  // The settings are read again here because the values are taken when the object is built; fanart
  // was never set and keeps its default.
  const CoverServices s = CoverServices::from(settings);
  EXPECT_EQ(s.coverArtArchiveBaseURL, "http://127.0.0.1:9");
  EXPECT_EQ(s.storeBaseURL, "https://itunes.apple.com");
  EXPECT_EQ(s.fanartBaseURL, "https://webservice.fanart.tv");
}

}  // namespace
}  // namespace orv
