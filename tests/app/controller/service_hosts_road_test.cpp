// The service hosts as the application reads them: a settings file written
// by hand, read through the application's own settings store, and the
// look-up stack composed from it as the application composes it (no test
// hook for plain http). A self-hosted AcoustID server and a local cover
// mirror on this computer's own address are asked; the same services on
// plain http to another computer are refused before any connection, told
// once, and no cover is promised for them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "adapters/qt_settings_store.h"
#include "controller/cover_pass.h"
#include "controller/match_review_controller.h"
#include "cover_test_rig.h"
#include "fake_ports.h"
#include "recognition/acoustid_client.h"
#include "tagging/artwork_spill.h"
#include "testlib/http_test_server.h"
#include "testlib/log_capture.h"
#include "testlib/messy_library.h"
#include "testlib/temp_dir.h"

namespace orv::test {
namespace {

using Reply = HttpTestServer::Reply;
using Request = HttpTestServer::Request;

constexpr const char* kAcoustIDLookup = "/v2/lookup";
// TEST-NET-1: an address of another computer that no test ever reaches.
constexpr const char* kElsewhere = "http://192.0.2.1";
constexpr std::string_view kCoverLoads = "Missing cover art - will add when its cover loads";

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ServiceHostsRoad : public ::testing::Test {
 protected:
  // Three songs of the messy library, each of a length of its own.
  static constexpr std::size_t kSongs[] = {0, 3, 9};

  void SetUp() override {
    ASSERT_TRUE(covers::Pictures::shared().ready());
    ::unsetenv("FANART_API_KEY");
    ::unsetenv("ACOUSTID_API_KEY");
    ::setenv(ArtworkFetcher::requestTraceVariable, coverTrace_.c_str(), 1);
    ::setenv(AcoustIDClient::traceVariable, acoustIDTrace_.c_str(), 1);
    ArtworkSpill::setCacheFolder(caches_.path());
    messyCatalogue().serve(musicDatabase_);
    acoustID_.answer(kAcoustIDLookup, messyAcoustIDAnswer);
    Reply picture = Reply::ok(std::string(covers::Pictures::shared().bytes("red.jpg").view()));
    picture.contentType = "image/jpeg";
    covers_.answer("/release-group/", [picture](const Request&) { return picture; });

    paths_ = writeMessySongs(folder_.path(), {std::begin(kSongs), std::end(kSongs)});
  }

  void TearDown() override {
    pass_.reset();
    if (controller_) controller_->close();
    controller_.reset();
    ArtworkSpill::setCacheFolder(std::nullopt);
    ::unsetenv(ArtworkFetcher::requestTraceVariable);
    ::unsetenv(AcoustIDClient::traceVariable);
  }

  // The settings file as a user writes it, with these hosts for AcoustID and
  // the cover services; the music database is the loopback stand-in.
  void writeSettings(const std::string& acoustIDHost, const std::string& coverHost) {
    std::ofstream file(settingsFile_);
    file << "[General]\n"
         << "OrvellionMusicBrainzBaseURL=" << musicDatabase_.url("") << "\n"
         << "OrvellionAcoustIDHost=" << acoustIDHost << "\n"
         << "OrvellionAcoustIDKey=good-key\n"
         << "OrvellionCoverArtArchiveBaseURL=" << coverHost << "\n"
         << "OrvellionFanartBaseURL=" << coverHost << "\n"
         << "OrvellionStoreBaseURL=" << coverHost << "\n";
  }

  // The controller and its cover pass as the window makes them; the stack
  // composed as the application composes it, on the test's clock.
  MatchReviewController& controller() {
    if (!controller_) {
      MatchReviewController::Dependencies dependencies;
      dependencies.settings = std::make_shared<QtSettingsStore>(settingsFile_);
      dependencies.makePipeline = [this](const std::shared_ptr<SettingsStore>& store) {
        auto composed = MatchReviewController::pipelineSettings(store);
        composed.clock = &clock_;
        return MatchPipeline::make(composed);
      };
      MatchReviewController::Ports ports;
      ports.timers = &timers_;
      ports.alerts = &alerts_;
      ports.keepAwake = &keepAwake_;
      controller_ = std::make_unique<MatchReviewController>(std::move(dependencies), ports);
      pass_ = std::make_unique<CoverPass>(*controller_);
    }
    return *controller_;
  }

  // Adds songs and waits for the run and the cover pass after it to end.
  void identify(const std::vector<std::string>& paths) {
    controller().enqueue(paths);
    ASSERT_TRUE(waitUntil(
        [&] {
          const auto& task = controller().state().artFillTask;
          return !controller().isProcessing() && task && task->isFinished() &&
                 !controller().state().coverPassActive;
        },
        120000));
    timers_.advance(MatchReviewController::refreshDelay);
  }

  std::vector<Hearing> hearings() {
    std::vector<Hearing> out;
    for (const auto& item : controller().items()) out.push_back(item->hearing);
    return out;
  }

  // Log lines that say a request was refused by the loader.
  std::size_t loaderRefusals() {
    std::size_t count = 0;
    for (const auto& record : log_.records()) {
      if (record.message.find("A secure connection is required") != std::string::npos) ++count;
    }
    return count;
  }

  LogCapture log_;
  TempDir caches_;
  TempDir folder_;
  TempDir config_;
  std::string settingsFile_ = config_.file("Orvellion.conf");
  std::string coverTrace_ = config_.file("covers.log");
  std::string acoustIDTrace_ = config_.file("acoustid.log");
  HttpTestServer musicDatabase_;
  HttpTestServer acoustID_;
  HttpTestServer covers_;  // a front for every release group; nothing else
  FakeClock clock_;
  FakeTimers timers_;
  FakeAlerts alerts_;
  CountingKeepAwake keepAwake_;
  std::vector<std::string> paths_;
  std::unique_ptr<MatchReviewController> controller_;
  std::unique_ptr<CoverPass> pass_;
};

TEST_F(ServiceHostsRoad, ASelfHostedAcoustIDAndALocalCoverMirrorAreAsked) {
  writeSettings(acoustID_.url(""), covers_.url(""));
  identify(paths_);

  EXPECT_EQ(acoustID_.requests(kAcoustIDLookup).size(), paths_.size());
  EXPECT_EQ(hearings(), std::vector<Hearing>(paths_.size(), Hearing::answered));
  EXPECT_FALSE(covers_.requests().empty());
  std::size_t covered = 0;
  for (const auto& item : controller().items()) covered += item->artwork ? 1 : 0;
  EXPECT_GT(covered, 0u) << "a cover came from the mirror";
  EXPECT_TRUE(alerts_.shown.empty());
  EXPECT_EQ(loaderRefusals(), 0u);
  EXPECT_EQ(controller().statusText().find("AcoustID"), std::string::npos)
      << controller().statusText();
}

TEST_F(ServiceHostsRoad, PlainHttpToAnotherComputerIsRefusedOnceAndPromisesNoCover) {
  writeSettings(std::string(kElsewhere) + ":8080", kElsewhere);
  identify({paths_[0], paths_[1]});

  // Told once, with every refused host and its setting.
  ASSERT_EQ(alerts_.shown.size(), 1u);
  EXPECT_EQ(alerts_.shown[0].title, "Service addresses need https");
  const std::string told = alerts_.shown[0].informative;
  for (const char* part :
       {"AcoustID at \u201Chttp://192.0.2.1:8080\u201D", "the Cover Art Archive at",
        "the fanart cover service at", "the store at", "only over https", "OrvellionAcoustIDHost",
        "OrvellionCoverArtArchiveBaseURL"}) {
    EXPECT_NE(told.find(part), std::string::npos) << part << " in: " << told;
  }

  // Nothing was asked of them, not even a refused request.
  EXPECT_EQ(fileText(coverTrace_).find("192.0.2.1"), std::string::npos) << fileText(coverTrace_);
  EXPECT_EQ(fileText(acoustIDTrace_).find("192.0.2.1"), std::string::npos);
  EXPECT_EQ(loaderRefusals(), 0u);

  // Hearing was not unanswered, and no cover is promised or asked again.
  EXPECT_EQ(hearings(), std::vector<Hearing>(2, Hearing::hostRefused));
  const std::string done = controller().statusText();
  EXPECT_TRUE(done.starts_with("Done. ")) << done;
  EXPECT_EQ(done.find("did not answer"), std::string::npos) << done;
  EXPECT_EQ(done.find("got no answer"), std::string::npos) << done;
  for (const ReviewDisplay& row : controller().makeDisplays()) {
    SCOPED_TRACE(row.title);
    EXPECT_NE(row.emptyDiffNote, std::string(kCoverLoads));
    EXPECT_FALSE(row.artworkFetchInFlight);
    EXPECT_NE(row.coverNote, ReviewMatchState::ChangesCoverNote::stillLoading);
    EXPECT_NE(row.coverNote, ReviewMatchState::ChangesCoverNote::noAnswer);
  }
  for (const auto& item : controller().items()) {
    EXPECT_FALSE(item->coverAsksAgain) << item->url;
    EXPECT_FALSE(item->artworkSearchCutOff) << item->url;
  }
  EXPECT_FALSE(controller().state().coverPassWaits);
  EXPECT_EQ(timers_.scheduled(), 0u) << "no retry is waiting";

  // A later run is not told again.
  identify({paths_[2]});
  EXPECT_EQ(alerts_.shown.size(), 1u);
  EXPECT_EQ(hearings(), std::vector<Hearing>(3, Hearing::hostRefused));
  EXPECT_EQ(fileText(coverTrace_).find("192.0.2.1"), std::string::npos);
}

}  // namespace
}  // namespace orv::test
