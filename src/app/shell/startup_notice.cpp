#include "shell/startup_notice.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace orv {

QDataStream& operator<<(QDataStream& out, const LaunchNotice& notice) {
  return out << notice.startupId << notice.activationToken;
}

QDataStream& operator>>(QDataStream& in, LaunchNotice& notice) {
  return in >> notice.startupId >> notice.activationToken;
}

namespace StartupNotice {

namespace {

constexpr qsizetype pieceSize = 20;

QByteArray takeVariable(const char* name) {
  QByteArray value = qgetenv(name);
  qunsetenv(name);
  return value;
}

xcb_atom_t internedAtom(xcb_connection_t* connection, const char* name) {
  const auto cookie =
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The root window of screen `number` of the display.
std::optional<xcb_window_t> rootWindow(xcb_connection_t* connection, int number) {
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < number && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) return std::nullopt;
  return screens.data->root;
}

// The application's own X connection; none when it does not run on X11.
xcb_connection_t* applicationConnection() {
  auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return app ? app->connection() : nullptr;
}

}  // namespace

LaunchNotice takeFromEnvironment() {
  LaunchNotice notice;
  notice.startupId = takeVariable(startupIdVariable);
  notice.activationToken = takeVariable(activationTokenVariable);
  return notice;
}

QByteArray removeMessage(const QByteArray& startupId) {
  QByteArray message = "remove: ID=\"";
  for (const char c : startupId) {
    if (c == ' ' || c == '"' || c == '\\') message += '\\';
    message += c;
  }
  return message + '"';
}

QByteArrayList messagePieces(const QByteArray& message) {
  QByteArray whole = message + '\0';
  whole.append((pieceSize - whole.size() % pieceSize) % pieceSize, '\0');
  QByteArrayList pieces;
  for (qsizetype at = 0; at < whole.size(); at += pieceSize) pieces << whole.mid(at, pieceSize);
  return pieces;
}

quint32 launchTime(const QByteArray& startupId) {
  const qsizetype at = startupId.lastIndexOf("_TIME");
  if (at < 0) return 0;
  quint64 time = 0;
  qsizetype digits = 0;
  for (qsizetype i = at + 5; i < startupId.size() && startupId[i] >= '0' && startupId[i] <= '9';
       ++i, ++digits) {
    time = time * 10 + static_cast<quint64>(startupId[i] - '0');
    if (time > 0xffffffffu) return 0;
  }
  return digits ? static_cast<quint32>(time) : 0;
}

bool sendRemove(xcb_connection_t* connection, quint32 root, const QByteArray& startupId) {
  if (startupId.isEmpty() || startupId.size() > longestStartupId || startupId.contains('\0'))
    return false;
  if (!connection || xcb_connection_has_error(connection)) return false;
  const xcb_atom_t begin = internedAtom(connection, "_NET_STARTUP_INFO_BEGIN");
  const xcb_atom_t more = internedAtom(connection, "_NET_STARTUP_INFO");
  if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE) return false;

  // The pieces of one message carry the id of a window of its own, so that a
  // listener never joins them with another client's pieces.
  const xcb_window_t marker = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, marker, root, -100, -100, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  bool first = true;
  for (const QByteArray& piece : messagePieces(removeMessage(startupId))) {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = marker;
    event.type = first ? begin : more;
    std::memcpy(event.data.data8, piece.constData(), pieceSize);
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                   reinterpret_cast<const char*>(&event));
    first = false;
  }
  xcb_destroy_window(connection, marker);
  return xcb_flush(connection) > 0;
}

bool endOnDisplay(const QByteArray& display, const QByteArray& startupId) {
  int screenNumber = 0;
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
      xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber),
      &xcb_disconnect);
  if (xcb_connection_has_error(connection.get())) return false;
  const auto root = rootWindow(connection.get(), screenNumber);
  if (!root || !sendRemove(connection.get(), *root, startupId)) return false;
  // An X server may drop what a client sent just before it hung up: one
  // round trip makes sure the message was taken before the connection goes.
  std::free(
      xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
  return true;
}

void end(const LaunchNotice& notice) {
  if (notice.startupId.isEmpty()) return;
  if (xcb_connection_t* connection = applicationConnection()) {
    // The screen the application opened: the one $DISPLAY names.
    char* host = nullptr;
    int display = 0;
    int screenNumber = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screenNumber)) screenNumber = 0;
    std::free(host);
    if (const auto root = rootWindow(connection, screenNumber))
      sendRemove(connection, *root, notice.startupId);
    return;
  }
  if (!qEnvironmentVariableIsEmpty("DISPLAY")) endOnDisplay({}, notice.startupId);
}

}  // namespace StartupNotice

}  // namespace orv
