// Keeping the machine from idle sleep: what is asked of logind and of the
// desktop over D-Bus, and when it is let go, against stand-in services on a
// private bus of the test's own.
#include "adapters/qt_keep_awake.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTest>
#include <QVariantMap>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testlib/temp_dir.h"

namespace orv {
namespace {

const QString kLogind = "org.freedesktop.login1";
const QString kLogindPath = "/org/freedesktop/login1";
const QString kPortal = "org.freedesktop.portal.Desktop";
const QString kPortalPath = "/org/freedesktop/portal/desktop";
const QString kHandle = "/org/freedesktop/portal/desktop/request/1_7/orv";
const QString kScreenSaver = "org.freedesktop.ScreenSaver";
const QString kScreenSaverPath = "/org/freedesktop/ScreenSaver";
constexpr uint kCookie = 41;

// A message bus of the test's own, on a socket in a private folder; it knows
// no services to start, so a name nobody owns is answered at once.
class PrivateBus {
 public:
  PrivateBus() {
    const std::string config = dir_.file("bus.conf");
    test::writeFile(config, R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" + dir_.path() +
                                R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
    // The bus ends with the test, also with a test that crashes.
    daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    daemon_.start("dbus-daemon", {"--config-file=" + QString::fromStdString(config), "--nofork",
                                  "--nopidfile", "--print-address=1"});
    if (!daemon_.waitForStarted(10000)) return;
    QByteArray printed;
    while (!printed.contains('\n') && daemon_.waitForReadyRead(10000))
      printed += daemon_.readAllStandardOutput();
    address_ = QString::fromUtf8(printed).trimmed();
  }
  ~PrivateBus() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(10000)) {
      daemon_.kill();
      daemon_.waitForFinished(10000);
    }
  }
  const QString& address() const { return address_; }

 private:
  test::TempDir dir_;
  QProcess daemon_;
  QString address_;
};

// A service on the bus, by its own connection: it records every call made to
// its object (and the objects below it) and answers with what `answer`
// makes of it, at once or, while told to hold, when the test says.
class StandIn final : public QDBusVirtualObject {
 public:
  using Answer = std::function<QDBusMessage(const QDBusMessage& call)>;

  StandIn(const QString& address, const QString& service, const QString& path, Answer answer)
      : connection_(QDBusConnection::connectToBus(address, "stand-in " + service)),
        path_(path),
        answer_(std::move(answer)) {
    registered_ = connection_.registerService(service) &&
                  connection_.registerVirtualObject(path, this, QDBusConnection::SubPath);
  }
  ~StandIn() override {
    connection_.unregisterObject(path_, QDBusConnection::UnregisterTree);
    const QString name = connection_.name();
    connection_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name);
  }

  bool registered() const { return registered_; }
  void hold() { holding_ = true; }
  // Sends the answers held back.
  void answer() {
    holding_ = false;
    for (const auto& call : std::exchange(held_, {})) connection_.send(answer_(call));
  }

  std::vector<QDBusMessage> calls;
  std::size_t held() const { return held_.size(); }

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    calls.push_back(message);
    if (holding_) {
      held_.push_back(message);
    } else {
      connection.send(answer_(message));
    }
    return true;
  }

 private:
  QDBusConnection connection_;
  QString path_;
  Answer answer_;
  bool registered_ = false;
  bool holding_ = false;
  std::vector<QDBusMessage> held_;
};

// A pipe whose writing end logind's stand-in hands out as the lock: the lock
// is let go once no copy of that end is left open anywhere.
class LockPipe {
 public:
  LockPipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      read_ = ends[0];
      write_ = ends[1];
    }
  }
  ~LockPipe() {
    if (read_ >= 0) ::close(read_);
    if (write_ >= 0) ::close(write_);
  }
  LockPipe(const LockPipe&) = delete;
  LockPipe& operator=(const LockPipe&) = delete;
  // Hands the writing end out once; the stand-in's own copy closes.
  QDBusUnixFileDescriptor handOut() {
    QDBusUnixFileDescriptor lock(write_);
    ::close(std::exchange(write_, -1));
    return lock;
  }
  bool letGo() const {
    pollfd entry{read_, 0, 0};
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLHUP);
  }
  // This process's descriptors open on the writing end.
  std::vector<int> copiesHere() const {
    struct stat pipe {};
    ::fstat(read_, &pipe);
    std::vector<int> copies;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      const int fd = std::stoi(entry.path().filename().string());
      struct stat other {};
      if (fd != read_ && ::fstat(fd, &other) == 0 && other.st_dev == pipe.st_dev &&
          other.st_ino == pipe.st_ino)
        copies.push_back(fd);
    }
    return copies;
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

std::vector<QVariant> arguments(const QDBusMessage& call) {
  const QList<QVariant> list = call.arguments();
  return {list.begin(), list.end()};
}

class KeepAwakeTest : public ::testing::Test {
 protected:
  KeepAwakeTest() {
    static int made = 0;
    client_ = QDBusConnection::connectToBus(bus_.address(), QString("client %1").arg(++made));
  }
  ~KeepAwakeTest() override {
    const QString name = client_.name();
    client_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name);
  }

  // logind's stand-in answering Inhibit with the pipe's writing end.
  std::unique_ptr<StandIn> logind(LockPipe& pipe) {
    return std::make_unique<StandIn>(bus_.address(), kLogind, kLogindPath,
                                     [&pipe](const QDBusMessage& call) {
                                       return call.createReply(QVariant::fromValue(pipe.handOut()));
                                     });
  }
  // The portal's stand-in granting a request object, or refusing as a portal
  // without Inhibit does.
  std::unique_ptr<StandIn> portal(bool grants = true) {
    return std::make_unique<StandIn>(
        bus_.address(), kPortal, kPortalPath, [grants](const QDBusMessage& call) {
          if (call.member() != "Inhibit") return call.createReply();
          if (!grants)
            return call.createErrorReply("org.freedesktop.DBus.Error.UnknownMethod", "no Inhibit");
          return call.createReply(QVariant::fromValue(QDBusObjectPath(kHandle)));
        });
  }
  std::unique_ptr<StandIn> screenSaver() {
    return std::make_unique<StandIn>(bus_.address(), kScreenSaver, kScreenSaverPath,
                                     [](const QDBusMessage& call) {
                                       if (call.member() != "Inhibit") return call.createReply();
                                       return call.createReply(kCookie);
                                     });
  }
  bool settle(const QtKeepAwake& keepAwake) {
    return QTest::qWaitFor([&] { return !keepAwake.asking(); }, 10000);
  }

  int argc_ = 1;
  char name_[24] = "orv_test_app_adapters";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication app_{argc_, argv_};
  PrivateBus bus_;
  QDBusConnection client_{QString()};
  LockPipe pipe_;
};

TEST_F(KeepAwakeTest, AsksLogindForItsIdleLockAloneAndLetsItGoAtTheEnd) {
  ASSERT_FALSE(bus_.address().isEmpty()) << "dbus-daemon (package dbus-daemon) did not start";
  auto login1 = logind(pipe_);
  ASSERT_TRUE(login1->registered());
  QtKeepAwake keepAwake(client_, client_);

  keepAwake.begin("Identifying songs");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return keepAwake.holding() && pipe_.copiesHere().size() == 1; }));

  ASSERT_EQ(login1->calls.size(), 1u);
  const QDBusMessage& call = login1->calls.front();
  EXPECT_EQ(call.path(), kLogindPath);
  EXPECT_EQ(call.interface(), "org.freedesktop.login1.Manager");
  EXPECT_EQ(call.member(), "Inhibit");
  EXPECT_EQ(call.signature(), "ssss");
  // "idle" alone: a lock of "sleep" would refuse the suspend a person asks for.
  EXPECT_EQ(arguments(call),
            (std::vector<QVariant>{"idle", "Orvellion", "Identifying songs", "block"}));
  // The one copy left is ours, closed in the programs this one starts.
  EXPECT_TRUE(::fcntl(pipe_.copiesHere().front(), F_GETFD) & FD_CLOEXEC);
  EXPECT_FALSE(pipe_.letGo());

  keepAwake.end();
  EXPECT_TRUE(pipe_.letGo());
  EXPECT_FALSE(keepAwake.holding());
}

TEST_F(KeepAwakeTest, AsksThePortalForIdleInhibitionAndClosesItsRequestAtTheEnd) {
  ASSERT_FALSE(bus_.address().isEmpty());
  auto desktop = portal();
  auto saver = screenSaver();
  QtKeepAwake keepAwake(client_, client_);

  keepAwake.begin("Identifying songs");
  ASSERT_TRUE(settle(keepAwake));
  ASSERT_TRUE(keepAwake.holding());
  ASSERT_EQ(desktop->calls.size(), 1u);
  const QDBusMessage& call = desktop->calls.front();
  EXPECT_EQ(call.path(), kPortalPath);
  EXPECT_EQ(call.interface(), "org.freedesktop.portal.Inhibit");
  EXPECT_EQ(call.member(), "Inhibit");
  EXPECT_EQ(call.signature(), "sua{sv}");
  const auto asked = arguments(call);
  EXPECT_EQ(asked[0].toString(), "");
  // The idle flag (8) alone: not suspend (4), which desktops turn into
  // logind's "sleep" lock.
  EXPECT_EQ(asked[1].toUInt(), 8u);
  EXPECT_EQ(qdbus_cast<QVariantMap>(asked[2]), (QVariantMap{{"reason", "Identifying songs"}}));
  EXPECT_TRUE(saver->calls.empty()) << "the screen saver is asked only without a portal";

  keepAwake.end();
  ASSERT_TRUE(QTest::qWaitFor([&] { return desktop->calls.size() == 2; }));
  const QDBusMessage& close = desktop->calls.back();
  EXPECT_EQ(close.path(), kHandle);
  EXPECT_EQ(close.interface(), "org.freedesktop.portal.Request");
  EXPECT_EQ(close.member(), "Close");
}

TEST_F(KeepAwakeTest, AsksTheScreenSaverWhereNoPortalGrantsIdleInhibition) {
  ASSERT_FALSE(bus_.address().isEmpty());
  for (const bool portalThere : {false, true}) {
    SCOPED_TRACE(portalThere ? "a portal without Inhibit" : "no portal");
    auto desktop = portalThere ? portal(false) : nullptr;
    auto saver = screenSaver();
    QtKeepAwake keepAwake(client_, client_);

    keepAwake.begin("Identifying songs");
    ASSERT_TRUE(settle(keepAwake));
    ASSERT_TRUE(keepAwake.holding());
    ASSERT_EQ(saver->calls.size(), 1u);
    const QDBusMessage& call = saver->calls.front();
    EXPECT_EQ(call.path(), kScreenSaverPath);
    EXPECT_EQ(call.interface(), kScreenSaver);
    EXPECT_EQ(call.member(), "Inhibit");
    EXPECT_EQ(arguments(call), (std::vector<QVariant>{"Orvellion", "Identifying songs"}));

    keepAwake.end();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saver->calls.size() == 2; }));
    EXPECT_EQ(saver->calls.back().member(), "UnInhibit");
    EXPECT_EQ(arguments(saver->calls.back()), std::vector<QVariant>{kCookie});
  }
}

// The window's thread never waits for a service: begin() is back before any
// answer is sent, and the lock is taken when the answer comes.
TEST_F(KeepAwakeTest, BeginIsBackBeforeTheServicesAnswer) {
  ASSERT_FALSE(bus_.address().isEmpty());
  auto login1 = logind(pipe_);
  auto desktop = portal();
  login1->hold();
  desktop->hold();
  QtKeepAwake keepAwake(client_, client_);

  keepAwake.begin("Identifying songs");
  ASSERT_TRUE(QTest::qWaitFor([&] { return login1->held() == 1 && desktop->held() == 1; }));
  EXPECT_FALSE(keepAwake.holding());
  EXPECT_TRUE(keepAwake.asking());

  login1->answer();
  desktop->answer();
  ASSERT_TRUE(settle(keepAwake));
  EXPECT_TRUE(keepAwake.holding());
  EXPECT_FALSE(pipe_.letGo());
  keepAwake.end();
  EXPECT_TRUE(QTest::qWaitFor([&] { return pipe_.letGo() && desktop->calls.size() == 2; }));
}

// An end that comes before the answer: the lock is let go as soon as it is
// granted, also when the keeper is gone by then; a begin again before the
// answer keeps it without asking twice.
TEST_F(KeepAwakeTest, ALockGrantedAfterTheEndIsLetGoAtOnce) {
  ASSERT_FALSE(bus_.address().isEmpty());
  enum class Then { end, gone, beginAgain };
  for (const auto& [then, name] : {std::pair{Then::end, "end"}, std::pair{Then::gone, "gone"},
                                   std::pair{Then::beginAgain, "begin again"}}) {
    SCOPED_TRACE(name);
    LockPipe pipe;
    auto login1 = logind(pipe);
    auto desktop = portal();
    login1->hold();
    desktop->hold();
    auto keepAwake = std::make_unique<QtKeepAwake>(client_, client_);

    keepAwake->begin("Identifying songs");
    ASSERT_TRUE(QTest::qWaitFor([&] { return login1->held() == 1 && desktop->held() == 1; }));
    keepAwake->end();
    if (then == Then::gone) keepAwake.reset();
    if (then == Then::beginAgain) keepAwake->begin("Identifying songs");
    login1->answer();
    desktop->answer();

    if (then == Then::beginAgain) {
      ASSERT_TRUE(settle(*keepAwake));
      EXPECT_TRUE(keepAwake->holding());
      EXPECT_FALSE(pipe.letGo());
      EXPECT_EQ(login1->calls.size(), 1u);
      EXPECT_EQ(desktop->calls.size(), 1u);
      keepAwake->end();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return pipe.letGo() && desktop->calls.size() == 2; }));
    EXPECT_EQ(desktop->calls.back().member(), "Close");
    EXPECT_EQ(desktop->calls.back().path(), kHandle);
  }
}

// Without a bus, or with no service on it, nothing is held, nothing waits,
// and it is said once for logind and once for the desktop.
TEST_F(KeepAwakeTest, WithoutTheServicesNothingIsHeldAndItIsSaidOnce) {
  ASSERT_FALSE(bus_.address().isEmpty());
  static QStringList said;
  said.clear();
  const QtMessageHandler before = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& message) { said << message; });
  for (const bool busThere : {false, true}) {
    SCOPED_TRACE(busThere ? "no services" : "no bus");
    said.clear();
    const QDBusConnection bus = busThere ? client_ : QDBusConnection("no such bus");
    QtKeepAwake keepAwake(bus, bus);
    for (int run = 0; run < 3; ++run) {
      keepAwake.begin("Identifying songs");
      ASSERT_TRUE(settle(keepAwake));
      EXPECT_FALSE(keepAwake.holding());
      keepAwake.end();
    }
    ASSERT_EQ(said.size(), 2) << said.join("\n").toStdString();
    said.sort();
    EXPECT_TRUE(said[0].startsWith("Idle sleep is not held off: logind: "));
    EXPECT_TRUE(said[1].startsWith("Idle sleep is not held off: the desktop portal: "));
    EXPECT_TRUE(said[1].contains("the screen saver: ") == busThere);
  }
  qInstallMessageHandler(before);
}

}  // namespace
}  // namespace orv
