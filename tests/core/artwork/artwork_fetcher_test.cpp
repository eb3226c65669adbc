// The artwork fetcher's request layer against a loopback server: the class of
// every download, redirects, hostile bodies, shared downloads, the network
// record and the request trace.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fetcher_rig.h"
#include "support/numbers.h"
#include "support/task_context.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using test::BoundRecord;
using test::FetcherRig;
using test::HttpTestServer;
using test::kGroup;
namespace Pictures = test::CoverPictures;

// Runs real look-ups through the fetcher of a FetcherRig and judges them from three sides: the
// returned cover, the requests the rig's server counted, and the record a BoundRecord collects
// meanwhile. Each test sets up its routes before it calls cover(), because the look-up downloads
// at once. Request counts show whether an answer was remembered: a second look-up on the same rig
// that adds no request was served from memory. A fresh rig starts again with nothing counted.
class ArtworkFetcherTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on with sample
  // pictures that could not be made.
  void SetUp() override { ASSERT_TRUE(Pictures::ready()) << "ImageMagick failed"; }

  static Candidate candidate() { return test::candidateOn({test::albumGroup(kGroup, "Lanterns")}); }

  // The cover of the candidate's group, small covers allowed or not.
  static std::optional<ArtworkFetcher::Result> cover(FetcherRig& rig, bool allowSmall = false) {
    // With allowSmall left at false the look-up is strict: a 250 x 250 cover is refused, though
    // the same answer is given out when small covers are allowed.
    return rig.fetcher->artwork(candidate(), std::nullopt, std::nullopt, std::nullopt, allowSmall,
                                nullptr);
  }
};

TEST_F(ArtworkFetcherTest, EveryDownloadIsClassified) {
  using Reply = HttpTestServer::Reply;
  // A hit is returned by both look-ups, a small one only when small covers are allowed. A miss is
  // a settled no that is remembered. A failed download settles nothing, so the next look-up asks
  // again.
  enum class Class { hit, small, miss, failed };
  struct Case {
    std::string name;
    Reply reply;
    Class expected;
    // The size of the picture handed out, not of the one served: the 3000 x 3000 JPEG is expected
    // as 1500 x 1500. Misses and failures leave both at 0, and their branches do not read them.
    std::int64_t width = 0, height = 0;
  };
  auto picture = [](const std::string& name) { return FetcherRig::pictureReply(name); };
  auto text = [](int status, const std::string& body) {
    Reply r = Reply::withStatus(status, body);
    r.contentType = "text/html";
    return r;
  };
  // Twenty bytes hold the PNG signature (8), the length and name of the header chunk (8) and the
  // width (4), so the data ends before the height. The whole file is the 150 x 150 miss in the
  // table, so the failed class comes from the cut alone.
  std::string truncatedPNG(Pictures::bytes("a-150.png").view().substr(0, 20));
  const std::vector<Case> cases{
      {"600 x 600 JPEG", picture("a.jpg"), Class::hit, 600, 600},
      {"progressive JPEG", picture("a-progressive.jpg"), Class::hit, 600, 600},
      {"300 x 120 PNG", picture("a-300x120.png"), Class::hit, 300, 120},
      {"3000 x 3000 JPEG, shrunk", picture("big-3000.jpg"), Class::hit, 1500, 1500},
      {"250 x 250", picture("a-250.jpg"), Class::small, 250, 250},
      {"150 x 150", picture("a-150.png"), Class::miss},
      {"GIF", picture("a.gif"), Class::miss},
      {"WebP, a picture we do not take", picture("a.webp"), Class::miss},
      {"404", text(404, "not found"), Class::miss},
      {"503", text(503, "busy"), Class::failed},
      {"429", text(429, "slow down"), Class::failed},
      {"200 with a web page", text(200, "<html>captive portal</html>"), Class::failed},
      {"200 with an empty body", text(200, ""), Class::failed},
      {"200 with a cut PNG", Reply::ok(truncatedPNG), Class::failed},
      {"200 with a 60000 x 60000 claim",
       Reply::ok(std::string(Pictures::hugeClaimPNG(60000, 60000).view())), Class::failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case, so that neither remembered answers nor counted requests and sleeps
    // carry over from the case before.
    FetcherRig rig;
    rig.server.route(test::frontPath(kGroup), c.reply);
    BoundRecord bound;
    // The strict look-up goes first. For a small cover it returns nothing, yet the lenient one
    // must then find the picture without another request, so what is remembered is the download
    // and not the strict refusal.
    const auto strict = cover(rig, false);
    const auto lenient = cover(rig, true);
    const std::size_t asked = rig.requestsFor(test::frontPath(kGroup));
    // Holds for the failed cases too: a 503 or a web page is still an answer from the network,
    // even when it says nothing about the cover.
    EXPECT_TRUE(bound.record->gotAnswer());
    switch (c.expected) {
      case Class::hit:
      case Class::small: {
        EXPECT_EQ(strict.has_value(), c.expected == Class::hit);
        // Fatal because the lines below dereference the result; a failure here ends the whole
        // test, including the cases still to come.
        ASSERT_TRUE(lenient);
        EXPECT_EQ(lenient->source, ArtworkFetcher::Source::archive);
        EXPECT_EQ(lenient->pixelWidth, c.width);
        EXPECT_EQ(lenient->pixelHeight, c.height);
        EXPECT_EQ(lenient->artwork.pixelWidth, c.width);
        EXPECT_EQ(lenient->artwork.pictureType, Artwork::PictureType::frontCover);
        // Remembered: the second look-up asked nothing.
        EXPECT_EQ(asked, 1u);
        break;
      }
      case Class::miss:
        EXPECT_FALSE(strict);
        EXPECT_FALSE(lenient);
        EXPECT_EQ(asked, 1u);
        // The service did answer, with a 404 or with a picture that is not taken, so the record
        // must not count the cover as unanswered.
        EXPECT_FALSE(bound.record->coverNoAnswer());
        break;
      case Class::failed:
        EXPECT_FALSE(strict);
        EXPECT_FALSE(lenient);
        // Asked once more after a pause each time, and never remembered.
        EXPECT_EQ(asked, 4u);
        // Two look-ups, each with a first request and one repeat, make the 4 requests; one pause
        // between the two requests of each look-up makes 2 sleeps.
        EXPECT_EQ(rig.clock.sleeps().size(), 2u);
        EXPECT_TRUE(bound.record->coverNoAnswer());
        break;
    }
  }
}

TEST_F(ArtworkFetcherTest, ALargeDownloadIsStoredReencodedAndSpilled) {
  FetcherRig rig;
  // A noisy PNG of over 2 MB becomes a JPEG of its own size.
  rig.servePicture(test::frontPath(kGroup), "noise-1400.png");
  const auto result = cover(rig);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->artwork.mime, Artwork::MIME::jpeg);
  EXPECT_EQ(result->pixelWidth, 1400);
  // A smaller size shows that the stored bytes are the new encoding and not the served PNG under
  // another type.
  EXPECT_LT(result->artwork.data.size(), Pictures::bytes("noise-1400.png").size());
  // Its bytes live in the spill cache, in a file named by their SHA-256.
  ASSERT_GE(result->artwork.data.size(), ArtworkSpill::minimumBytes);
  // The path is the spill root, a folder named by this process's id, then the hash. The size check
  // above must come first, since a file is expected only from minimumBytes upwards.
  const std::string spilled = *ArtworkSpill::rootFolder() + "/" + std::to_string(getpid()) + "/" +
                              result->artwork.sha256Hex;
  EXPECT_EQ(test::readFile(spilled), result->artwork.data.toVector());
}

TEST_F(ArtworkFetcherTest, ArchiveRedirectsAreFollowedUpToFiveHops) {
  FetcherRig rig;
  // The archive answers with a redirect to the image host, which redirects again.
  rig.server.redirect(test::frontPath(kGroup), rig.server.url("/ia/hop1"), 307);
  rig.server.redirect("/ia/hop1", rig.server.url("/ia/items/front.jpg"), 302);
  rig.servePicture("/ia/items/front.jpg", "a.jpg");
  BoundRecord bound;
  const auto found = cover(rig);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->pixelWidth, 600);
  EXPECT_EQ(rig.requestsFor("/ia/items/front.jpg"), 1u);

  // Six hops are too many: no answer, nothing remembered.
  FetcherRig loop;
  loop.server.redirect(test::frontPath(kGroup), loop.server.url("/hop/1"), 307);
  // Together with the first redirect this makes a chain of seven: the front path to /hop/1, then
  // /hop/1 to /hop/2, and so on until /hop/6 points to /hop/7, where the picture is.
  for (int i = 1; i <= 6; ++i) {
    loop.server.redirect("/hop/" + std::to_string(i),
                         loop.server.url("/hop/" + std::to_string(i + 1)), 307);
  }
  loop.servePicture("/hop/7", "a.jpg");
  // The record of the first look-up is still bound here, so the check below relies on the newer
  // binding receiving what this look-up reports.
  BoundRecord loopRecord;
  EXPECT_FALSE(cover(loop));
  EXPECT_EQ(loopRecord.record->firstFailure(), UrlErrorCode::httpTooManyRedirects);
  // The picture at the end was not asked for, so the fetcher gave up on the way and did not merely
  // discard the result.
  EXPECT_EQ(loop.requestsFor("/hop/7"), 0u);
}

TEST_F(ArtworkFetcherTest, AnEndlessBodyIsCutOffAndCountsAsNoAnswer) {
  // The rig is built with 1 MiB (1 << 20 = 1,048,576 bytes), as much as 128 of the 8,192-byte
  // pieces below. A body without an end must run into that size, or the look-up would not return.
  FetcherRig rig(std::size_t{1} << 20);
  rig.server.route(test::frontPath(kGroup),
                   HttpTestServer::Reply::endlessBody(std::string(8192, '\xAB'), "image/jpeg"));
  BoundRecord bound;
  // Small covers are allowed, so a refusal cannot be put down to the strict size rule.
  EXPECT_FALSE(cover(rig, true));
  EXPECT_EQ(bound.record->firstFailure(), UrlErrorCode::dataLengthExceedsMaximum);
  EXPECT_TRUE(bound.record->coverNoAnswer());
}

TEST_F(ArtworkFetcherTest, ATransportFailureIsRecordedAndNotRemembered) {
  FetcherRig rig;
  rig.settings.services.coverArtArchiveBaseURL =
      "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort());
  // The address was changed after the rig had been built, so the rig is rebuilt before the look-up
  // to bring the closed port into use.
  rig.rebuild();
  BoundRecord bound;
  EXPECT_FALSE(cover(rig));
  // Unlike a 503, a refused connection brings no answer at all, so this stays false while the
  // cover still counts as unanswered.
  EXPECT_FALSE(bound.record->gotAnswer());
  EXPECT_EQ(bound.record->firstFailure(), UrlErrorCode::cannotConnectToHost);
  EXPECT_FALSE(bound.record->firstDatabaseFailure());  // a cover host is not the database
  EXPECT_TRUE(bound.record->coverNoAnswer());
}

TEST_F(ArtworkFetcherTest, ACancelledLookupNeitherPausesNorRemembers) {
  FetcherRig rig;
  rig.servePicture(test::frontPath(kGroup), "a.jpg");
  {
    // The stop is requested before the look-up starts, so the result does not depend on timing.
    // The block ends the cancellation scope, and the look-up after it runs uncancelled on the same
    // fetcher.
    std::stop_source stop;
    stop.request_stop();
    CancellationScope cancelled(stop.get_token());
    BoundRecord bound;
    EXPECT_FALSE(cover(rig));
    EXPECT_FALSE(bound.record->firstFailure());  // a cancellation says nothing of the network
  }
  // A failed download pauses before its repeat; no sleep here means that the cancelled look-up was
  // not treated as one.
  EXPECT_TRUE(rig.clock.sleeps().empty());
  // The same fetcher now finds the cover, so the cancelled look-up left no remembered miss behind.
  // The count of 1 below belongs to this look-up: the cancelled one sent nothing that the server
  // counted.
  EXPECT_TRUE(cover(rig));
  EXPECT_EQ(rig.requestsFor(test::frontPath(kGroup)), 1u);
}

TEST_F(ArtworkFetcherTest, TwoRowsAskingTheSameCoverAtOnceCostOneRequest) {
  FetcherRig rig;
  rig.servePicture(test::frontPath(kGroup), "a.jpg");
  // The server keeps its answer back until release(), so the first download is still running when
  // the second row asks. Without this the second row could be served from memory, and the test
  // would not reach the sharing at all.
  rig.server.hold();
  std::optional<ArtworkFetcher::Result> first, second;
  auto firstRecord = std::make_shared<NetworkReach::Box>();
  auto secondRecord = std::make_shared<NetworkReach::Box>();
  std::thread one([&] {
    // The binding is made inside the thread that does the look-up, so that each row reports to its
    // own record.
    NetworkReach::Binding binding(firstRecord);
    first = cover(rig);
  });
  // The second thread may start only once the first request has arrived; otherwise it would be
  // open which row downloads and which one waits.
  ASSERT_TRUE(rig.server.waitForRequests(test::frontPath(kGroup), 1));
  std::thread two([&] {
    NetworkReach::Binding binding(secondRecord);
    second = cover(rig);
  });
  // The key joins the full address and the Accept text. It must match the one the fetcher uses for
  // this request, or the loop below would watch a key nobody waits on.
  const std::string key = ArtworkFetcher::fetchKey(
      rig.settings.services.coverArtArchiveBaseURL + test::frontPath(kGroup),
      ArtworkFetcher::imageAccept);
  // Polls for at most 2000 x 5 ms, about 10 seconds, until the second row has joined the running
  // download. Releasing the server earlier could let that row come too late to share it.
  for (int i = 0; i < 2000 && rig.fetcher->sharedFetches().waiting(key) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One and not two: the row that does the download is not counted among those waiting for it.
  EXPECT_EQ(rig.fetcher->sharedFetches().waiting(key), 1u);
  rig.server.release();
  // Both threads write their results without a lock, so first and second may be read only after
  // the joins.
  one.join();
  two.join();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->artwork.sha256Hex, second->artwork.sha256Hex);
  EXPECT_EQ(rig.requestsFor(test::frontPath(kGroup)), 1u);
  // The shared answer counts in both rows' records.
  EXPECT_TRUE(firstRecord->gotAnswer());
  EXPECT_TRUE(secondRecord->gotAnswer());
}

TEST_F(ArtworkFetcherTest, ForgettingAnswersAsksAgain) {
  FetcherRig rig;
  rig.servePicture(test::frontPath(kGroup), "a.jpg");
  EXPECT_TRUE(cover(rig));
  // The second look-up is answered from memory, which the count of 1 below confirms; only after
  // forgetAnswers() does the count rise to 2.
  EXPECT_TRUE(cover(rig));
  EXPECT_EQ(rig.requestsFor(test::frontPath(kGroup)), 1u);
  rig.fetcher->forgetAnswers();
  EXPECT_TRUE(cover(rig));
  EXPECT_EQ(rig.requestsFor(test::frontPath(kGroup)), 2u);
}

TEST_F(ArtworkFetcherTest, RequestsCarryTheUserAgentAndAcceptTexts) {
  FetcherRig rig;
  rig.servePicture(test::frontPath(kGroup), "a.jpg");
  ASSERT_TRUE(cover(rig));
  // at() throws when no request was recorded, so a missing request fails the test instead of
  // reading past the end.
  const auto request = rig.server.requests(test::frontPath(kGroup)).at(0);
  EXPECT_EQ(request.header("User-Agent"), "Orvellion/test (tests@example.org)");
  EXPECT_EQ(request.header("Accept"), "image/*,*/*;q=0.8");
  // The contact address goes in brackets after the program's name and version; the version comes
  // from the build, so the test need not change with it.
  EXPECT_EQ(ArtworkFetcher::userAgentFor("me@example.org"),
            std::string("Orvellion/") + ORV_VERSION + " (me@example.org)");
}

// Sets OV_ART_REQUEST_LOG to a file for the test's extent.
class RequestTrace {
 public:
  // folder_ is constructed before this body runs, so path() is already valid. The last argument
  // replaces a value the environment may already hold.
  RequestTrace() { setenv(ArtworkFetcher::requestTraceVariable, path().c_str(), 1); }
  // The variable is cleared before folder_ is destroyed, since members go after the destructor
  // body.
  ~RequestTrace() { unsetenv(ArtworkFetcher::requestTraceVariable); }
  std::string path() const { return folder_.file("requests.log"); }
  // Splits the trace into lines and each line into its tab-separated fields. The line "12.0, tab,
  // 200, tab, address" becomes three fields, and two tabs in a row would give an empty field
  // between them.
  std::vector<std::vector<std::string>> lines() const {
    std::vector<std::vector<std::string>> out;
    const auto bytes = test::readFile(path());
    std::string text(bytes.begin(), bytes.end());
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      std::vector<std::string> fields;
      std::size_t field = start;
      for (;;) {
        const std::size_t tab = text.find('\t', field);
        // A tab found beyond the line's end belongs to a later line, so the current field runs up
        // to the newline and is the last one.
        if (tab == std::string::npos || tab > end) {
          fields.push_back(text.substr(field, end - field));
          break;
        }
        fields.push_back(text.substr(field, tab - field));
        field = tab + 1;
      }
      out.push_back(fields);
      start = end + 1;
    }
    return out;
  }
  std::string text() const {
    const auto bytes = test::readFile(path());
    return std::string(bytes.begin(), bytes.end());
  }

 private:
  test::TempDir folder_;
};

TEST_F(ArtworkFetcherTest, TheRequestTraceNeverHoldsAKey) {
  FetcherRig rig;
  // The key is set with a trailing newline, yet the request checked below carries it without one,
  // so the line break must not reach the address.
  rig.setProjectKey("PROJECT-SECRET\n");
  rig.userSettings->setString("OrvellionFanartPersonalKey", "PERSONAL-SECRET");
  // The only fanart link fails to connect; the archive then answers.
  const std::string closed = "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort());
  rig.server.route(test::fanartPath(kGroup),
                   HttpTestServer::Reply::ok(FetcherRig::fanartAnswer(
                       kGroup, {closed + "/assets/cover.jpg?api_key=PROJECT-SECRET"})));
  rig.servePicture(test::frontPath(kGroup), "a.jpg");
  // Created after the routes but before the look-up, and kept alive until the file has been read.
  RequestTrace trace;
  ASSERT_TRUE(cover(rig));

  // The keys did reach the service.
  const auto asked = rig.server.requests(test::fanartPath(kGroup)).at(0);
  EXPECT_EQ(asked.target,
            test::fanartPath(kGroup) + "?api_key=PROJECT-SECRET&client_key=PERSONAL-SECRET");

  const auto lines = trace.lines();
  // One line each for the fanart answer, the refused picture link and the archive's picture, in
  // the order they were asked. The count is fatal because the next lines index into the list.
  ASSERT_EQ(lines.size(), 3u) << trace.text();
  EXPECT_EQ(lines[0][1], "200");
  EXPECT_EQ(lines[0][2], rig.server.url(test::fanartPath(kGroup)));
  EXPECT_EQ(lines[1][1], "error -1004");
  // The link had "?api_key=PROJECT-SECRET" at its end; the trace keeps the address up to the
  // question mark.
  EXPECT_EQ(lines[1][2], closed + "/assets/cover.jpg");
  EXPECT_EQ(lines[2][1], "200");
  EXPECT_EQ(lines[2][2], rig.server.url(test::frontPath(kGroup)));
  for (const auto& line : lines) {
    ASSERT_EQ(line.size(), 3u);
    // Seconds since 1970 with one decimal.
    EXPECT_EQ(line[0], numbers::formatFixed(rig.clock.now() + kSecondsFrom1970To2001, 1));
  }
  // Both keys contain this word, so one search over the whole file covers them both, in whatever
  // field they might turn up.
  EXPECT_EQ(trace.text().find("SECRET"), std::string::npos);
}

}  // namespace
}  // namespace orv
