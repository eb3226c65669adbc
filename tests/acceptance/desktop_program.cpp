/*
 * Gives the application a home of its own and an environment pointing into it, then exchanges
 * single lines with it over a local socket. The socket path returned once the folders exist is the
 * one to pass into the environment, with the same home.
 */
#include "desktop_program.h"

#include <QElapsedTimer>
#include <filesystem>

namespace orv::test {

std::string makeDesktopFolders(const std::string& home) {
  namespace fs = std::filesystem;
  for (const char* folder : {"config", "data", "cache", "runtime"})
    fs::create_directories(home + "/" + folder);
  // Replacing the mode leaves access to the owner alone, whatever the umask gave the new folder.
  fs::permissions(home + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
  return home + "/runtime/automation";
}

QProcessEnvironment desktopEnvironment(const std::string& home, const XDisplay& display,
                                       const QString& automationSocket) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  const QString root = QString::fromStdString(home);
  environment.insert("HOME", root);
  environment.insert("XDG_CONFIG_HOME", root + "/config");
  environment.insert("XDG_DATA_HOME", root + "/data");
  environment.insert("XDG_CACHE_HOME", root + "/cache");
  environment.insert("XDG_RUNTIME_DIR", root + "/runtime");
  // A person's X desktop: the X server's display, Qt's own choice of
  // platform and renderer.
  environment.insert("DISPLAY", QString::fromStdString(display.name()));
  environment.insert("XAUTHORITY", QString::fromStdString(display.authority()));
  // The copied system environment brings these along, so they go by name; a leftover
  // WAYLAND_DISPLAY could draw Qt away from the X server.
  for (const char* chosen : {"QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "QSG_RHI_BACKEND",
                             "QT_XCB_GL_INTEGRATION", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR",
                             "FANART_API_KEY", "ACOUSTID_API_KEY", "DBUS_SESSION_BUS_ADDRESS"})
    environment.remove(chosen);
  environment.insert("ORVELLION_AUTOMATION", automationSocket);
  return environment;
}

QString automationCommand(QLocalSocket& socket, const QString& line, int timeoutMs,
                          const std::function<void()>& whileWaiting) {
  socket.write(line.toUtf8() + "\n");
  socket.flush();
  QElapsedTimer clock;
  clock.start();
  // A complete line is looked for before the connection's state, so an answer that arrived just
  // before a disconnect is still returned.
  while (!socket.canReadLine()) {
    if (clock.elapsed() > timeoutMs || socket.state() != QLocalSocket::ConnectedState) return {};
    socket.waitForReadyRead(100);
    if (whileWaiting) whileWaiting();
  }
  return QString::fromUtf8(socket.readLine()).trimmed();
}

}  // namespace orv::test
