#include "shell/single_instance.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include <QDataStream>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "adapters/qt_timers.h"
#include "shell/review_controller_link.h"
#include "shell/startup_notice.h"
#include "shell_fixture.h"
#include "tagging/file_tag_engine.h"
#include "testlib/tagged_mp3.h"
#include "testlib/temp_dir.h"
#include "undo/journal_location.h"
#include "undo/journal_lock.h"
#include "undo/undo_journal.h"

namespace orv {
namespace {

using namespace std::chrono_literals;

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
// argument, being text, cannot be), with its data folder in `folder` + "/data"
// (the first holds its undo history's lock) and `more` variables.
std::vector<std::string> laterStart(const QString& instance, const std::string& folder,
                                    const std::vector<std::string>& files,
                                    const std::vector<std::string>& more = {}) {
  std::vector<std::string> command{
      "timeout",
      "60",
      "env",
      "-C",
      folder,
      std::string(SingleInstance::serverNameVariable) + "=" + instance.toStdString(),
      "XDG_DATA_HOME=" + folder + "/data",
      "ASAN_OPTIONS=detect_leaks=0"};
  command.insert(command.end(), more.begin(), more.end());
  command.push_back(ORV_APP_BINARY);
  command.insert(command.end(), files.begin(), files.end());
  return command;
}

// The undo history that a later start in `folder` would open, held by this
// process as the running instance holds it.
void holdTheUndoHistoryOf(const std::string& folder) {
  ASSERT_EQ(JournalLock::acquire(JournalLocation::undoFolder(folder + "/data")),
            JournalLock::Hold::mine);
}

// Starts `command` and answers its exit status; the first instance answers on
// this thread's event loop meanwhile.
int runWhileAnswering(const std::vector<std::string>& command) {
  std::atomic<int> status = -1000;
  std::thread later([&] { status = test::runProgram(command); });
  (void)QTest::qWaitFor([&] { return status != -1000; }, 90000);
  later.join();
  return status;
}

int launchAgain(const QString& instance, const std::string& folder,
                const std::vector<std::string>& files) {
  return runWhileAnswering(laterStart(instance, folder, files));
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
  holdTheUndoHistoryOf(folder.path());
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
    // The list shows a row's look-up a moment after it ended.
    ASSERT_TRUE(QTest::qWaitFor([&] {
      const auto& shown = controller.model().displays();
      return shown.size() == files.size() && !controller.isProcessing() &&
             (shown.empty() || shown[0].title != "caf\xe9");
    }));
  }
  EXPECT_EQ(controller.items()[0]->url, latin1);
  EXPECT_EQ(controller.model().displays()[0].title, "Caf\u00E9 au lait");
}

// A later start while the first is in the middle of a write: the first's main
// loop is held from the moment its row is written (the song not yet replaced)
// until well after the later start reached its socket. The later start opens
// no window and leaves the undo history alone; its song arrives once the
// write has ended, and the write ends as it would have alone.
TEST_F(LaterLaunch, AStartDuringAWriteWaitsForItAndLeavesTheUndoHistoryAlone) {
  test::TempDir folder;
  ASSERT_TRUE(
      test::makeTaggedMp3s(folder.file("work"), {{folder.file("later.mp3"), {{"TIT2", "Later"}}}}))
      << "ffmpeg or python3-mutagen failed";
  const std::string song = folder.file("busy.mp3");
  test::writeFile(song, "the song as it was");
  UndoJournal journal(JournalLocation::undoFolder(folder.file("data")), 5'000'000'000);
  const QString name = QString::fromStdString(folder.file("instance"));
  SingleInstance first(name);
  ASSERT_TRUE(first.listen());
  QObject::connect(&first, &SingleInstance::launched, shell.get(), &AppShell::open);
  start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(shell->window()));
  // A later start that showed a window of its own would report here.
  QLocalServer automation;
  ASSERT_TRUE(automation.listen(QString::fromStdString(folder.file("automation"))));
  const auto* listening = first.findChild<QLocalServer*>();
  ASSERT_TRUE(listening);

  std::atomic<int> status = -1000;
  std::thread later;
  journal.setWriteStepObserver([&](UndoJournal::WriteStep step) {
    if (step != UndoJournal::WriteStep::markedWritten) return;
    later = std::thread([&] {
      status = test::runProgram(laterStart(name, folder.path(), {"later.mp3"},
                                           {"ORVELLION_AUTOMATION=" + folder.file("automation")}));
    });
    // Held until the later start waits at the socket, then beyond the five
    // seconds after which a later start once opened a window of its own.
    pollfd waiting{static_cast<int>(listening->socketDescriptor()), POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 60'000), 1) << "the later start never reached the socket";
    std::this_thread::sleep_for(7s);
    EXPECT_EQ(status, -1000) << "the later start ended while the first was busy";
  });
  std::optional<std::int64_t> id;
  try {
    id = journal.performWrite(
        song, UndoJournal::BackupPolicy::full, "batch-busy", std::chrono::system_clock::now(),
        [](const std::string& copy) { test::writeFile(copy, "the song as written"); });
  } catch (const std::exception& error) {
    ADD_FAILURE() << "the write failed: " << error.what();
  }
  const bool ended = QTest::qWaitFor([&] { return status != -1000; }, 90000);
  if (later.joinable()) later.join();
  ASSERT_TRUE(ended);
  EXPECT_EQ(status, 0);

  const std::vector<std::uint8_t> written = test::readFile(song);
  EXPECT_EQ(std::string(written.begin(), written.end()), "the song as written");
  ASSERT_TRUE(id);
  const auto row = journal.operation(*id);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->status, UndoJournal::OperationStatus::committed);
  ASSERT_TRUE(row->backupPath);
  EXPECT_TRUE(std::filesystem::exists(journal.backupsDir() + "/" + *row->backupPath));
  EXPECT_EQ(journal.undoSteps(), (std::vector<std::vector<std::int64_t>>{{*id}}));

  MatchReviewController& controller = link->controller();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return controller.model().displays().size() == 1 && !controller.isProcessing(); }));
  EXPECT_EQ(controller.items()[0]->url, folder.file("later.mp3"));
  EXPECT_FALSE(automation.hasPendingConnections() || automation.waitForNewConnection(0))
      << "the later start opened a window of its own";
}

TEST_F(ShellTest, ASecondLaunchHandsItsFilesToTheFirst) {
  start();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString name = folder.filePath("instance");
  SingleInstance first(name);
  ASSERT_TRUE(first.listen());
  QObject::connect(&first, &SingleInstance::launched, shell.get(), &AppShell::open);
  LaunchNotice handed;
  QObject::connect(&first, &SingleInstance::launched,
                   [&](const QByteArrayList&, const LaunchNotice& notice) { handed = notice; });

  holdTheUndoHistoryOf(folder.path().toStdString());
  QProcess second;
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(SingleInstance::serverNameVariable, name);
  environment.insert("XDG_DATA_HOME", folder.filePath("data"));
  // As a launcher starts it: the running window ends this start's notice.
  environment.insert(StartupNotice::startupIdVariable, "launcher-7_TIME4242");
  environment.insert(StartupNotice::activationTokenVariable, "token-7");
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
  EXPECT_EQ(handed, (LaunchNotice{"launcher-7_TIME4242", "token-7"}));
}

// The running one's data folder is renamed while it runs (or its disk is
// unmounted lazily): a later start finds the lock free at the old path, yet
// hands its song to the running window, which answers, and ends without a
// window or an undo history of its own.
TEST_F(ShellTest, ALaterStartHandsOverToTheRunningOneWhoseDataFolderMoved) {
  start();
  test::TempDir folder;
  const QString name = QString::fromStdString(folder.file("instance"));
  SingleInstance first(name);
  ASSERT_TRUE(first.listen());
  QObject::connect(&first, &SingleInstance::launched, shell.get(), &AppShell::open);
  holdTheUndoHistoryOf(folder.path());
  std::filesystem::rename(folder.file("data"), folder.file("moved"));
  // A later start that showed a window of its own would report here.
  QLocalServer automation;
  ASSERT_TRUE(automation.listen(QString::fromStdString(folder.file("automation"))));

  EXPECT_EQ(runWhileAnswering(laterStart(name, folder.path(), {"Nordlys.mp3"},
                                         {"QT_QPA_PLATFORM=offscreen",
                                          "ORVELLION_AUTOMATION=" + folder.file("automation")})),
            0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->enqueued.size() == 1; }));
  EXPECT_EQ(controller->enqueued[0], folder.file("Nordlys.mp3"));
  EXPECT_FALSE(automation.hasPendingConnections() || automation.waitForNewConnection(0))
      << "the later start opened a window of its own";
  EXPECT_FALSE(
      std::filesystem::exists(JournalLocation::undoFolder(folder.file("data")) + "/undo.sqlite3"))
      << "the later start opened an undo history of its own";
}

TEST(SingleInstance, NobodyListeningMeansNoHandOverAndALeftSocketIsReplaced) {
  QTemporaryDir folder;
  const QString name = folder.filePath("instance");
  SingleInstance later(name);
  EXPECT_EQ(later.handToRunning({{"/m/a.mp3"}, {}}, SingleInstance::Clock::now() + 1s),
            SingleInstance::HandOver::nobody);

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
  SingleInstance::HandOver handed = SingleInstance::HandOver::nobody;
  std::thread sender([&] {
    handed = SingleInstance(name).handToRunning({{"/m/a.mp3", "/m/b"}, {}},
                                                SingleInstance::Clock::now() + 10s);
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return !got.isEmpty(); }, 10000));
  sender.join();
  EXPECT_EQ(handed, SingleInstance::HandOver::taken);
  EXPECT_EQ(got, (QByteArrayList{"/m/a.mp3", "/m/b"}));
}

// A later start that gives up waiting tells its user that the files were not
// added: the running one, answering later, must not add them after all.
TEST(SingleInstance, ARequestNotAnsweredInTimeIsDroppedByTheRunningOne) {
  QTemporaryDir folder;
  const QString name = folder.filePath("instance");
  SingleInstance first(name);
  ASSERT_TRUE(first.listen());
  QByteArrayList got;
  QObject::connect(&first, &SingleInstance::launched, [&](const QByteArrayList& p) { got = p; });

  // This thread does not turn the first's main loop meanwhile.
  const auto outcome =
      SingleInstance(name).handToRunning({{"/m/late.mp3"}, {}}, SingleInstance::Clock::now() + 1s);
  EXPECT_EQ(outcome, SingleInstance::HandOver::unanswered);
  QTest::qWait(1000);
  EXPECT_TRUE(got.isEmpty()) << "the running one added the files of a start that gave up";
}

// Debian's "nobody".
constexpr uid_t kAnotherUser = 65534;

// Runs `body` as another user in a forked child, ended by an alarm should it
// hang; answers the child's process id. The child answers 77 when it cannot
// become that user.
pid_t asAnotherUser(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kAnotherUser) != 0 || ::setuid(kAnotherUser) != 0)
      ::_exit(77);
    ::alarm(30);
    ::_exit(body());
  }
  return pid;
}

sockaddr_un socketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), std::min(path.size(), sizeof(address.sun_path) - 1));
  return address;
}

// Without a private runtime folder the socket's place is known to every user
// of the machine. The paths of a later start's songs are handed to no process
// of another user, and a request from another user's process is not taken.
TEST(SingleInstance, ASocketOfAnotherUserIsNeitherSentToNorTaken) {
  if (::geteuid() != 0) GTEST_SKIP() << "running a process as another user needs root";
  test::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
  const std::string shared = dir.file("shared");
  std::filesystem::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);

  // Another user's listener: answers whether it was sent anything.
  const std::string theirs = shared + "/theirs";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t listener = asAnotherUser([&] {
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = socketAddress(theirs);
    if (::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(server, 1) != 0)
      return 3;
    (void)::write(ready[1], "r", 1);
    const int connection = ::accept(server, nullptr, nullptr);
    char bytes[4096];
    ssize_t total = 0, n = 0;
    while ((n = ::read(connection, bytes, sizeof(bytes))) > 0) total += n;
    return total > 0 ? 1 : 0;
  });
  ::close(ready[1]);
  pollfd listening{ready[0], POLLIN, 0};
  char byte = 0;
  const bool standing = ::poll(&listening, 1, 10'000) == 1 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  int status = 0;
  if (!standing) {
    ::waitpid(listener, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no other user here";
    FAIL() << "the other user's listener did not start";
  }
  EXPECT_EQ(
      SingleInstance(QString::fromStdString(theirs))
          .handToRunning({{"/home/me/Music/private.mp3"}, {}}, SingleInstance::Clock::now() + 3s),
      SingleInstance::HandOver::stranger);
  ASSERT_EQ(::waitpid(listener, &status, 0), listener);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "another user's process was sent the paths (status " << status << ")";

  // Our listener, its socket open to everyone as a shared folder could leave
  // it: another user's request is refused.
  const QString ours = QString::fromStdString(shared + "/ours");
  SingleInstance first(ours);
  ASSERT_TRUE(first.listen());
  ASSERT_EQ(::chmod((shared + "/ours").c_str(), 0777), 0);
  QByteArrayList got;
  QObject::connect(&first, &SingleInstance::launched, [&](const QByteArrayList& p) { got = p; });
  // A well-formed request: the marker, the paths, the startup id and token.
  QByteArray request;
  {
    QDataStream out(&request, QIODevice::WriteOnly);
    out << quint32(0x4f525642) << QByteArrayList{"/tmp/theirs.mp3"} << QByteArray() << QByteArray();
  }
  const pid_t sender = asAnotherUser([&] {
    const int connection = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = socketAddress(ours.toStdString());
    if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
      return 3;
    if (::write(connection, request.constData(), request.size()) != request.size()) return 4;
    char answer = 0;
    return ::read(connection, &answer, 1) == 1 && answer == '1' ? 1 : 0;
  });
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return ::waitpid(sender, &status, WNOHANG) == sender; }, 40000));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "another user's request was answered (status " << status << ")";
  QTest::qWait(200);
  EXPECT_TRUE(got.isEmpty()) << "another user's request was taken";
}

}  // namespace
}  // namespace orv
