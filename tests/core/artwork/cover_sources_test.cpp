// The cover sources against a loopback server: fanart first, then the
// archive's release-group front, a larger printing of a small front, and the
// cover of an album the file keeps.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fetcher_rig.h"
#include "support/log.h"
#include "testlib/log_capture.h"

namespace orv {
namespace {

using test::BoundRecord;
using test::FetcherRig;
using test::HttpTestServer;
using test::kGroup;
using test::kOtherGroup;
using test::kRelease1;
using test::kRelease2;
using test::kRelease3;
namespace Pictures = test::CoverPictures;
using Reply = HttpTestServer::Reply;

class CoverSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Pictures::ready()) << "ImageMagick failed"; }

  static Candidate candidate() { return test::candidateOn({test::albumGroup(kGroup, "Lanterns")}); }

  static std::optional<ArtworkFetcher::Result> cover(FetcherRig& rig,
                                                     test::CoverReleases* releases = nullptr,
                                                     bool allowSmall = false) {
    return rig.fetcher->artwork(candidate(), std::nullopt, std::nullopt, std::nullopt, allowSmall,
                                releases ? releases->browsing() : nullptr);
  }

  static std::string sha(const std::string& picture) {
    return Pictures::artwork(picture).sha256Hex;
  }
};

TEST_F(CoverSourcesTest, FanartComesFirstAndItsMostLikedUsableLinkWins) {
  FetcherRig rig;
  rig.setProjectKey("project");
  // The most liked link is small; a small fanart picture is never used.
  rig.server.route(test::fanartPath(kGroup), Reply::ok(FetcherRig::fanartAnswer(
                                                 kGroup, {rig.server.url("/assets/small.jpg"),
                                                          rig.server.url("/assets/cover.jpg"),
                                                          rig.server.url("/assets/third.jpg")})));
  rig.servePicture("/assets/small.jpg", "a-250.jpg");
  rig.servePicture("/assets/cover.jpg", "a.jpg");
  rig.servePicture("/assets/third.jpg", "b.jpg");
  const auto found = cover(rig, nullptr, true);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->source, ArtworkFetcher::Source::fanart);
  EXPECT_EQ(found->artwork.sha256Hex, sha("a.jpg"));
  EXPECT_EQ(rig.requestsFor("/assets/third.jpg"), 0u);
  EXPECT_EQ(rig.requestsFor(test::frontPath(kGroup)), 0u);
  // Remembered for the release group.
  ASSERT_TRUE(cover(rig));
  EXPECT_EQ(rig.requestsFor(test::fanartPath(kGroup)), 1u);
  EXPECT_EQ(rig.server.requests(test::fanartPath(kGroup)).at(0).header("Accept"),
            "application/json");
}

TEST_F(CoverSourcesTest, OnlyTheThreeMostLikedFanartLinksAreTried) {
  FetcherRig rig;
  rig.setProjectKey("project");
  std::vector<std::string> links;
  for (int i = 1; i <= 4; ++i) links.push_back(rig.server.url("/assets/" + std::to_string(i)));
  rig.server.route(test::fanartPath(kGroup), Reply::ok(FetcherRig::fanartAnswer(kGroup, links)));
  for (int i = 1; i <= 3; ++i) rig.servePicture("/assets/" + std::to_string(i), "a-150.png");
  rig.servePicture("/assets/4", "a.jpg");
  rig.servePicture(test::frontPath(kGroup), "b.jpg");
  const auto found = cover(rig);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->source, ArtworkFetcher::Source::archive);
  EXPECT_EQ(rig.requestsFor("/assets/4"), 0u);
  // "No cover" is remembered for fanart: the next look-up asks nothing there.
  cover(rig);
  EXPECT_EQ(rig.requestsFor(test::fanartPath(kGroup)), 1u);
}

TEST_F(CoverSourcesTest, FanartAnswersThatAreNoAnswerAreNotRemembered) {
  struct Case {
    std::string name;
    Reply answer;
    bool remembered;
  };
  for (const Case& c : std::vector<Case>{
           {"an empty album list", Reply::ok(FetcherRig::fanartAnswer(kGroup, {})), true},
           {"404 from an album without pictures",
            Reply::withStatus(404, R"({"status":"error","error message":"Not found"})"), true},
           {"503", Reply::withStatus(503, "busy"), false},
           {"a truncated answer", Reply::ok(R"({"name":"x","albums":{")" + kGroup + R"(":{"alb)"),
            false},
           // Well-formed, but longer than any album list: cut off, not read.
           {"an answer over the size limit",
            Reply::ok(R"({"name":")" + std::string(std::size_t{5} << 20, 'x') + "\"," +
                      FetcherRig::fanartAnswer(kGroup, {}).substr(1)),
            false},
       }) {
    SCOPED_TRACE(c.name);
    FetcherRig rig;
    rig.setProjectKey("project");
    rig.server.route(test::fanartPath(kGroup), c.answer);
    rig.server.route(test::frontPath(kGroup), Reply::withStatus(404));
    BoundRecord bound;
    EXPECT_FALSE(cover(rig));
    EXPECT_FALSE(cover(rig));
    EXPECT_EQ(rig.requestsFor(test::fanartPath(kGroup)), c.remembered ? 1u : 2u);
    // The archive was asked all the same (and remembered its own miss).
    EXPECT_EQ(rig.requestsFor(test::frontPath(kGroup)), 1u);
    // A cover search that met an unanswered service may find a cover later.
    EXPECT_EQ(bound.record->coverNoAnswer(), !c.remembered);
  }
}

// Keys that fanart refuses (401 or 403) are an answer about the keys, not
// about an album: the refusal is logged once and the keys are never sent
// again, the archive answers in fanart's place, and no search went
// unanswered. Another personal key is asked with at once.
TEST_F(CoverSourcesTest, RefusedFanartKeysAreToldOnceAndNotSentAgain) {
  struct Case {
    std::string name;
    int status;
    std::string personalKey;
  };
  for (const Case& c : std::vector<Case>{{"a personal key answered with 401", 401, "mine"},
                                         {"a personal key answered with 403", 403, "mine"},
                                         {"the project key alone", 401, ""}}) {
    SCOPED_TRACE(c.name);
    FetcherRig rig;
    rig.setProjectKey("project");
    if (!c.personalKey.empty()) {
      rig.userSettings->setString("OrvellionFanartPersonalKey", c.personalKey);
    }
    const std::string refusal = R"({"status":"error","error message":"Invalid API key"})";
    rig.server.answer("/v3/music/albums/", [&](const HttpTestServer::Request&) {
      return Reply::withStatus(c.status, refusal);
    });
    rig.servePicture(test::frontPath(kGroup), "a.jpg");
    rig.server.route(test::frontPath(kOtherGroup), Reply::withStatus(404));
    const Candidate other = test::candidateOn({test::albumGroup(kOtherGroup, "Tidewater")});
    auto fanartAsked = [&] {
      std::size_t asked = 0;
      for (const auto& request : rig.server.requests()) {
        asked += request.path.starts_with("/v3/music/albums/") ? 1 : 0;
      }
      return asked;
    };
    auto refusalsLogged = [&](const test::LogCapture& log) {
      std::size_t told = 0;
      for (const std::string& line : log.messages(Log::Level::Error)) {
        told += line.starts_with("fanart.tv refused") ? 1 : 0;
      }
      return told;
    };

    test::LogCapture log;
    {
      BoundRecord bound;
      const auto found = cover(rig);
      ASSERT_TRUE(found) << "the archive's cover still comes";
      EXPECT_EQ(found->source, ArtworkFetcher::Source::archive);
      EXPECT_FALSE(
          rig.fetcher->artwork(other, std::nullopt, std::nullopt, std::nullopt, false, nullptr));
      rig.fetcher->forgetAnswers();  // the refusal outlives the answers
      ASSERT_TRUE(cover(rig));
      EXPECT_FALSE(bound.record->coverNoAnswer()) << "fanart answered";
      EXPECT_FALSE(bound.record->firstFailure());
    }
    EXPECT_EQ(fanartAsked(), 1u);
    EXPECT_EQ(rig.requestsFor(test::frontPath(kGroup)), 2u);
    EXPECT_EQ(refusalsLogged(log), 1u);
    // Only the user's own key is the user's to change.
    EXPECT_EQ(rig.fetcher->fanartKeyRefused(), !c.personalKey.empty());
    EXPECT_TRUE(rig.fetcher->asksForCovers()) << "the archive is still there";

    // Another key is asked with at once (and told again when refused too).
    rig.userSettings->setString("OrvellionFanartPersonalKey", "another");
    EXPECT_FALSE(rig.fetcher->fanartKeyRefused());
    rig.fetcher->forgetAnswers();
    ASSERT_TRUE(cover(rig));
    ASSERT_EQ(fanartAsked(), 2u);
    EXPECT_EQ(rig.server.requests().back().path, test::frontPath(kGroup));
    EXPECT_EQ(rig.server.requests(test::fanartPath(kGroup)).back().queryItem("client_key"),
              "another");
    EXPECT_TRUE(rig.fetcher->fanartKeyRefused());
    EXPECT_EQ(refusalsLogged(log), 2u);
  }
}

// Albums looked for at once while fanart has not yet judged the keys wait
// for the first request's answer: keys it refuses cost one request.
TEST_F(CoverSourcesTest, KeysNotYetJudgedAreTriedByOneRequestAtATime) {
  FetcherRig rig;
  rig.setProjectKey("project");
  rig.userSettings->setString("OrvellionFanartPersonalKey", "mine");
  rig.server.answer("/v3/music/albums/", [](const HttpTestServer::Request&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return Reply::withStatus(401, "refused");
  });
  const std::vector<std::string> groups{kGroup, kOtherGroup, test::kRelease1, test::kRelease2};
  std::vector<std::thread> lookers;
  for (const std::string& group : groups) {
    lookers.emplace_back([&rig, group] {
      rig.fetcher->artwork(test::candidateOn({test::albumGroup(group, "Lanterns")}), std::nullopt,
                           std::nullopt, std::nullopt, false, nullptr);
    });
  }
  for (auto& looker : lookers) looker.join();
  std::size_t fanartAsked = 0;
  for (const auto& request : rig.server.requests()) {
    fanartAsked += request.path.starts_with("/v3/music/albums/") ? 1 : 0;
  }
  EXPECT_EQ(fanartAsked, 1u);
  EXPECT_TRUE(rig.fetcher->fanartKeyRefused());
  // Every album still asked the archive.
  for (const std::string& group : groups) EXPECT_EQ(rig.requestsFor(test::frontPath(group)), 1u);
}

// With no cover service that may be asked (the archive on plain http to
// another computer, fanart without a key it may send), a search asks
// nothing, not even the album questions that would only serve a cover.
TEST_F(CoverSourcesTest, WithNoCoverServiceToAskASearchAsksNothing) {
  FetcherRig rig;
  rig.settings.services.coverArtArchiveBaseURL = "http://192.0.2.1";
  rig.rebuild();
  test::CoverReleases releases;
  releases.artist("The Quiet Hours", test::kArtist);
  releases.albums(test::kArtist,
                  {AlbumRef{kOtherGroup, "Tidewater", "The Quiet Hours", true, false, "1999"}});
  auto keptAlbumCover = [&] {
    BoundRecord bound;
    const auto found = rig.fetcher->artwork(test::candidateOn(), std::nullopt, "Tidewater",
                                            std::nullopt, false, releases.browsing());
    EXPECT_FALSE(bound.record->coverNoAnswer());
    return found;
  };

  // No project key: fanart may not be asked either.
  EXPECT_FALSE(rig.fetcher->asksForCovers());
  EXPECT_FALSE(keptAlbumCover());
  EXPECT_TRUE(releases.calls().empty());

  // With a key, fanart may be asked, and the album is looked for.
  rig.setProjectKey("project");
  rig.server.answer("/v3/music/albums/", [](const HttpTestServer::Request&) {
    return Reply::withStatus(401, "refused");
  });
  EXPECT_TRUE(rig.fetcher->asksForCovers());
  EXPECT_FALSE(keptAlbumCover());
  EXPECT_EQ(releases.calls().size(), 2u);
  EXPECT_EQ(rig.requestsFor(test::fanartPath(kOtherGroup)), 1u);

  // Fanart refused the key: no one is left to ask.
  EXPECT_FALSE(rig.fetcher->asksForCovers());
  EXPECT_FALSE(keptAlbumCover());
  EXPECT_EQ(releases.calls().size(), 2u);
  EXPECT_EQ(rig.server.requests().size(), 1u);

  // Fanart on plain http to another computer, with a key.
  rig.settings.services.fanartBaseURL = "http://192.0.2.1:8080";
  rig.rebuild();
  EXPECT_FALSE(rig.fetcher->asksForCovers());
}

TEST_F(CoverSourcesTest, AnUnansweredFanartPictureEndsFanartAtOnce) {
  FetcherRig rig;
  rig.setProjectKey("project");
  rig.server.route(test::fanartPath(kGroup),
                   Reply::ok(FetcherRig::fanartAnswer(
                       kGroup, {rig.server.url("/assets/1"), rig.server.url("/assets/2")})));
  rig.server.route("/assets/1", Reply::withStatus(503));
  rig.servePicture("/assets/2", "a.jpg");
  rig.servePicture(test::frontPath(kGroup), "b.jpg");
  const auto found = cover(rig);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->source, ArtworkFetcher::Source::archive);
  EXPECT_EQ(rig.requestsFor("/assets/1"), 1u);  // fanart pictures are not asked twice
  EXPECT_EQ(rig.requestsFor("/assets/2"), 0u);
}

// A link that answers with a page or nothing at all is a miss for that link:
// the next link is tried, and the answer is not remembered.
TEST_F(CoverSourcesTest, AFanartLinkThatAnswersWithNoPictureGivesWayToTheNext) {
  FetcherRig rig;
  rig.setProjectKey("project");
  rig.server.route(test::fanartPath(kGroup),
                   Reply::ok(FetcherRig::fanartAnswer(
                       kGroup, {rig.server.url("/assets/page"), rig.server.url("/assets/empty"),
                                rig.server.url("/assets/cover.jpg")})));
  Reply page = Reply::ok("<!DOCTYPE html><html><body>Moved</body></html>");
  page.contentType = "image/jpeg";
  rig.server.route("/assets/page", page);
  rig.server.route("/assets/empty", Reply::ok(""));
  rig.servePicture("/assets/cover.jpg", "a.jpg");
  const auto found = cover(rig);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->source, ArtworkFetcher::Source::fanart);
  EXPECT_EQ(found->artwork.sha256Hex, sha("a.jpg"));
  EXPECT_EQ(rig.requestsFor(test::frontPath(kGroup)), 0u);

  // With no good link at all the archive answers, and fanart is asked again
  // the next time: a page in place of a picture is not "no cover".
  FetcherRig bad;
  bad.setProjectKey("project");
  bad.server.route(test::fanartPath(kGroup),
                   Reply::ok(FetcherRig::fanartAnswer(kGroup, {bad.server.url("/assets/page")})));
  bad.server.route("/assets/page", page);
  bad.servePicture(test::frontPath(kGroup), "b.jpg");
  const auto archived = cover(bad);
  ASSERT_TRUE(archived);
  EXPECT_EQ(archived->source, ArtworkFetcher::Source::archive);
  cover(bad);
  EXPECT_EQ(bad.requestsFor(test::fanartPath(kGroup)), 2u);
}

TEST_F(CoverSourcesTest, WithoutAProjectKeyFanartIsNotAsked) {
  FetcherRig rig;
  rig.userSettings->setString("OrvellionFanartPersonalKey", "mine");
  rig.servePicture(test::frontPath(kGroup), "a.jpg");
  ASSERT_TRUE(cover(rig));
  EXPECT_EQ(rig.requestsFor(test::fanartPath(kGroup)), 0u);
}

// A host on plain http to another computer is refused: it is never asked,
// and a search that had only refused hosts found no cover; it did not go
// unanswered, so nothing waits to ask it again.
TEST_F(CoverSourcesTest, ARefusedHostIsNeverAskedAndIsNoUnansweredService) {
  FetcherRig rig;
  rig.setProjectKey("project");
  rig.servePicture(test::frontPath(kGroup), "a.jpg");
  rig.settings.services.fanartBaseURL = "http://192.0.2.1:8080";
  rig.rebuild();
  {
    BoundRecord bound;
    ASSERT_TRUE(cover(rig)) << "the archive serves what fanart cannot";
    EXPECT_FALSE(bound.record->firstFailure());
  }
  EXPECT_EQ(rig.server.requests().size(), 1u);

  rig.settings.services.coverArtArchiveBaseURL = "http://192.0.2.1";
  rig.settings.services.storeBaseURL = "http://192.0.2.1:8081";
  rig.rebuild();
  test::CoverReleases releases;
  releases.fronts(kGroup, {kRelease1});
  BoundRecord bound;
  EXPECT_FALSE(cover(rig, &releases, true));
  EXPECT_FALSE(rig.fetcher->storeGenre(candidate(), std::string("Lanterns")));
  EXPECT_FALSE(bound.record->coverNoAnswer());
  EXPECT_FALSE(bound.record->firstFailure());
  EXPECT_EQ(rig.server.requests().size(), 1u);
}

TEST_F(CoverSourcesTest, ALargeArchiveFrontIsTakenWithoutReadingPrintings) {
  FetcherRig rig;
  rig.servePicture(test::frontPath(kGroup), "a.jpg");
  test::CoverReleases releases;
  releases.fronts(kGroup, {kRelease1});
  const auto found = cover(rig, &releases);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->pixelWidth, 600);
  EXPECT_TRUE(releases.calls().empty());
}

TEST_F(CoverSourcesTest, ASmallArchiveFrontGivesWayToALargerPrintingOfIt) {
  FetcherRig rig;
  rig.serveThroughArchive(test::frontPath(kGroup), "a-450.jpg");
  rig.serveThroughArchive(test::releasePath(kRelease1, 1200), "a-1200.jpg");
  rig.serveThroughArchive(test::releasePath(kRelease2, 1200), "a-1400x1000.jpg");
  test::CoverReleases releases;
  releases.fronts(kGroup, {kRelease1, kRelease2});
  const auto found = cover(rig, &releases);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->artwork.sha256Hex, sha("a-1200.jpg"));
  EXPECT_EQ(found->pixelWidth, 1200);
  // A matching printing of 1200 pixels ends the reading.
  EXPECT_EQ(rig.requestsFor(test::releasePath(kRelease2, 1200)), 0u);
  // Remembered: a second look-up reads nothing.
  ASSERT_TRUE(cover(rig, &releases));
  EXPECT_EQ(releases.calls().size(), 1u);
  EXPECT_EQ(rig.requestsFor(test::releasePath(kRelease1, 1200)), 1u);
}

TEST_F(CoverSourcesTest, APrintingOfAnotherCoverIsNoLargerPrinting) {
  FetcherRig rig;
  rig.servePicture(test::frontPath(kGroup), "a-450.jpg");
  rig.servePicture(test::releasePath(kRelease1, 1200), "b-1200.jpg");
  test::CoverReleases releases;
  releases.fronts(kGroup, {kRelease1});
  const auto found = cover(rig, &releases);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->artwork.sha256Hex, sha("a-450.jpg"));
}

TEST_F(CoverSourcesTest, ASmallFrontServesOnlyWhenSmallCoversAreAcceptable) {
  FetcherRig rig;
  rig.servePicture(test::frontPath(kGroup), "a-250.jpg");
  test::CoverReleases releases;
  BoundRecord bound;
  EXPECT_FALSE(cover(rig, &releases, false));
  const auto small = cover(rig, &releases, true);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->pixelWidth, 250);
  EXPECT_FALSE(bound.record->coverNoAnswer());

  // With a larger printing of it, the small front is not needed.
  FetcherRig larger;
  larger.servePicture(test::frontPath(kGroup), "a-250.jpg");
  larger.servePicture(test::releasePath(kRelease1, 1200), "a-1200.jpg");
  releases.fronts(kGroup, {kRelease1});
  const auto found = cover(larger, &releases, false);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->pixelWidth, 1200);
}

TEST_F(CoverSourcesTest, APrintingSearchWithAnUnansweredReleaseIsNotRemembered) {
  FetcherRig rig;
  rig.servePicture(test::frontPath(kGroup), "a-450.jpg");
  rig.server.route(test::releasePath(kRelease1, 1200), Reply::withStatus(503));
  rig.servePicture(test::releasePath(kRelease2, 1200), "a-1400x1000.jpg");
  rig.servePicture(test::releasePath(kRelease3, 1200), "a-1200.jpg");
  test::CoverReleases releases;
  releases.fronts(kGroup, {kRelease1, kRelease2, kRelease3});
  const auto first = cover(rig, &releases);
  ASSERT_TRUE(first);
  // Both printings are alike the front; the larger area wins.
  EXPECT_EQ(first->artwork.sha256Hex, sha("a-1400x1000.jpg"));
  EXPECT_EQ(rig.requestsFor(test::releasePath(kRelease1, 1200)), 2u);
  ASSERT_TRUE(cover(rig, &releases));
  EXPECT_EQ(releases.calls().size(), 2u);
  EXPECT_EQ(rig.requestsFor(test::releasePath(kRelease1, 1200)), 4u);

  // A failing release list reads nothing and is not remembered either.
  FetcherRig failing;
  failing.servePicture(test::frontPath(kGroup), "a-450.jpg");
  test::CoverReleases broken;
  broken.failFronts(kGroup);
  BoundRecord bound;
  const auto front = cover(failing, &broken);
  ASSERT_TRUE(front);
  EXPECT_EQ(front->pixelWidth, 450);
  cover(failing, &broken);
  EXPECT_EQ(broken.calls().size(), 2u);
  EXPECT_FALSE(bound.record->coverNoAnswer());
}

TEST_F(CoverSourcesTest, TheProposedAlbumDecidesWhichAlbumsCoverIsWanted) {
  FetcherRig rig;
  rig.servePicture(test::frontPath(kGroup), "a.jpg");
  rig.servePicture(test::frontPath(kOtherGroup), "b.jpg");
  const Candidate onBoth =
      test::candidateOn({test::albumGroup(kGroup, "Lanterns", "2001"),
                         test::albumGroup(kOtherGroup, "Harbour Lights", "2005")});
  auto coverFor = [&](const std::optional<std::string>& proposed) {
    const auto found =
        rig.fetcher->artwork(onBoth, std::nullopt, proposed, std::nullopt, false, nullptr);
    return found ? found->artwork.sha256Hex : std::string("none");
  };
  // A blank proposal takes the chosen group's cover; so does one naming it.
  EXPECT_EQ(coverFor(std::nullopt), sha("a.jpg"));
  EXPECT_EQ(coverFor("  "), sha("a.jpg"));
  EXPECT_EQ(coverFor("Lanterns (Deluxe Edition)"), sha("a.jpg"));
  // Another album of the candidate's.
  EXPECT_EQ(coverFor("Harbour Lights"), sha("b.jpg"));
  // An album the candidate does not list, without album browsing.
  EXPECT_EQ(coverFor("Tidewater"), "none");
}

TEST_F(CoverSourcesTest, AKeptAlbumIsFoundAmongItsOwnersAlbums) {
  FetcherRig rig;
  rig.servePicture(test::frontPath(kOtherGroup), "b.jpg");
  test::CoverReleases releases;
  releases.artist("The Quiet Hours", test::kArtist);
  releases.albums(test::kArtist,
                  {AlbumRef{kOtherGroup, "Tidewater", "The Quiet Hours", true, false, "1999"}});
  const Candidate c = test::candidateOn();
  auto coverFor = [&](const std::optional<std::string>& owner) {
    return rig.fetcher->artwork(c, std::nullopt, "Tidewater", owner, false, releases.browsing());
  };
  ASSERT_TRUE(coverFor("The Quiet Hours"));
  // Various Artists owns nothing: the candidate's own artist is asked.
  ASSERT_TRUE(coverFor("Various Artists"));
  ASSERT_TRUE(coverFor(std::nullopt));
  EXPECT_EQ(releases.calls(),
            (std::vector<std::string>{
                "artistMBID(The Quiet Hours)", "albumReleaseGroups(" + test::kArtist + ")",
                "artistMBID(The Quiet Hours)", "albumReleaseGroups(" + test::kArtist + ")",
                "artistMBID(The Quiet Hours)", "albumReleaseGroups(" + test::kArtist + ")"}));
  // A various-artists candidate gives nothing to ask.
  const Candidate compilation = test::candidateOn({}, {"Various Artists"});
  EXPECT_FALSE(rig.fetcher->artwork(compilation, std::nullopt, "Tidewater", "Various Artists",
                                    false, releases.browsing()));
  EXPECT_EQ(releases.calls().size(), 6u);
}

TEST_F(CoverSourcesTest, AFailingOwnerLookupMarksTheCoverAsUnanswered) {
  FetcherRig rig;
  test::CoverReleases releases;
  releases.failArtist("The Quiet Hours");
  BoundRecord bound;
  EXPECT_FALSE(rig.fetcher->artwork(test::candidateOn(), std::nullopt, "Tidewater", std::nullopt,
                                    false, releases.browsing()));
  EXPECT_TRUE(bound.record->coverNoAnswer());

  test::CoverReleases unknown;  // answers, but knows no such artist
  BoundRecord other;
  EXPECT_FALSE(rig.fetcher->artwork(test::candidateOn(), std::nullopt, "Tidewater", std::nullopt,
                                    false, unknown.browsing()));
  EXPECT_FALSE(other.record->coverNoAnswer());
}

}  // namespace
}  // namespace orv
