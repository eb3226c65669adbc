#include "shell/single_instance.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "adapters/qt_timers.h"
#include "shell/review_controller_link.h"
#include "shell_fixture.h"
#include "tagging/file_tag_engine.h"
#include "testlib/tagged_mp3.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

// Names are the bytes the program got: "caf\xe9" is "café" written in Latin-1.
TEST(OpenedPaths, FileArgumentsBecomeAbsolutePathsAndOptionsAreSkipped) {
  const QByteArrayList arguments{"orvellion",   "--autostart",
                                 "a.mp3",       "../b/c.flac",
                                 "/m/d.m4a",    "file:///m/e%20f.wav",
                                 "caf\xe9.mp3", "file:///m/%E9t%E9.flac",
                                 "--",          "-odd.aiff"};
  EXPECT_EQ(openedPaths(arguments, "/home/u/Music"),
            (QByteArrayList{"/home/u/Music/a.mp3", "/home/u/b/c.flac", "/m/d.m4a", "/m/e f.wav",
                            "/home/u/Music/caf\xe9.mp3", "/m/\xe9t\xe9.flac",
                            "/home/u/Music/-odd.aiff"}));
  EXPECT_TRUE(hasAutostartFlag(arguments));
  EXPECT_FALSE(hasAutostartFlag({"orvellion", "--", "--autostart"}));
}

// A link of this computer ("localhost" or its own name, in any case) names
// its path; a link to another computer's file or whose path holds a NUL byte
// stays a link, as its text, for the window to tell that it was not added.
TEST(OpenedPaths, LinksOfThisComputerArePathsAndOtherFileLinksStayLinks) {
  char name[HOST_NAME_MAX + 1] = {};
  ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
  const QByteArray host(name);
  struct Case {
    QByteArray argument;
    QByteArrayList opened;
  };
  const Case cases[] = {
      {"file://localhost/m/a%20b.mp3", {"/m/a b.mp3"}},
      {"file://LOCALHOST/m/caf%E9.mp3", {"/m/caf\xe9.mp3"}},
      {"file://" + host + "/m/./c.flac", {"/m/c.flac"}},
      {"file://" + host.toUpper() + "/m/c.flac", {"/m/c.flac"}},
      {"file://server/share/song.mp3", {"file://server/share/song.mp3"}},
      {"file:///m/Nordlys.mp3%00/Tidal.flac", {"file:///m/Nordlys.mp3%00/Tidal.flac"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.argument.toStdString());
    EXPECT_EQ(openedPaths({"orvellion", k.argument}, "/home/u"), k.opened);
  }
}

// The application started again while the first runs, as the desktop starts
// it: in `folder`, given the names of `files` as bytes (which a QProcess
// argument, being text, cannot be). Answers its exit status.
int launchAgain(const QString& instance, const std::string& folder,
                const std::vector<std::string>& files) {
  std::vector<std::string> command{
      "timeout",
      "60",
      "env",
      "-C",
      folder,
      std::string(SingleInstance::serverNameVariable) + "=" + instance.toStdString(),
      "ASAN_OPTIONS=detect_leaks=0",
      ORV_APP_BINARY};
  command.insert(command.end(), files.begin(), files.end());
  // The first instance answers on this thread's event loop.
  std::atomic<int> status = -1000;
  std::thread later([&] { status = test::runProgram(command); });
  (void)QTest::qWaitFor([&] { return status != -1000; }, 90000);
  later.join();
  return status;
}

struct StillAwake final : KeepAwake {
  void begin(const std::string&) override {}
  void end() override {}
};

// The first instance as the application makes it: the shell with the review
// controller in its window, reading songs from disk; the look-up finds
// nothing, without asking anyone.
class LaterLaunch : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    shell = std::make_unique<AppShell>(settings, [this](MainWindow& window) {
      MatchReviewController::Dependencies dependencies;
      dependencies.settings = std::make_shared<InMemorySettingsStore>();
      dependencies.makePipeline = [](const std::shared_ptr<SettingsStore>&) {
        MatchPipeline::Parts parts;
        parts.tagEngine = std::make_shared<FileTagEngine>();
        parts.identify = [](const std::string& url, const TagSet& current) {
          return IdentificationService::ReviewRow::proposingNothing(url, current, {}, {}, {});
        };
        return MatchPipeline(std::move(parts));
      };
      MatchReviewController::Ports ports;
      ports.timers = &timers;
      ports.keepAwake = &awake;
      auto made = std::make_unique<ReviewControllerLink>(window, std::move(dependencies), ports);
      link = made.get();
      return made;
    });
  }

  QtTimers timers;
  StillAwake awake;
  ReviewControllerLink* link = nullptr;
};

// Started again from the launcher with no files, the application brings its
// window forward just as with files; a song whose name is not UTF-8 is found
// and listed with what its tags say.
TEST_F(LaterLaunch, BringsTheWindowForwardWithOrWithoutSongsAndListsThemByTheirNames) {
  test::TempDir folder;
  ASSERT_TRUE(test::makeTaggedMp3s(folder.file("work"),
                                   {{folder.file("cafe.mp3"), {{"TIT2", "Caf\u00E9 au lait"}}}}))
      << "ffmpeg or python3-mutagen failed";
  const std::string latin1 = folder.file("caf\xe9.mp3");
  std::filesystem::rename(folder.file("cafe.mp3"), latin1);
  const QString name = QString::fromStdString(folder.file("instance"));
  SingleInstance first(name);
  ASSERT_TRUE(first.listen());
  QObject::connect(&first, &SingleInstance::launched, shell.get(), &AppShell::open);
  start();
  MainWindow* window = shell->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  MatchReviewController& controller = link->controller();

  QWidget other;
  for (const std::vector<std::string>& files :
       {std::vector<std::string>{}, std::vector<std::string>{"caf\xe9.mp3"}}) {
    SCOPED_TRACE(files.size());
    window->showMinimized();
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(launchAgain(name, folder.path(), files), 0);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !window->isMinimized() && window->isActiveWindow(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return controller.model().displays().size() == files.size() && !controller.isProcessing();
    }));
  }
  EXPECT_EQ(controller.items()[0]->url, latin1);
  EXPECT_EQ(controller.model().displays()[0].title, "Caf\u00E9 au lait");
}

TEST_F(ShellTest, ASecondLaunchHandsItsFilesToTheFirst) {
  start();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString name = folder.filePath("instance");
  SingleInstance first(name);
  ASSERT_TRUE(first.listen());
  QObject::connect(&first, &SingleInstance::launched, shell.get(), &AppShell::open);

  QProcess second;
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(SingleInstance::serverNameVariable, name);
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("ASAN_OPTIONS", "detect_leaks=0");
  second.setProcessEnvironment(environment);
  second.setWorkingDirectory(folder.path());
  // With links of this computer and of another, and one holding a NUL byte.
  second.start(ORV_APP_BINARY, {"one.mp3", "/music/two.flac", "file://localhost/music/3.mp3",
                                "file://server/share/4.mp3", "file:///music/5.mp3%00/6.flac"});
  ASSERT_TRUE(second.waitForStarted());
  const bool ended = QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000);
  if (!ended) second.kill(), second.waitForFinished();
  ASSERT_TRUE(ended) << "the second launch did not hand over and end";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->enqueued.size() == 5; }));
  EXPECT_EQ(controller->enqueued,
            (std::vector<std::string>{folder.filePath("one.mp3").toStdString(), "/music/two.flac",
                                      "/music/3.mp3", "file://server/share/4.mp3",
                                      "file:///music/5.mp3%00/6.flac"}));
}

TEST(SingleInstance, NobodyListeningMeansNoHandOverAndALeftSocketIsReplaced) {
  QTemporaryDir folder;
  const QString name = folder.filePath("instance");
  SingleInstance later(name);
  EXPECT_FALSE(later.handToRunning({"/m/a.mp3"}, 1000));

  // A socket file that an ended instance left behind.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = name.toLocal8Bit();
  ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof(address.sun_path));
  std::memcpy(address.sun_path, path.constData(), path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);

  SingleInstance first(name);
  ASSERT_TRUE(first.listen());
  QByteArrayList got;
  QObject::connect(&first, &SingleInstance::launched, [&](const QByteArrayList& p) { got = p; });
  // A second listener on the same name must not take over.
  SingleInstance rival(name);
  EXPECT_FALSE(rival.listen());
  // Answering happens on the first's event loop: hand over from a thread.
  bool handed = false;
  std::thread sender([&] { handed = SingleInstance(name).handToRunning({"/m/a.mp3", "/m/b"}); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return !got.isEmpty(); }, 10000));
  sender.join();
  EXPECT_TRUE(handed);
  EXPECT_EQ(got, (QByteArrayList{"/m/a.mp3", "/m/b"}));
}

}  // namespace
}  // namespace orv
