#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QDataStream>
#include <QtGlobal>

struct xcb_connection_t;

namespace orv {

// How a desktop follows a start it made from a launcher entry
// (StartupNotify=true). On X11 it puts a startup id in DESKTOP_STARTUP_ID and
// shows "Starting …" (a busy pointer, a spinning task) until a message
// "remove: ID=<id>" on the root window ends it, or until its own time-out. On
// Wayland it puts an activation token in XDG_ACTIVATION_TOKEN, which lets the
// window that shows it take the focus. Either is empty when the launcher gave
// none.
//
// Who does what:
// - every start takes its notice out of the environment first thing in
//   main, before QApplication is made (`takeFromEnvironment`): Qt's X11
//   connection would otherwise take the id for itself, and programs started
//   later (the file manager, a browser) would take it for theirs;
// - the start that shows a window for it (the first start's main window, a
//   message a later start shows) shows it inside a `LaunchActivation`;
// - a later start hands its notice over with its files, and the running
//   window comes forward for it inside a `LaunchActivation`;
// - a start that ends without either (its files were not taken) calls
//   `StartupNotice::end`.
struct LaunchNotice {
  QByteArray startupId;
  QByteArray activationToken;

  bool isEmpty() const { return startupId.isEmpty() && activationToken.isEmpty(); }
  bool operator==(const LaunchNotice&) const = default;
};

// The two byte strings in this order, for a later start's message.
QDataStream& operator<<(QDataStream& out, const LaunchNotice& notice);
QDataStream& operator>>(QDataStream& in, LaunchNotice& notice);

namespace StartupNotice {

inline constexpr const char* startupIdVariable = "DESKTOP_STARTUP_ID";
inline constexpr const char* activationTokenVariable = "XDG_ACTIVATION_TOKEN";

// The longest id sent: the desktops that follow starts may refuse messages of
// more than about 4 KB.
inline constexpr qsizetype longestStartupId = 4000;

// This process's notice, removed from its environment.
LaunchNotice takeFromEnvironment();

// The message that ends the start `startupId`: "remove: ID=" and the id in
// double quotes, with a backslash before each blank, double quote and
// backslash in it (as GTK and libstartup-notification write values).
QByteArray removeMessage(const QByteArray& startupId);

// `message` as X client messages carry it: pieces of 20 bytes, the message
// ending in one NUL byte and the last piece filled up with NUL bytes.
QByteArrayList messagePieces(const QByteArray& message);

// The X server time at which the launcher started `startupId`: the number
// after its last "_TIME"; 0 when there is none.
quint32 launchTime(const QByteArray& startupId);

// Ends the start `startupId` on the screen whose root window is `root`: the
// pieces of its remove message in client messages to the root window, each
// marked with a window made for this message only. False when the id is
// empty, too long or holds a NUL byte, or the connection has failed.
bool sendRemove(xcb_connection_t* connection, quint32 root, const QByteArray& startupId);

// Ends the start `startupId` on the X display named `display` ("" for
// $DISPLAY), over a connection of its own; false without a display.
bool endOnDisplay(const QByteArray& display, const QByteArray& startupId);

// Ends the notice of a start that shows no window for it: its startup id over
// the application's X connection (or one of its own when the application does
// not run on X11). Nothing ends an activation token: its compositor lets it
// lapse.
void end(const LaunchNotice& notice);

}  // namespace StartupNotice

}  // namespace orv
