#pragma once

#include <QByteArrayList>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <string>

#include "shell/startup_notice.h"

namespace orv {

// What a later start asks of the running instance: the files it was asked to
// open (none when it was started without any), and what the launcher gave it
// to end its startup notice and to let the window take the focus.
struct LaunchRequest {
  // Absolute paths, each the bytes the file system knows it by (a name need
  // not be UTF-8).
  QByteArrayList paths;
  // The launcher's startup id and activation token, each empty when none.
  LaunchNotice notice;
};

// One running application per user. The process that holds the undo
// history's lock is the running one (InstanceClaim decides): it listens on a
// local socket that only its user can reach; a later start hands it its
// LaunchRequest over that socket and ends.
//
// A message is a QDataStream of a marker, the paths and the notice (its
// startup id, then its activation token); a receiver reads what it knows
// and ignores what follows, so later fields can be appended. The receiver
// answers one byte once it has taken the request, and drops a request
// whose sender has already hung up (it gave up waiting and told its user
// that the files were not added).
// Both ends talk only to a process of their own user.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  using Clock = std::chrono::steady_clock;

  // The environment variable that names another socket (tests run their
  // own instances side by side).
  static constexpr const char* serverNameVariable = "ORVELLION_INSTANCE_SOCKET";

  // $ORVELLION_INSTANCE_SOCKET when set; else the socket in the user's
  // private runtime folder or private temporary folder (InstanceSocket::path).
  // Empty, with `problem` set, when there is no safe place for it.
  static QString defaultServerName(QString* problem = nullptr);

  explicit SingleInstance(QString serverName, QObject* parent = nullptr);

  // How a hand-over ended.
  enum class HandOver {
    taken,       // the running instance took the request
    nobody,      // no instance listens; nothing was sent
    stranger,    // the socket is another user's; nothing was sent
    hungUp,      // the instance closed the connection without taking it
    unanswered,  // sent, but no answer came before the deadline; the
                 // instance will drop it
    givenUp,     // `giveUp` said to stop waiting; the connection was dropped
  };
  // Hands `request` to a running instance over one connection and waits for
  // its answer until `deadline`, asking `giveUp` a few times a second
  // whether to stop (a later start stops once the running one has ended).
  HandOver handToRunning(const LaunchRequest& request, Clock::time_point deadline,
                         const std::function<bool()>& giveUp = {});

  // Starts listening for later launches; false when the socket cannot be
  // made or another instance of this user listens on it. A socket left
  // behind by an instance that no longer runs is replaced.
  bool listen();

  const QString& serverName() const { return name_; }

 signals:
  // A later launch: the files it asked to open (absolute paths in its order;
  // none when it was started without files) and its launcher's notice.
  void launched(const QByteArrayList& paths, const LaunchNotice& notice);

 private:
  void take(class QLocalSocket* socket);

  QString name_;
  QLocalServer server_;
};

// The files named on a command line, given as the bytes the program got:
// arguments after the program that are not options (an argument "--" ends
// the options), each made absolute against `workingFolder`; a file: URL
// becomes its local path, and one that names no file of this computer
// (another computer's file, a path holding a NUL byte) stays a link, as its
// text, for the window to tell that it was not added.
QByteArrayList openedPaths(const QByteArrayList& arguments, const std::string& workingFolder);

// Whether the command line asks for a quiet start (the autostart entry
// passes "--autostart").
bool hasAutostartFlag(const QByteArrayList& arguments);

}  // namespace orv
