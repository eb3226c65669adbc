#include "shell/launch_activation.h"

#include <qpa/qplatformnativeinterface.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace orv {

namespace {

// Functions of Qt's X11 platform plugin, reached by name.
using SetAppTime = void (*)(QScreen*, quint32);
using SetStartupId = void (*)(const char*);

// The plugin hands out its functions under a type of its own; they are called
// as what they are.
template <typename Function, typename Handed>
Function platformFunction(Handed handed) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(handed));
}

QPlatformNativeInterface* x11Platform() {
  if (QGuiApplication::platformName() != "xcb") return nullptr;
  return QGuiApplication::platformNativeInterface();
}

// Whether Qt holds a start of its own that it ends when a window maps.
bool qtHoldsAStart(QPlatformNativeInterface& native) {
  const auto* held = static_cast<const char*>(native.nativeResourceForIntegration("startupid"));
  return held && *held;
}

}  // namespace

LaunchActivation::LaunchActivation(QWidget& window, const LaunchNotice& notice) {
  if (QGuiApplication::platformName().startsWith("wayland")) {
    if (!notice.activationToken.isEmpty()) {
      qputenv(StartupNotice::activationTokenVariable, notice.activationToken);
      tokenSet_ = true;
    }
    return;
  }
  QPlatformNativeInterface* native = x11Platform();
  QScreen* screen = window.screen();
  if (!native || !screen || notice.startupId.isEmpty()) return;
  // Qt's activation requests and the window's user time carry the
  // application's last event time; the launch is newer.
  if (const quint32 time = StartupNotice::launchTime(notice.startupId)) {
    if (auto setTime =
            platformFunction<SetAppTime>(native->nativeResourceFunctionForScreen("setapptime")))
      setTime(screen, time);
  }
  auto setStartupId =
      platformFunction<SetStartupId>(native->nativeResourceFunctionForIntegration("setstartupid"));
  if (!window.isVisible() && setStartupId && !qtHoldsAStart(*native)) {
    setStartupId(notice.startupId.constData());
    return;
  }
  ending_ = notice.startupId;
  root_ = static_cast<quint32>(
      reinterpret_cast<quintptr>(native->nativeResourceForScreen("rootwindow", screen)));
}

LaunchActivation::~LaunchActivation() {
  if (tokenSet_) qunsetenv(StartupNotice::activationTokenVariable);
  if (ending_.isEmpty() || !root_ || !qGuiApp) return;
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
    StartupNotice::sendRemove(x11->connection(), root_, ending_);
}

}  // namespace orv
