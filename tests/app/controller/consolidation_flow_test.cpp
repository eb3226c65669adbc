// Consolidating an album group whose rows were identified for real: songs
// made at test time, heard by a scripted recogniser, looked up by the real
// pipeline against a loopback music database with a catalogue of its own.

#include <gtest/gtest.h>

#include <map>

#include "controller/album_commands.h"
#include "controller/match_review_controller.h"
#include "controller/pick_commands.h"
#include "fake_ports.h"
#include "loopback_pipeline.h"
#include "pipeline/network_path.h"
#include "support/clock.h"
#include "tagging/artwork_spill.h"
#include "testlib/audio_tools.h"
#include "testlib/candidate_records.h"
#include "testlib/http_test_server.h"
#include "testlib/log_capture.h"
#include "testlib/musicbrainz_catalogue.h"
#include "testlib/scripted_recognizer.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

const test::CatalogueArtist kMarlow{"a0000000-0000-4000-8000-000000000001", "Marlow", {}};

test::CatalogueGroup flowGroup(int n, std::string title, std::vector<std::string> secondary,
                               std::string date) {
  return {"b0000000-0000-4000-8000-00000000000" + std::to_string(n), std::move(title), "Album",
          std::move(secondary), std::move(date)};
}

test::CatalogueRelease on(const test::CatalogueGroup& g, int n, std::string date, int track) {
  test::CatalogueRelease r;
  r.id = "e0000000-0000-4000-8000-00000000000" + std::to_string(n);
  r.date = std::move(date);
  r.group = g;
  r.track = track;
  r.trackCount = 12;
  return r;
}

std::vector<test::CatalogueRecording> flowRecordings() {
  const auto studio = flowGroup(1, "Harbour Lights", {}, "2004-03-01");
  const auto live = flowGroup(2, "Live at the Pier", {"Live"}, "2008-06-01");
  const std::vector<test::CatalogueCredit> marlow = {{kMarlow, {}, {}}};
  return {
      {"c0000000-0000-4000-8000-000000000001",
       "Night Ferry",
       200000,
       marlow,
       {on(studio, 1, "2004-03-01", 1)},
       {}},
      {"c0000000-0000-4000-8000-000000000002",
       "Night Ferry",
       240000,
       marlow,
       {on(live, 2, "2008-06-01", 3)},
       "live, 2008"},
      {"c0000000-0000-4000-8000-000000000003",
       "Quay",
       180000,
       marlow,
       {on(studio, 1, "2004-03-01", 2)},
       {}},
      {"c0000000-0000-4000-8000-000000000004",
       "Quay",
       260000,
       marlow,
       {on(live, 2, "2008-06-01", 5)},
       "live, 2008"},
  };
}

class ConsolidationFlowTest : public ::testing::Test {
 protected:
  ConsolidationFlowTest() {
    ::unsetenv("FANART_API_KEY");
    ArtworkSpill::setCacheFolder(caches.path());
    catalogue.serve(musicDatabase);
    MatchReviewController::Dependencies deps;
    deps.makePipeline = [this](const std::shared_ptr<SettingsStore>& settings) {
      MatchPipeline::Settings s =
          test::loopbackPipelineSettings(settings, musicDatabase, covers, clock, path);
      s.recognizer = recognizer;
      return MatchPipeline::make(s);
    };
    MatchReviewController::Ports ports;
    ports.timers = &timers;
    ports.alerts = &alerts;
    controller = std::make_unique<MatchReviewController>(std::move(deps), ports);
    picks = std::make_unique<PickCommands>(*controller);
    albums = std::make_unique<AlbumCommands>(*controller);
    albums->settleProposal = &PickCommands::settleProposal;
  }
  ~ConsolidationFlowTest() override {
    albums.reset();
    picks.reset();
    controller.reset();
    ArtworkSpill::setCacheFolder(std::nullopt);
  }

  test::LogCapture log;
  test::TempDir caches;
  test::TempDir folder;
  test::HttpTestServer musicDatabase;
  test::HttpTestServer covers;
  test::MusicBrainzCatalogue catalogue{flowRecordings()};
  std::shared_ptr<test::ScriptedRecognizer> recognizer =
      std::make_shared<test::ScriptedRecognizer>();
  FakeClock clock;
  test::FakeTimers timers;
  test::FakeAlerts alerts;
  std::shared_ptr<SettableNetworkPath> path = std::make_shared<SettableNetworkPath>();
  std::unique_ptr<MatchReviewController> controller;
  std::unique_ptr<PickCommands> picks;
  std::unique_ptr<AlbumCommands> albums;
};

// Two live takes whose files name the studio album: each row's first match
// is plainly its song, so the run picks it, and the row joins the live album
// it now proposes. Consolidating that album keeps what the picks proposed.
TEST_F(ConsolidationFlowTest, PickedLiveTakesFormTheirAlbumAndConsolidatingKeepsTheirProposals) {
  struct Song {
    std::string file;
    double seconds;
    std::string title;
    int track;  // on the live album
  };
  const Song songs[] = {{"Night Ferry.mp3", 240, "Night Ferry", 3}, {"Quay.mp3", 260, "Quay", 5}};
  std::vector<std::string> paths;
  for (const Song& song : songs) {
    const std::string p = folder.file(song.file);
    ASSERT_TRUE(test::makeLongTone(p, song.seconds, folder.file("segment.mp3")));
    ASSERT_TRUE(test::setID3Frames(
        p, {{"TIT2", song.title}, {"TPE1", "Marlow"}, {"TALB", "Harbour Lights"}, {"TRCK", "1"}}));
    recognizer->heardIn[p] = {test::hint(song.title, "Marlow"), test::hint(song.title, "Marlow")};
    paths.push_back(p);
  }
  controller->enqueue(paths);
  ASSERT_TRUE(test::waitUntil([&] {
    if (controller->isProcessing() || controller->countItems(ReviewItem::Status::ready) != 2) {
      return false;
    }
    for (const auto& item : controller->items()) {
      if (item->artworkFetchInFlight) return false;
    }
    return true;
  }));

  const auto& items = controller->items();
  ASSERT_TRUE(items[0]->groupKey);
  for (const auto& item : items) {
    SCOPED_TRACE(item->url);
    EXPECT_TRUE(item->pickIsPreselected);
    EXPECT_EQ(item->proposed.album, "Live at the Pier");
    EXPECT_EQ(item->groupTitle, "Live at the Pier");
    EXPECT_EQ(item->groupKey, items[0]->groupKey);
  }
  std::map<int, TagSet> picked;
  for (const auto& item : items) picked[item->id] = item->proposed;

  controller->commands().consolidate(*items[0]->groupKey);
  ASSERT_EQ(alerts.answers.size(), 1u);
  EXPECT_EQ(alerts.shown[0].title, "Consolidate 2 files into \u201CLive at the Pier\u201D?");
  alerts.answers[0](0);

  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i]->url);
    const ReviewItem& item = *items[i];
    const TagSet& before = picked[item.id];
    EXPECT_TRUE(item.consolidated);
    EXPECT_EQ(item.proposed.album, "Live at the Pier");
    EXPECT_EQ(item.proposed.title, before.title);
    EXPECT_EQ(item.proposed.year, before.year);
    EXPECT_EQ(item.proposed.releaseDate, before.releaseDate);
    EXPECT_EQ(item.proposed.trackNumber, songs[i].track);
    EXPECT_EQ(item.proposed.trackTotal, 12);
    EXPECT_TRUE(item.diff.contains(TagDiff::Field::album));
    EXPECT_TRUE(item.diff.contains(TagDiff::Field::trackNumber));
    EXPECT_TRUE(item.canApplySingle());
    EXPECT_FALSE(item.artworkFetchInFlight);
  }
  EXPECT_EQ(controller->statusText(),
            "Consolidated 2 files into \u201CLive at the Pier\u201D - review, then Apply.");
}

}  // namespace
}  // namespace orv
