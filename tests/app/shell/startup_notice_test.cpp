#include "shell/startup_notice.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>

#include "shell_fixture.h"
#include "testlib/x_display.h"

namespace orv {
namespace {

TEST(StartupNotice, AnIdIsQuotedInItsRemoveMessageWhichGoesOutInPiecesOfTwentyBytes) {
  struct Case {
    QByteArray id;
    QByteArray message;
  };
  for (const Case& c : std::vector<Case>{
           {"gtk-launch-4711-host-orvellion-0_TIME1234",
            "remove: ID=\"gtk-launch-4711-host-orvellion-0_TIME1234\""},
           {"host;1700000000;4711;0_TIME99", "remove: ID=\"host;1700000000;4711;0_TIME99\""},
           // Blanks, double quotes and backslashes would end or change the value.
           {"a b\"c\\d", "remove: ID=\"a\\ b\\\"c\\\\d\""},
       }) {
    SCOPED_TRACE(c.id.toStdString());
    EXPECT_EQ(StartupNotice::removeMessage(c.id), c.message);
  }

  // The message ends in a NUL byte, which needs a piece of its own after a
  // message of 20 bytes; the last piece is filled up with NUL bytes.
  const QByteArray twenty(20, 'x');
  for (const auto& [message, pieces] : std::vector<std::pair<QByteArray, QByteArrayList>>{
           {"", {QByteArray(20, '\0')}},
           {QByteArray(19, 'x'), {QByteArray(19, 'x') + '\0'}},
           {twenty, {twenty, QByteArray(20, '\0')}},
           {twenty + "abc", {twenty, "abc" + QByteArray(17, '\0')}},
           {twenty + QByteArray(19, 'y'), {twenty, QByteArray(19, 'y') + '\0'}},
       }) {
    SCOPED_TRACE(message.size());
    EXPECT_EQ(StartupNotice::messagePieces(message), pieces);
  }
}

TEST(StartupNotice, TheLaunchTimeIsTheNumberAfterTheIdsLastTimeMark) {
  for (const auto& [id, time] : std::vector<std::pair<QByteArray, quint32>>{
           {"gtk-launch-4711-host-orvellion-0_TIME4242", 4242},
           {"host;1700000000;4711;0_TIME99", 99},
           {"a_TIME5-b_TIME7", 7},
           {"x_TIME12-more", 12},
           {"x_TIME4294967295", 4294967295u},
           {"x_TIME4294967296", 0},
           {"no-time-here", 0},
           {"x_TIME", 0},
           {"x_TIMEabc", 0},
       }) {
    SCOPED_TRACE(id.toStdString());
    EXPECT_EQ(StartupNotice::launchTime(id), time);
  }
}

// Programs the application starts (the file manager, a browser) would take
// the launcher's notice for their own.
TEST(StartupNotice, TheNoticeLeavesTheEnvironmentBeforeAnyProgramIsStarted) {
  qputenv(StartupNotice::startupIdVariable, "gtk-launch-4711-host-orvellion-0_TIME4242");
  qputenv(StartupNotice::activationTokenVariable, "token-4711");
  EXPECT_EQ(StartupNotice::takeFromEnvironment(),
            (LaunchNotice{"gtk-launch-4711-host-orvellion-0_TIME4242", "token-4711"}));

  QProcess child;
  child.start("/bin/sh",
              {"-c", "echo \"${DESKTOP_STARTUP_ID-none} ${XDG_ACTIVATION_TOKEN-none}\""});
  ASSERT_TRUE(child.waitForFinished());
  EXPECT_EQ(child.readAllStandardOutput(), "none none\n");
  EXPECT_TRUE(StartupNotice::takeFromEnvironment().isEmpty());
}

constexpr const char* stepVariable = "ORV_TEST_NOTICE_STEP";
constexpr const char* firstStart = "orvellion-first-start";
constexpr const char* notTaken = "orvellion-files-not-taken_TIME7";

// An X connection of the tests' own.
using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(
          connection,
          xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  return reply ? reply->atom : 0;
}

xcb_window_t firstRoot(xcb_connection_t* connection) {
  return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The X server's time now: the time of a property change.
quint32 serverTime(xcb_connection_t* connection) {
  const xcb_window_t window = xcb_generate_id(connection);
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, firstRoot(connection), 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                      8, 4, "time");
  xcb_flush(connection);
  quint32 time = 0;
  while (!time) {
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_wait_for_event(connection),
                                                                     &std::free);
    if (!event) break;
    if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
      time = reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
  }
  xcb_destroy_window(connection, window);
  xcb_flush(connection);
  return time;
}

// The user time the window system holds for `window`.
quint32 userTime(xcb_connection_t* connection, xcb_window_t window) {
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(
          connection,
          xcb_get_property(connection, 0, window, atomNamed(connection, "_NET_WM_USER_TIME"),
                           XCB_ATOM_CARDINAL, 0, 1),
          nullptr),
      &std::free);
  if (!reply || xcb_get_property_value_length(reply.get()) != 4) return 0;
  return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

// The cookie of an X authority file of one entry (as XDisplay writes it).
std::pair<std::string, std::string> cookieOf(const std::string& authorityFile) {
  std::ifstream file(authorityFile, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  std::size_t at = 2;  // the family
  std::vector<std::string> fields;
  while (fields.size() < 4 && at + 2 <= bytes.size()) {
    const std::size_t length =
        (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
    fields.push_back(bytes.substr(at + 2, length));
    at += 2 + length;
  }
  if (fields.size() < 4) return {};
  return {fields[2], fields[3]};
}

// What a desktop that follows starts reads on the root window: the startup
// messages, each joined from the pieces that carry the same window.
class StartupMessages {
 public:
  explicit StartupMessages(const test::XDisplay& display) : connection_(nullptr, &xcb_disconnect) {
    auto [name, data] = cookieOf(display.authority());
    xcb_auth_info_t cookie{static_cast<int>(name.size()), name.data(),
                           static_cast<int>(data.size()), data.data()};
    connection_.reset(
        xcb_connect_to_display_with_auth_info(display.name().c_str(), &cookie, nullptr));
    if (xcb_connection_has_error(connection_.get())) return;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_.get(), firstRoot(connection_.get()), XCB_CW_EVENT_MASK,
                                 &mask);
    begin_ = atomNamed(connection_.get(), "_NET_STARTUP_INFO_BEGIN");
    more_ = atomNamed(connection_.get(), "_NET_STARTUP_INFO");
    xcb_flush(connection_.get());
  }

  bool connected() const { return !xcb_connection_has_error(connection_.get()); }

  // Reads what arrives within `timeoutMs`.
  void read(int timeoutMs) {
    pollfd wait{xcb_get_file_descriptor(connection_.get()), POLLIN, 0};
    ::poll(&wait, 1, timeoutMs);
    while (auto* event = xcb_poll_for_event(connection_.get())) {
      take(*event);
      std::free(event);
    }
  }

  QByteArrayList messages;

 private:
  void take(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != XCB_CLIENT_MESSAGE) return;
    const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
    const QByteArray piece(reinterpret_cast<const char*>(message.data.data8), 20);
    if (message.type == begin_)
      partial_[message.window] = piece;
    else if (message.type == more_ && partial_.count(message.window))
      partial_[message.window] += piece;
    else
      return;
    QByteArray& whole = partial_[message.window];
    if (const qsizetype end = whole.indexOf('\0'); end >= 0) {
      messages << whole.left(end);
      partial_.erase(message.window);
    }
  }

  Connection connection_;
  xcb_atom_t begin_ = 0;
  xcb_atom_t more_ = 0;
  std::map<xcb_window_t, QByteArray> partial_;
};

// The messages as text, which a failure shows readably.
std::vector<std::string> texts(const QByteArrayList& messages) {
  std::vector<std::string> out;
  for (const QByteArray& message : messages) out.push_back(message.toStdString());
  return out;
}

// This test binary again, at `step` of the child below, on `display` with
// Qt's `platform`; what it printed, and its exit status in `status`.
QByteArray runChild(const test::XDisplay& display, const char* step, const char* platform,
                    StartupMessages& listener, int* status) {
  QProcess child;
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(stepVariable, step);
  environment.insert("QT_QPA_PLATFORM", platform);
  environment.insert("DISPLAY", QString::fromStdString(display.name()));
  environment.insert("XAUTHORITY", QString::fromStdString(display.authority()));
  environment.insert("ASAN_OPTIONS", "detect_leaks=0");
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe")),
              {"--gtest_filter=LaunchNoticeChild.*", "--gtest_brief=1"});
  if (!child.waitForStarted()) return {};
  QByteArray output;
  for (int waited = 0; child.state() != QProcess::NotRunning && waited < 60000; waited += 50) {
    listener.read(50);
    child.waitForFinished(0);
    output += child.readAllStandardOutput();
  }
  if (child.state() != QProcess::NotRunning) child.kill(), child.waitForFinished();
  output += child.readAllStandardOutput();
  listener.read(200);
  *status = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
  return output;
}

// Started from a launcher entry while Orvellion runs, a later start hands its
// startup id to the running window: without its remove message the desktop
// shows "Starting Orvellion" until its own time-out.
TEST(LaunchNoticeOnX11, EveryStartsNoticeEndsWhenItsWindowComesForwardOrItsFilesWereNotTaken) {
  test::XDisplay display(1280, 800);
  ASSERT_TRUE(display.running()) << display.problem();
  StartupMessages listener(display);
  ASSERT_TRUE(listener.connected());

  int status = -1;
  const QByteArray output = runChild(display, "window", "xcb", listener, &status);
  EXPECT_EQ(status, 0) << output.toStdString();
  const qsizetype at = output.indexOf("later start: ");
  ASSERT_GE(at, 0) << output.toStdString();
  const QByteArray later = output.mid(at + 13, output.indexOf('\n', at) - at - 13);
  // The first start's id Qt sends itself (unquoted) when the window maps.
  EXPECT_EQ(listener.messages, (QByteArrayList{QByteArray("remove: ID=") + firstStart,
                                               StartupNotice::removeMessage(later),
                                               StartupNotice::removeMessage(notTaken)}));

  // A later start whose files were not taken, with no X connection of Qt's.
  listener.messages.clear();
  const QByteArray alone = runChild(display, "alone", "offscreen", listener, &status);
  EXPECT_EQ(status, 0) << alone.toStdString();
  EXPECT_EQ(texts(listener.messages), texts({StartupNotice::removeMessage(notTaken)}));
}

// The steps above, run by LaunchNoticeOnX11 in a process of their own.
class LaunchNoticeChild : public ShellTest {
 protected:
  void SetUp() override {
    if (qgetenv(stepVariable).isEmpty()) GTEST_SKIP() << "started by LaunchNoticeOnX11";
    ShellTest::SetUp();
  }
};

TEST_F(LaunchNoticeChild, TheWindowComesForwardForEachStart) {
  if (qgetenv(stepVariable) != "window") GTEST_SKIP();
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  Connection own(xcb_connect(nullptr, nullptr), &xcb_disconnect);
  ASSERT_FALSE(xcb_connection_has_error(own.get()));

  shell->openForLaunch({}, {firstStart, {}});
  start();
  MainWindow* window = shell->window();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));

  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  // The launcher starts the later start now: its time is newer than any the
  // window has seen.
  const quint32 time = serverTime(own.get());
  const QByteArray later = "orvellion-later-start_TIME" + QByteArray::number(time);
  std::cout << "later start: " << later.toStdString() << std::endl;
  shell->openForLaunch({}, {later, {}});
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->isActiveWindow(); }));
  EXPECT_EQ(userTime(own.get(), static_cast<xcb_window_t>(window->winId())), time);

  StartupNotice::end({notTaken, {}});
  QTest::qWait(100);
}

TEST_F(LaunchNoticeChild, AStartThatShowsNoWindowEndsItsOwnNotice) {
  if (qgetenv(stepVariable) != "alone") GTEST_SKIP();
  ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
  StartupNotice::end({notTaken, "token-not-taken"});
}

}  // namespace
}  // namespace orv
