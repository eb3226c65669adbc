// Hearing on the application's road: the look-up stack composed from the
// user's settings, pointed at a loopback music database and a loopback
// AcoustID, over real songs. A refused key, an AcoustID that cannot be
// reached and a key saved later are told in the status line, and the songs
// identified without hearing are looked up again with a saved key.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <iterator>
#include <set>

#include "artwork/cover_requests.h"
#include "controller/album_commands.h"
#include "controller/match_review_controller.h"
#include "fake_ports.h"
#include "recognition/acoustid_config.h"
#include "tagging/artwork_spill.h"
#include "testlib/audio_tools.h"
#include "testlib/http_test_server.h"
#include "testlib/log_capture.h"
#include "testlib/messy_library.h"
#include "testlib/temp_dir.h"

namespace orv::test {
namespace {

using Json = nlohmann::json;
using Reply = HttpTestServer::Reply;
using Request = HttpTestServer::Request;
using Status = ReviewItem::Status;

constexpr const char* kLookup = "/v2/lookup";
const std::string kRefusedSentence = "AcoustID refused your key";
const std::string kUnavailableSentence = "Hearing was unavailable: AcoustID did not answer";

Reply refusal() {
  return Reply::withStatus(
      400,
      Json{{"status", "error"}, {"error", {{"code", 4}, {"message", "invalid API key"}}}}.dump());
}

class HearingRoad : public ::testing::Test {
 protected:
  // Five songs of the messy library, each of a length of its own.
  static constexpr std::size_t kSongs[] = {0, 2, 3, 5, 9};

  void SetUp() override {
    ::unsetenv("FANART_API_KEY");
    ::unsetenv(std::string(AcoustIDConfig::environmentVariable).c_str());
    ArtworkSpill::setCacheFolder(caches_.path());
    messyCatalogue().serve(musicDatabase_);
    acoustID_.answer(kLookup, [](const Request& request) {
      return request.formItem("client") == "good-key" ? messyAcoustIDAnswer(request) : refusal();
    });
    settings_->setString(MatchReviewController::musicBrainzHostSetting, musicDatabase_.url(""));
    settings_->setString(CoverServices::fanartSetting, covers_.url(""));
    settings_->setString(CoverServices::coverArtArchiveSetting, covers_.url(""));
    settings_->setString(CoverServices::storeSetting, covers_.url(""));
    settings_->setString(std::string(AcoustIDConfig::hostSetting), acoustID_.url(""));

    paths_ = writeMessySongs(folder_.path(), {std::begin(kSongs), std::end(kSongs)});
  }

  void TearDown() override {
    if (controller_) controller_->close();
    albums_.reset();
    controller_.reset();
    ArtworkSpill::setCacheFolder(std::nullopt);
  }

  void setKey(const std::string& key) {
    settings_->setString(std::string(AcoustIDConfig::keySetting), key);
  }

  MatchReviewController& controller() {
    if (!controller_) {
      MatchReviewController::Dependencies dependencies;
      dependencies.settings = settings_;
      dependencies.makePipeline = [this](const std::shared_ptr<SettingsStore>& store) {
        auto composed = MatchReviewController::pipelineSettings(store);
        composed.allowLoopbackHttp = true;
        composed.clock = &clock_;
        return MatchPipeline::make(composed);
      };
      MatchReviewController::Ports ports;
      ports.timers = &timers_;
      ports.keepAwake = &keepAwake_;
      controller_ = std::make_unique<MatchReviewController>(std::move(dependencies), ports);
      if (withAlbums_) albums_ = std::make_unique<AlbumCommands>(*controller_);
    }
    return *controller_;
  }

  // Adds the songs and waits for the run (and any run it starts) to end.
  void identify() {
    controller().enqueue(paths_);
    ASSERT_TRUE(settle());
  }
  bool settle() {
    return waitUntil([&] { return !controller().isProcessing(); }, 120000);
  }

  std::vector<Hearing> hearings() {
    std::vector<Hearing> out;
    for (const auto& item : controller().items()) out.push_back(item->hearing);
    return out;
  }
  std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  LogCapture log_;
  TempDir caches_;
  TempDir folder_;
  HttpTestServer musicDatabase_;
  HttpTestServer covers_;  // the cover and store services know nothing
  HttpTestServer acoustID_;
  std::shared_ptr<InMemorySettingsStore> settings_ = std::make_shared<InMemorySettingsStore>();
  FakeClock clock_;  // pacing and back-off without waiting
  FakeTimers timers_;
  CountingKeepAwake keepAwake_;
  std::vector<std::string> paths_;
  // With the album commands, the end of a run flags misfiled album artists.
  bool withAlbums_ = false;
  std::unique_ptr<MatchReviewController> controller_;
  std::unique_ptr<AlbumCommands> albums_;
};

TEST_F(HearingRoad, ARefusedKeyIsToldOnceAndAKeyChangedAfterItHearsAtOnce) {
  setKey("bad-key");
  identify();

  EXPECT_EQ(acoustID_.requests(kLookup).size(), 1u);
  EXPECT_EQ(hearings(), std::vector<Hearing>(5, Hearing::keyRefused));
  for (const auto& item : controller().items()) EXPECT_EQ(item->status, Status::ready);
  const std::string done = controller().statusText();
  EXPECT_TRUE(done.starts_with("Done. ")) << done;
  EXPECT_EQ(count(done, kRefusedSentence), 1u) << done;
  EXPECT_TRUE(controller().hearingKeyRefused());

  setKey("good-key");
  EXPECT_FALSE(controller().hearingKeyRefused());
  std::set<int> before;
  for (const auto& item : controller().items()) before.insert(item->id);
  EXPECT_EQ(controller().lookUpAgainWithHearing(), 5);
  EXPECT_EQ(controller().statusText(), "Looking 5 songs up again with your AcoustID key.");
  ASSERT_TRUE(settle());

  const auto requests = acoustID_.requests(kLookup);
  ASSERT_EQ(requests.size(), 6u);
  for (std::size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].formItem("client"), "good-key");
  }
  EXPECT_EQ(hearings(), std::vector<Hearing>(5, Hearing::answered));
  for (const auto& item : controller().items()) {
    EXPECT_FALSE(before.contains(item->id)) << "a new row in the old one's place";
    EXPECT_TRUE(item->shazamHint) << item->url;
  }
  EXPECT_EQ(controller().statusText().find(kRefusedSentence), std::string::npos)
      << controller().statusText();
  for (const auto& line : log_.messages(Log::Level::Error)) {
    EXPECT_EQ(line.find("-key"), std::string::npos) << line;
  }
}

TEST_F(HearingRoad, ANewKeyHearsTheAutomaticallyFlaggedRowAndTheDoneLineDropsTheRefusal) {
  // The fourth song files one artist's album under "Various Artists": the end
  // of the run flags it on its own.
  ASSERT_TRUE(setID3Frames(paths_[3], {{"TPE2", "Various Artists"}}));
  withAlbums_ = true;
  setKey("bad-key");
  identify();

  const auto& items = controller().items();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(hearings(), std::vector<Hearing>(5, Hearing::keyRefused));
  ASSERT_TRUE(items[3]->consolidated);
  ASSERT_TRUE(items[3]->albumArtistFixStaged);
  EXPECT_EQ(items[3]->proposed.albumArtist, "Calexico");
  EXPECT_EQ(count(controller().statusText(), kRefusedSentence), 1u) << controller().statusText();
  // The user picked a match on the second row and made the third consistent
  // with its album: both stay as they are.
  ASSERT_FALSE(items[1]->options.empty());
  items[1]->pickedIndex = 0;
  items[2]->consolidated = true;
  const std::vector<int> keptIDs = {items[1]->id, items[2]->id};

  setKey("good-key");
  EXPECT_EQ(controller().lookUpAgainWithHearing(), 3);
  EXPECT_EQ(controller().statusText(), "Looking 3 songs up again with your AcoustID key.");
  ASSERT_TRUE(settle());

  EXPECT_EQ(hearings(),
            (std::vector<Hearing>{Hearing::answered, Hearing::keyRefused, Hearing::keyRefused,
                                  Hearing::answered, Hearing::answered}));
  EXPECT_EQ(items[1]->id, keptIDs[0]);
  EXPECT_EQ(items[1]->pickedIndex, 0);
  EXPECT_EQ(items[2]->id, keptIDs[1]);
  EXPECT_TRUE(items[3]->shazamHint);
  EXPECT_TRUE(items[3]->albumArtistFixStaged) << "still misfiled, so flagged again";
  // The kept rows were identified under the refused key, but it is no longer
  // the key in use.
  const std::string done = controller().statusText();
  EXPECT_NE(done.find("Done. "), std::string::npos) << done;
  EXPECT_EQ(done.find(kRefusedSentence), std::string::npos) << done;

  // Saving a key with nothing left to hear rewrites the shown Done line for
  // the key now in use: the refused one again, then the right one.
  setKey("bad-key");
  EXPECT_EQ(controller().lookUpAgainWithHearing(), 0);
  EXPECT_EQ(count(controller().statusText(), kRefusedSentence), 1u) << controller().statusText();
  setKey("good-key");
  EXPECT_EQ(controller().lookUpAgainWithHearing(), 0);
  EXPECT_NE(controller().statusText().find("Done. "), std::string::npos);
  EXPECT_EQ(controller().statusText().find(kRefusedSentence), std::string::npos)
      << controller().statusText();
  EXPECT_EQ(acoustID_.requests(kLookup).size(), 4u) << "the refused key is not sent again";
}

TEST_F(HearingRoad, SavingAKeyLooksTheDeafRowsUpAgainAndLeavesPickedRowsAlone) {
  identify();
  EXPECT_TRUE(acoustID_.requests(kLookup).empty());
  EXPECT_EQ(hearings(), std::vector<Hearing>(5, Hearing::withoutKey));
  const auto& items = controller().items();
  ASSERT_EQ(items.size(), 5u);
  // The user picked a match on the second row, edited the third and applied
  // the fourth (as far as the list knows).
  ASSERT_FALSE(items[1]->options.empty());
  items[1]->pickedIndex = 0;
  items[2]->edits.emplace().title = "My Own Title";
  items[3]->status = Status::applied;
  const std::vector<int> keptIDs = {items[1]->id, items[2]->id, items[3]->id};

  setKey("good-key");
  EXPECT_EQ(controller().lookUpAgainWithHearing(), 2);
  EXPECT_EQ(controller().statusText(), "Looking 2 songs up again with your AcoustID key.");
  ASSERT_TRUE(settle());

  // Only the two rows nobody worked on were heard.
  std::set<std::string> asked;
  for (const auto& request : acoustID_.requests(kLookup)) {
    asked.insert(request.formItem("duration").value_or(""));
  }
  std::set<std::string> untouched;
  for (std::size_t i : {0, 4}) {
    ASSERT_TRUE(items[i]->durationSeconds);
    untouched.insert(std::to_string(std::llround(*items[i]->durationSeconds)));
  }
  EXPECT_EQ(asked, untouched);
  EXPECT_EQ(hearings(),
            (std::vector<Hearing>{Hearing::answered, Hearing::withoutKey, Hearing::withoutKey,
                                  Hearing::withoutKey, Hearing::answered}));
  EXPECT_EQ(items[1]->id, keptIDs[0]);
  EXPECT_EQ(items[1]->pickedIndex, 0);
  EXPECT_EQ(items[2]->id, keptIDs[1]);
  EXPECT_EQ(items[2]->edits->title, "My Own Title");
  EXPECT_EQ(items[3]->id, keptIDs[2]);
  EXPECT_EQ(items[3]->status, Status::applied);
  EXPECT_TRUE(items[0]->shazamHint);
  EXPECT_TRUE(items[4]->shazamHint);

  // With nothing left to hear, saving again looks nothing up.
  EXPECT_EQ(controller().lookUpAgainWithHearing(), 0);
}

TEST_F(HearingRoad, AnAcoustIDThatCannotBeReachedLeavesEverySongToItsTagsAndNameAndSaysSo) {
  settings_->setString(std::string(AcoustIDConfig::hostSetting),
                       "http://127.0.0.1:" + std::to_string(closedLoopbackPort()));
  setKey("good-key");
  identify();

  EXPECT_EQ(hearings(), std::vector<Hearing>(5, Hearing::unanswered));
  EXPECT_FALSE(controller().state().connectionWait);
  for (const auto& item : controller().items()) {
    EXPECT_EQ(item->status, Status::ready) << item->url;
    EXPECT_FALSE(item->shazamHint);
  }
  EXPECT_GE(controller().identifiedCount(), 4);  // found from their tags and names
  const std::string done = controller().statusText();
  EXPECT_TRUE(done.starts_with("Done. ")) << done;
  EXPECT_EQ(count(done, kUnavailableSentence), 1u) << done;
  for (const auto& line : log_.messages(Log::Level::Error)) {
    EXPECT_EQ(line.find("music database"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace orv::test
