#include "shell/single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QUrl>
#include <algorithm>
#include <optional>

#include "shell/instance_socket.h"
#include "support/path_parts.h"
#include "views/file_link.h"

namespace orv {

namespace {

using namespace std::chrono_literals;

// "ORVB": the paths as bytes, then the launcher's startup id and activation
// token.
constexpr quint32 marker = 0x4f525642;
// A list of paths larger than this is no open request.
constexpr qint64 largestMessage = 64 * 1024 * 1024;
// How often a waiting later start looks whether it should stop.
constexpr auto waitSlice = 200ms;
// Once a later start stops waiting, an answer already on its way still counts.
constexpr auto lastAnswerWait = 1000ms;

int millisecondsUntil(SingleInstance::Clock::time_point deadline, std::chrono::milliseconds most) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - SingleInstance::Clock::now());
  return static_cast<int>(std::clamp(left, 0ms, most).count());
}

// Whether the other end has closed the connection, or its sending half.
bool senderHungUp(int descriptor) {
  pollfd wait{descriptor, POLLRDHUP, 0};
  return ::poll(&wait, 1, 0) == 1 && (wait.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

QByteArray message(const LaunchRequest& request) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << marker << request.paths << request.notice;
  return bytes;
}

// The answer that came over `socket`, if one did: "1" is taken.
std::optional<bool> answerOn(QLocalSocket& socket) {
  if (socket.bytesAvailable() < 1) return std::nullopt;
  return socket.read(1) == "1";
}

}  // namespace

QString SingleInstance::defaultServerName(QString* problem) {
  const QString chosen = qEnvironmentVariable(serverNameVariable);
  if (!chosen.isEmpty()) return chosen;
  std::optional<std::string> runtime;
  if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    runtime = qgetenv("XDG_RUNTIME_DIR").toStdString();
  std::string why;
  const auto path = InstanceSocket::path(runtime, QFile::encodeName(QDir::tempPath()).toStdString(),
                                         ::geteuid(), &why);
  if (!path) {
    if (problem) *problem = QFile::decodeName(QByteArray::fromStdString(why));
    return {};
  }
  return QFile::decodeName(QByteArray::fromStdString(*path));
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), name_(std::move(serverName)), server_(this) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) take(socket);
  });
}

SingleInstance::HandOver SingleInstance::handToRunning(const LaunchRequest& request,
                                                       Clock::time_point deadline,
                                                       const std::function<bool()>& giveUp) {
  if (name_.isEmpty()) return HandOver::nobody;
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(1000)) return HandOver::nobody;
  // Whoever made the socket gets the request only when it is this user.
  if (!InstanceSocket::peerIsThisUser(static_cast<int>(socket.socketDescriptor()))) {
    socket.abort();
    return HandOver::stranger;
  }
  socket.write(message(request));
  // One connection, one request: the running instance answers once its main
  // loop turns, which a long write can hold up.
  while (Clock::now() < deadline) {
    if (const auto taken = answerOn(socket)) return *taken ? HandOver::taken : HandOver::hungUp;
    if (socket.state() != QLocalSocket::ConnectedState) return HandOver::hungUp;
    if (giveUp && giveUp()) {
      socket.abort();
      return HandOver::givenUp;
    }
    if (socket.bytesToWrite() > 0)
      socket.waitForBytesWritten(millisecondsUntil(deadline, waitSlice));
    else
      socket.waitForReadyRead(millisecondsUntil(deadline, waitSlice));
  }
  // No longer waiting: the running instance sees the sending half closed and
  // drops the request; an answer it sent just before still counts.
  ::shutdown(static_cast<int>(socket.socketDescriptor()), SHUT_WR);
  const Clock::time_point last = Clock::now() + lastAnswerWait;
  while (socket.bytesAvailable() < 1 && socket.state() == QLocalSocket::ConnectedState &&
         Clock::now() < last)
    socket.waitForReadyRead(millisecondsUntil(last, waitSlice));
  return answerOn(socket).value_or(false) ? HandOver::taken : HandOver::unanswered;
}

bool SingleInstance::listen() {
  if (name_.isEmpty()) return false;
  // A socket made private to the user is moved into place over whatever
  // lies there, so a running instance must be asked first. One of this user
  // answers: another instance runs. Nobody, or another user: a socket left
  // behind, replaced.
  QLocalSocket probe;
  probe.connectToServer(name_);
  if (probe.waitForConnected(500) &&
      InstanceSocket::peerIsThisUser(static_cast<int>(probe.socketDescriptor())))
    return false;
  probe.abort();
  if (server_.listen(name_)) return true;
  if (server_.serverError() != QAbstractSocket::AddressInUseError) return false;
  QLocalServer::removeServer(name_);
  return server_.listen(name_);
}

void SingleInstance::take(QLocalSocket* socket) {
  socket->setParent(this);
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  if (!InstanceSocket::peerIsThisUser(static_cast<int>(socket->socketDescriptor()))) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
    if (socket->bytesAvailable() > largestMessage) {
      socket->abort();
      return;
    }
    QDataStream in(socket);
    in.startTransaction();
    quint32 got = 0;
    LaunchRequest request;
    in >> got >> request.paths >> request.notice;
    if (!in.commitTransaction()) return;  // more to come
    // Fields appended by a later version are not read.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    // A later start that stopped waiting has told its user that nothing
    // was added.
    if (got != marker || senderHungUp(static_cast<int>(socket->socketDescriptor()))) {
      socket->abort();
      return;
    }
    socket->write("1");
    socket->flush();
    QByteArrayList absolute;
    for (const QByteArray& path : request.paths) {
      if (path.startsWith('/'))
        absolute << QByteArray::fromStdString(PathParts::standardized(path.toStdString()));
      else if (FileLink::isLinkText(path.toStdString()))
        absolute << path;  // told by the window as not added
    }
    // Also a launch without files: the person asked for the window.
    emit launched(absolute, request.notice);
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
