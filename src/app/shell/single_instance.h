#pragma once

#include <QByteArrayList>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <string>

namespace orv {

// One running application per user. The first launch listens on a local
// socket that only its user can reach; a later launch hands the files it was
// asked to open (none, when it was started without any) to the first over
// that socket and ends.
//
// A message is a QDataStream of a marker and the list of absolute paths, each
// the bytes the file system knows it by (a name need not be UTF-8), and of
// the links that name no file of this computer, as their text; the receiver
// answers one byte once it has taken them.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // The environment variable that names another socket (tests run their
  // own instances side by side).
  static constexpr const char* serverNameVariable = "ORVELLION_INSTANCE_SOCKET";

  // $ORVELLION_INSTANCE_SOCKET when set; else "orvellion-instance" in
  // $XDG_RUNTIME_DIR (the user's private runtime folder) when that is an
  // absolute path; else a name holding the user id, in the temporary folder.
  static QString defaultServerName();

  explicit SingleInstance(QString serverName, QObject* parent = nullptr);

  // Hands `paths` to a running instance; true when one took them. False at
  // once when none listens.
  bool handToRunning(const QByteArrayList& paths, int timeoutMs = 5000);

  // Starts listening for later launches; false when the socket cannot be
  // made. A socket left behind by an instance that no longer runs is
  // replaced.
  bool listen();

  const QString& serverName() const { return name_; }

 signals:
  // A later launch, with the files it asked to open (absolute paths and
  // refused links, in its order; none when it was started without files).
  void launched(const QByteArrayList& paths);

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
