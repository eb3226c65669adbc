// What the window costs while a run waits on the network: the program as a
// person starts it, on an X display of 1400 × 900 with Qt's default renderer
// (OpenGL through Mesa), given a folder of songs whose look-ups go to a slow
// loopback music database (each answer takes a second, on top of the client's
// own pace of one request a second), so that the run lasts many minutes. In
// the middle of the run the process's processor time (user and system, from
// /proc) is read over 25 seconds: `cores` is the share of one core the whole
// process used, `main_thread` that of its interface thread, `frames_per_s`
// how often the window was drawn (Qt's renderer log counts the frames) and
// `requests_per_s` how often the database was asked meanwhile. The share of
// every thread, by name, goes to the error output: Mesa's renderer draws on
// threads of its own ("llvmpipe").
//
// ORV_BENCH_APP names another build of the program to measure (to compare
// two builds); ORV_SHOTS_FOLDER, when set, receives pictures of the screen
// while the run waits: two a quarter of a second apart before the
// measurement (the note turns between them), one after it (more rows done).
#include <benchmark/benchmark.h>

#include <sys/types.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "acceptance/desktop_program.h"
#include "adapters/qt_settings_store.h"
#include "artwork/cover_requests.h"
#include "controller/match_review_controller.h"
#include "recognition/acoustid_config.h"
#include "testlib/http_test_server.h"
#include "testlib/temp_dir.h"
#include "testlib/x_display.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

constexpr int kSongs = 400;
constexpr double kAnswerSeconds = 1.0;
constexpr int kWarmUpMs = 8000;
constexpr int kMeasureMs = 25000;

// One untagged MP3 of 30 seconds (long enough to be looked up) copied
// `count` times: each copy is looked up by its own name.
std::string folderOfSongs(const std::string& root, int count) {
  const std::string song = root + "/tone.mp3";
  test::runProgram({"ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i", "sine=d=30", "-ac",
                    "1", "-ar", "22050", "-b:a", "8k", song});
  const std::string folder = root + "/Inbox";
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i)
    fs::copy_file(song, folder + "/Song " + std::to_string(i) + " - Artist " +
                            std::to_string(i % 37) + ".mp3");
  return folder;
}

// Processor time in clock ticks (user + system) from a /proc stat file.
long long ticksOf(const std::string& statPath) {
  std::ifstream file(statPath);
  std::string line;
  std::getline(file, line);
  // The command name may hold spaces: the fields follow its closing bracket.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  long long utime = 0;
  long long stime = 0;
  // Fields 3 … 15 of the file; utime and stime are fields 14 and 15.
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) utime = std::stoll(field);
    if (number == 15) stime = std::stoll(field);
  }
  return utime + stime;
}

// Processor time per thread name ("llvmpipe-3" counts as "llvmpipe"), of
// every thread of a process.
std::map<std::string, long long> ticksByThread(qint64 pid) {
  std::map<std::string, long long> out;
  std::error_code error;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    while (!name.empty() && (std::isdigit(static_cast<unsigned char>(name.back())) ||
                             name.back() == '-' || name.back() == ':'))
      name.pop_back();
    if (task.path().filename() == std::to_string(pid)) name = "main";
    const long long ticks = ticksOf(task.path() / "stat");
    if (ticks > 0) out[name] += ticks;
  }
  return out;
}

// The program with folders of its own, on the X display, talking to its
// automation socket.
class Program {
 public:
  Program(const test::XDisplay& display, const std::string& home) : home_(home) {
    socketPath_ = QString::fromStdString(test::makeDesktopFolders(home));
    QProcessEnvironment environment = test::desktopEnvironment(home, display, socketPath_);
    // One line per frame the window draws, in the program's error output.
    environment.insert("QT_LOGGING_RULES", "qt.scenegraph.time.renderer=true");
    process_.setProcessEnvironment(environment);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QString::fromStdString(logPath()));
  }

  ~Program() {
    if (process_.state() == QProcess::NotRunning) return;
    command("quit");
    if (!process_.waitForFinished(30000)) {
      process_.kill();
      process_.waitForFinished(10000);
    }
  }

  std::string settingsPath() const { return home_ + "/config/Orvellion/Orvellion.conf"; }
  std::string logPath() const { return home_ + "/errors.log"; }

  // The frames the window has drawn so far.
  long long frames() const {
    std::ifstream log(logPath());
    long long count = 0;
    for (std::string line; std::getline(log, line);)
      if (line.find("time in renderer") != std::string::npos) ++count;
    return count;
  }

  // Starts the program on `folder` and waits until its window is shown.
  bool start(const QString& binary, const std::string& folder) {
    QLocalServer::removeServer(socketPath_);
    if (!server_.listen(socketPath_)) return false;
    process_.start(binary, {QString::fromStdString(folder)});
    if (!process_.waitForStarted(30000) || !server_.waitForNewConnection(120000)) return false;
    socket_ = server_.nextPendingConnection();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
      const auto place = QJsonDocument::fromJson(command("window").toUtf8()).object();
      if (place.value("visible").toBool()) return true;
      QThread::msleep(250);
    }
    return false;
  }

  QString command(const QString& line) {
    return socket_ ? test::automationCommand(*socket_, line, 20000) : QString();
  }

  // The status line of the window.
  QString status() {
    const auto found = QJsonDocument::fromJson(command("items").toUtf8()).array();
    for (const auto& item : found) {
      const auto o = item.toObject();
      if (o.value("name").toString() == "statusText") return o.value("text").toString();
    }
    return {};
  }

  qint64 pid() const { return process_.processId(); }

 private:
  std::string home_;
  QString socketPath_;
  QLocalServer server_;
  QLocalSocket* socket_ = nullptr;
  QProcess process_;
};

void WindowWhileARunWaits(benchmark::State& state) {
  test::TempDir root;
  const std::string folder = folderOfSongs(root.path(), kSongs);
  test::HttpTestServer database;
  database.answer("/", [](const test::HttpTestServer::Request&) {
    return test::HttpTestServer::Reply::ok(R"({"created":"2024-01-01T00:00:00Z","count":0,)"
                                           R"("offset":0,"recordings":[]})")
        .after(kAnswerSeconds);
  });
  test::HttpTestServer elsewhere;  // the cover, store and fingerprint services know nothing
  const char* chosenBinary = std::getenv("ORV_BENCH_APP");
  const QString binary = chosenBinary && *chosenBinary ? chosenBinary : ORV_APP_BINARY;
  const char* shots = std::getenv("ORV_SHOTS_FOLDER");

  for (auto _ : state) {
    test::XDisplay display(1400, 900);
    if (!display.running()) {
      state.SkipWithError(display.problem().c_str());
      break;
    }
    Program program(display, root.file("user"));
    {
      QtSettingsStore settings(program.settingsPath());
      settings.setString(MatchReviewController::musicBrainzHostSetting, database.url(""));
      settings.setString(CoverServices::fanartSetting, elsewhere.url(""));
      settings.setString(CoverServices::coverArtArchiveSetting, elsewhere.url(""));
      settings.setString(CoverServices::storeSetting, elsewhere.url(""));
      settings.setString(std::string(AcoustIDConfig::hostSetting), elsewhere.url(""));
    }
    if (!program.start(binary, folder)) {
      state.SkipWithError("the program's window did not come up");
      break;
    }
    // The run is under way and its first rows are listed.
    if (!database.waitForRequests("/ws/2/recording", 2, 60)) {
      state.SkipWithError("the run never asked the music database");
      break;
    }
    QThread::msleep(kWarmUpMs);
    const std::string before = program.status().toStdString();
    if (shots) {
      fs::create_directories(shots);
      display.grab(std::string(shots) + "/waiting-1.png");
      QThread::msleep(250);
      display.grab(std::string(shots) + "/waiting-2.png");
    }

    const std::string stat = "/proc/" + std::to_string(program.pid()) + "/stat";
    const std::size_t asked = database.requests().size();
    const long long ticks = ticksOf(stat);
    const auto threads = ticksByThread(program.pid());
    const long long frames = program.frames();
    const auto start = std::chrono::steady_clock::now();
    QThread::msleep(kMeasureMs);
    const long long spent = ticksOf(stat) - ticks;
    auto threadsSpent = ticksByThread(program.pid());
    const long long framesDrawn = program.frames() - frames;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::size_t askedAfter = database.requests().size();

    const std::string after = program.status().toStdString();
    if (shots) display.grab(std::string(shots) + "/waiting-3.png");
    if (after.rfind("Done", 0) == 0) {
      state.SkipWithError("the run ended before the measurement did");
      break;
    }
    state.SetIterationTime(seconds);
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    auto share = [&](long long ticks) { return static_cast<double>(ticks) / tick / seconds; };
    state.counters["cores"] = share(spent);
    state.counters["frames_per_s"] = static_cast<double>(framesDrawn) / seconds;
    state.counters["requests_per_s"] = static_cast<double>(askedAfter - asked) / seconds;
    // The threads by name (Mesa's renderer draws on threads of its own),
    // those that ran all through the measurement.
    for (auto& [name, ticksAfter] : threadsSpent) {
      const auto found = threads.find(name);
      ticksAfter -= found == threads.end() ? 0 : found->second;
      if (ticksAfter > 0)
        std::fprintf(stderr, "  thread %-18s %.3f cores\n", name.c_str(), share(ticksAfter));
    }
    state.counters["main_thread"] = share(threadsSpent["main"]);
    state.SetLabel("status: " + before + " → " + after);
  }
}
BENCHMARK(WindowWhileARunWaits)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace
}  // namespace orv

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
