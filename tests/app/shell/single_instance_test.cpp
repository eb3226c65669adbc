#include "shell/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "shell_fixture.h"

namespace orv {
namespace {

TEST(OpenedPaths, FileArgumentsBecomeAbsolutePathsAndOptionsAreSkipped) {
  const QStringList arguments{"orvellion", "--autostart",         "a.mp3", "../b/c.flac",
                              "/m/d.m4a",  "file:///m/e%20f.wav", "--",    "-odd.aiff"};
  EXPECT_EQ(openedPaths(arguments, "/home/u/Music"),
            (QStringList{"/home/u/Music/a.mp3", "/home/u/b/c.flac", "/m/d.m4a", "/m/e f.wav",
                         "/home/u/Music/-odd.aiff"}));
  EXPECT_TRUE(hasAutostartFlag(arguments));
  EXPECT_FALSE(hasAutostartFlag({"orvellion", "--", "--autostart"}));
}

TEST_F(ShellTest, ASecondLaunchHandsItsFilesToTheFirst) {
  start();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString name = folder.filePath("instance");
  SingleInstance first(name);
  ASSERT_TRUE(first.listen());
  QObject::connect(&first, &SingleInstance::filesOpened, shell.get(), &AppShell::open);

  QProcess second;
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(SingleInstance::serverNameVariable, name);
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("ASAN_OPTIONS", "detect_leaks=0");
  second.setProcessEnvironment(environment);
  second.setWorkingDirectory(folder.path());
  second.start(ORV_APP_BINARY, {"one.mp3", "/music/two.flac"});
  ASSERT_TRUE(second.waitForStarted());
  const bool ended = QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000);
  if (!ended) second.kill(), second.waitForFinished();
  ASSERT_TRUE(ended) << "the second launch did not hand over and end";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->enqueued.size() == 2; }));
  EXPECT_EQ(
      controller->enqueued,
      (std::vector<std::string>{folder.filePath("one.mp3").toStdString(), "/music/two.flac"}));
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
  QStringList got;
  QObject::connect(&first, &SingleInstance::filesOpened, [&](const QStringList& p) { got = p; });
  // A second listener on the same name must not take over.
  SingleInstance rival(name);
  EXPECT_FALSE(rival.listen());
  // Answering happens on the first's event loop: hand over from a thread.
  bool handed = false;
  std::thread sender([&] { handed = SingleInstance(name).handToRunning({"/m/a.mp3", "/m/b"}); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return !got.isEmpty(); }, 10000));
  sender.join();
  EXPECT_TRUE(handed);
  EXPECT_EQ(got, (QStringList{"/m/a.mp3", "/m/b"}));
}

}  // namespace
}  // namespace orv
