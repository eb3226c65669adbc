#include "shell/single_instance.h"

#include <unistd.h>

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QUrl>

#include "support/path_parts.h"
#include "views/file_link.h"

namespace orv {

namespace {

constexpr quint32 marker = 0x4f525642;  // "ORVB": the paths as bytes
// A list of paths larger than this is no open request.
constexpr qint64 largestMessage = 64 * 1024 * 1024;

}  // namespace

QString SingleInstance::defaultServerName() {
  const QString chosen = qEnvironmentVariable(serverNameVariable);
  if (!chosen.isEmpty()) return chosen;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
    return QDir(runtime).filePath("orvellion-instance");
  return QString("orvellion-instance-%1").arg(::getuid());
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), name_(std::move(serverName)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) take(socket);
  });
}

bool SingleInstance::handToRunning(const QByteArrayList& paths, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(timeoutMs)) return false;
  QByteArray message;
  {
    QDataStream out(&message, QIODevice::WriteOnly);
    out << marker << paths;
  }
  socket.write(message);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  while (socket.bytesAvailable() < 1)
    if (!socket.waitForReadyRead(timeoutMs)) return false;
  return socket.read(1) == "1";
}

bool SingleInstance::listen() {
  // A socket made private to the user is moved into place over whatever
  // lies there, so a running instance must be asked first. Someone answers:
  // another instance runs. Nobody: a socket left behind, replaced.
  QLocalSocket probe;
  probe.connectToServer(name_);
  if (probe.waitForConnected(500)) return false;
  if (server_.listen(name_)) return true;
  if (server_.serverError() != QAbstractSocket::AddressInUseError) return false;
  QLocalServer::removeServer(name_);
  return server_.listen(name_);
}

void SingleInstance::take(QLocalSocket* socket) {
  socket->setParent(this);
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
    if (socket->bytesAvailable() > largestMessage) {
      socket->abort();
      return;
    }
    QDataStream in(socket);
    in.startTransaction();
    quint32 got = 0;
    QByteArrayList paths;
    in >> got >> paths;
    if (!in.commitTransaction()) return;  // more to come
    if (got != marker) {
      socket->abort();
      return;
    }
    socket->write("1");
    socket->flush();
    QByteArrayList absolute;
    for (const QByteArray& path : paths) {
      if (path.startsWith('/'))
        absolute << QByteArray::fromStdString(PathParts::standardized(path.toStdString()));
      else if (FileLink::isLinkText(path.toStdString()))
        absolute << path;  // told by the window as not added
    }
    // Also a launch without files: the person asked for the window.
    emit launched(absolute);
  });
}

QByteArrayList openedPaths(const QByteArrayList& arguments, const std::string& workingFolder) {
  QByteArrayList paths;
  bool options = true;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QByteArray& arg = arguments[i];
    if (options && arg == "--") {
      options = false;
      continue;
    }
    if (options && arg.startsWith('-')) continue;
    std::string path = arg.toStdString();
    if (arg.startsWith("file:")) {
      const QUrl link = QUrl::fromEncoded(arg);
      auto local = FileLink::localPath(link);
      if (!local) {
        // A link that names no file of this computer goes on as its text:
        // the window tells that it was not added.
        if (FileLink::refusal(link)) paths << link.toEncoded();
        continue;
      }
      path = std::move(*local);
    }
    if (path.empty()) continue;
    if (path.front() != '/') path = PathParts::join(workingFolder, path);
    paths << QByteArray::fromStdString(PathParts::standardized(path));
  }
  return paths;
}

bool hasAutostartFlag(const QByteArrayList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--") break;
    if (arguments[i] == "--autostart") return true;
  }
  return false;
}

}  // namespace orv
