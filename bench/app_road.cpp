// The application as a person meets it: the time from starting the program
// to the first frame of its window; adding a folder of 2,000 songs until every
// row is listed, with the longest time the interface thread went without
// turning its event loop; and the memory of the process with 10,000 rows
// listed. The look-ups go to a closed loopback port, so they fail at once and
// never reach the internet.
#include <benchmark/benchmark.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "adapters/qt_timers.h"
#include "bench_support.h"
#include "controller/match_review_controller.h"
#include "testlib/temp_dir.h"
#include "views/announcer.h"
#include "views/review_actions.h"
#include "views/review_host.h"

Q_IMPORT_QML_PLUGIN(ReviewPlugin)

namespace orv {
namespace {

namespace fs = std::filesystem;

struct Silent : Announcer {
  void announce(const std::string&) override {}
};

// One short MP3 made once, copied `count` times into a new folder.
std::string folderOfSongs(const std::string& root, int count) {
  const std::string song = root + "/tone.mp3";
  if (!fs::exists(song)) {
    test::runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=d=2", "-ac", "1", "-ar",
                      "22050", "-b:a", "32k", song});
  }
  const std::string folder = root + "/songs-" + std::to_string(count);
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    const std::string path = folder + "/song " + std::to_string(i) + ".mp3";
    if (!fs::exists(path)) fs::copy_file(song, path);
  }
  return folder;
}

long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// The review window with its controller, as the shell makes them.
struct Window {
  Window() {
    auto settings = std::make_shared<InMemorySettingsStore>();
    settings->setString(MatchReviewController::musicBrainzHostSetting, "http://127.0.0.1:9/");
    MatchReviewController::Dependencies dependencies;
    dependencies.settings = settings;
    dependencies.makePipeline = [](const std::shared_ptr<SettingsStore>& store) {
      auto composed = MatchReviewController::pipelineSettings(store);
      composed.allowLoopbackHttp = true;
      return MatchPipeline::make(composed);
    };
    MatchReviewController::Ports ports;
    ports.timers = &timers;
    ports.announcer = &silent;
    controller = std::make_unique<MatchReviewController>(std::move(dependencies), ports);
    host = new ReviewHost(controller->model(), ReviewHostPorts{&silent, nullptr});
    controller->wire(host->actions());
    window.setCentralWidget(host);
    window.resize(1100, 660);
    window.show();
    QCoreApplication::processEvents();
  }
  ~Window() {
    controller->close();
    delete window.takeCentralWidget();
  }

  // Adds the folder and turns the event loop until every song is a row of
  // the list; answers the longest gap between two turns in milliseconds.
  double addUntilListed(const std::string& folder, std::size_t songs) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      longest = std::max(longest, now - last);
      last = now;
    });
    probe.start();
    // The folder arrives as a drop does, from the event loop.
    QTimer::singleShot(0, [&] {
      const qint64 start = clock.elapsed();
      host->actions().dropFiles({folder});
      dropMs = static_cast<double>(clock.elapsed() - start);
    });
    while (controller->model().displays().size() < songs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // The window draws the new rows on its own, in later turns of the loop:
    // those turns count too.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 now = clock.elapsed();
    return static_cast<double>(std::max(longest, now - last));
  }

  // How long the drop itself held the interface thread.
  double dropMs = 0;
  Silent silent;
  QtTimers timers;
  QMainWindow window;
  std::unique_ptr<MatchReviewController> controller;
  ReviewHost* host = nullptr;
};

void AddAFolderOf2000SongsUntilListed(benchmark::State& state) {
  test::TempDir root;
  const std::string folder = folderOfSongs(root.path(), 2000);
  double longest = 0;
  double drop = 0;
  for (auto _ : state) {
    Window window;
    longest = std::max(longest, window.addUntilListed(folder, 2000));
    drop = std::max(drop, window.dropMs);
  }
  state.counters["longest_gap_ms"] = longest;
  state.counters["drop_ms"] = drop;
}
BENCHMARK(AddAFolderOf2000SongsUntilListed)->Unit(benchmark::kMillisecond)->Iterations(2);

void MemoryWith10000RowsListed(benchmark::State& state) {
  test::TempDir root;
  const std::string folder = folderOfSongs(root.path(), 10000);
  const long before = residentKilobytes();
  long listed = 0;
  for (auto _ : state) {
    Window window;
    window.addUntilListed(folder, 10000);
    listed = residentKilobytes();
  }
  state.counters["process_MB"] = static_cast<double>(listed) / 1024.0;
  state.counters["growth_MB"] = static_cast<double>(listed - before) / 1024.0;
}
BENCHMARK(MemoryWith10000RowsListed)->Unit(benchmark::kMillisecond)->Iterations(1);

// The program started as a person starts it, with an empty list, until its
// window has been drawn once (the automation hook answers a picture of it).
void StartToFirstFrame(benchmark::State& state) {
  test::TempDir home;
  for (const char* folder : {"config", "data", "cache", "runtime"})
    fs::create_directories(home.file(folder));
  fs::permissions(home.file("runtime"), fs::perms::owner_all, fs::perm_options::replace);
  const QString socketPath = QString::fromStdString(home.file("runtime/automation"));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HOME", QString::fromStdString(home.path()));
  environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home.file("config")));
  environment.insert("XDG_DATA_HOME", QString::fromStdString(home.file("data")));
  environment.insert("XDG_CACHE_HOME", QString::fromStdString(home.file("cache")));
  environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.file("runtime")));
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("QT_QUICK_BACKEND", "software");
  environment.insert("ORVELLION_AUTOMATION", socketPath);
  const std::string shot = home.file("frame.png");
  for (auto _ : state) {
    QLocalServer server;
    QLocalServer::removeServer(socketPath);
    server.listen(socketPath);
    QProcess program;
    program.setProcessEnvironment(environment);
    const auto start = std::chrono::steady_clock::now();
    program.start(ORV_APP_BINARY, {});
    if (!server.waitForNewConnection(60000)) {
      state.SkipWithError("the program did not start");
      break;
    }
    QLocalSocket* socket = server.nextPendingConnection();
    socket->write(("shot " + shot + "\n").c_str());
    socket->flush();
    while (!socket->canReadLine()) socket->waitForReadyRead(1000);
    const auto drawn = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
    socket->write("quit\n");
    socket->flush();
    program.waitForFinished(30000);
  }
}
BENCHMARK(StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
}  // namespace orv

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_QUICK_BACKEND", "software", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
