// The application's road end to end: a main window with the review list and
// the controller, the look-up stack composed from the user's settings and
// pointed at a loopback music database, and a folder of messy songs made
// for the test. The rows appear grouped by album with the Done line, and the
// window is saved as a picture for a person to look at.

#include <gtest/gtest.h>

#include <QMainWindow>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "adapters/qt_timers.h"
#include "artwork/cover_requests.h"
#include "controller/match_review_controller.h"
#include "fake_ports.h"
#include "tagging/artwork_spill.h"
#include "testlib/http_test_server.h"
#include "testlib/log_capture.h"
#include "testlib/messy_library.h"
#include "testlib/scripted_recognizer.h"
#include "testlib/temp_dir.h"
#include "views/review_actions.h"
#include "views/review_host.h"

namespace orv::test {
namespace {

TEST(ReviewWindowRoad, AFolderOfMessySongsBecomesRowsGroupedByAlbumWithTheDoneLine) {
  LogCapture log;
  TempDir caches;
  TempDir folder;
  ::unsetenv("FANART_API_KEY");
  ArtworkSpill::setCacheFolder(caches.path());
  HttpTestServer musicDatabase;
  HttpTestServer covers;  // the cover and store services know nothing
  messyCatalogue().serve(musicDatabase);
  auto paths = writeMessySongs(folder.path());
  ASSERT_GE(paths.size(), 12u);
  // Twelve of them in a folder of their own.
  const std::string twelve = folder.file("twelve");
  std::filesystem::create_directory(twelve);
  for (std::size_t i = 0; i < 12; ++i) {
    std::filesystem::rename(paths[i], twelve + "/" + std::to_string(10 + i) + " " +
                                          std::filesystem::path(paths[i]).filename().string());
  }

  auto settings = std::make_shared<InMemorySettingsStore>();
  settings->setString(MatchReviewController::musicBrainzHostSetting, musicDatabase.url(""));
  settings->setString(CoverServices::fanartSetting, covers.url(""));
  settings->setString(CoverServices::coverArtArchiveSetting, covers.url(""));
  settings->setString(CoverServices::storeSetting, covers.url(""));
  FakeClock clock;  // pacing and back-off without waiting

  QMainWindow window;
  window.setWindowTitle("Orvellion");
  QtTimers timers;
  RecordingAnnouncer announcer;
  CountingKeepAwake keepAwake;
  MatchReviewController::Dependencies dependencies;
  dependencies.settings = settings;
  dependencies.makePipeline = [&clock](const std::shared_ptr<SettingsStore>& store) {
    auto composed = MatchReviewController::pipelineSettings(store);
    composed.allowLoopbackHttp = true;
    composed.clock = &clock;
    composed.recognizer = std::make_shared<ScriptedRecognizer>();
    return MatchPipeline::make(composed);
  };
  MatchReviewController::Ports ports;
  ports.timers = &timers;
  ports.announcer = &announcer;
  ports.keepAwake = &keepAwake;
  {
    MatchReviewController controller(std::move(dependencies), ports);
    auto* host = new ReviewHost(controller.model());
    controller.wire(host->actions());
    window.setCentralWidget(host);
    window.resize(1100, 660);
    window.show();

    host->actions().dropFiles({twelve});
    ASSERT_EQ(controller.items().size(), 12u);
    ASSERT_TRUE(waitUntil(
        [&] {
          return !controller.isProcessing() &&
                 controller.model().scanStatus().value_or("").starts_with("Done. ");
        },
        120000))
        << controller.statusText();
    // The rows as the run left them reach the model with the next push.
    ASSERT_TRUE(waitUntil([&] {
      const auto& rows = controller.model().displays();
      return rows.size() == 12 && std::none_of(rows.begin(), rows.end(), [](const auto& row) {
               return row.state == ReviewMatchState::neutral;
             });
    }));

    std::set<std::string> groups;
    std::size_t grouped = 0;
    for (const auto& row : controller.model().displays()) {
      if (!row.groupKey) continue;
      ++grouped;
      groups.insert(*row.groupKey);
    }
    EXPECT_GT(grouped, groups.size()) << "some album holds two songs or more";
    // Most songs are found from their messy tags alone (no recognition here).
    EXPECT_GE(controller.identifiedCount(), 10);
    EXPECT_EQ(controller.statusText().find("Done. " + std::to_string(controller.identifiedCount()) +
                                           " identified"),
              0u)
        << controller.statusText();
    EXPECT_EQ(announcer.spoken.back(), controller.statusText());
    EXPECT_FALSE(keepAwake.held);

    waitUntil([] { return false; }, 500);  // let the list lay out
    const char* shots = std::getenv("ORV_SHOTS_FOLDER");
    const QString shot = QString::fromStdString((shots ? std::string(shots) : folder.path()) +
                                                "/review-window-road.png");
    EXPECT_TRUE(window.grab().save(shot));
    controller.close();
    delete window.takeCentralWidget();  // the host reads the controller's model
  }
  ArtworkSpill::setCacheFolder(std::nullopt);
}

}  // namespace
}  // namespace orv::test
