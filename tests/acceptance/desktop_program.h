#pragma once

#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <string>

#include "testlib/x_display.h"

// The application as a person's X desktop starts it, shared by the
// acceptance road and the benchmarks that run the program: its folders and
// environment, and its automation socket's commands.
namespace orv::test {

// Makes the user's folders under `home` (config, data, cache, and runtime,
// private to the user) and answers where the automation socket goes.
std::string makeDesktopFolders(const std::string& home);

// The environment of a program with those folders on `display`: Qt's own
// choice of platform and renderer, none of the keys or the session bus of
// the machine's user, and the automation socket at `automationSocket`.
QProcessEnvironment desktopEnvironment(const std::string& home, const XDisplay& display,
                                       const QString& automationSocket);

// One command on the automation socket and its answer line; empty when the
// connection is lost or no answer came within `timeoutMs`. `whileWaiting`
// runs between polls (to drain the program's output).
QString automationCommand(QLocalSocket& socket, const QString& line, int timeoutMs,
                          const std::function<void()>& whileWaiting = {});

}  // namespace orv::test
