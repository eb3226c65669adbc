#include "adapters/qt_keep_awake.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>

#include "adapters/dbus_lock.h"

namespace orv {

namespace {

const QString kWho = QStringLiteral("Orvellion");
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
// The portal's flag of the session going idle (1 logout, 2 user switch,
// 4 suspend, 8 idle).
constexpr uint kPortalIdle = 8;

// logind's lock of the kind "idle" in block mode: a descriptor that holds it
// until closed. The kind "sleep" would refuse a suspend a person asks for.
DBusLockRoute logindIdle() {
  return {"logind",
          [](const QString& reason) {
            QDBusMessage call =
                QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                               "org.freedesktop.login1.Manager", "Inhibit");
            call << QString("idle") << kWho << reason << QString("block");
            return call;
          },
          [](const QDBusMessage& answer, const QDBusConnection&) -> std::function<void()> {
            const auto lock = answer.arguments().value(0).value<QDBusUnixFileDescriptor>();
            if (!lock.isValid()) return {};
            // Our own copy, closed in the programs this one starts (a link
            // opened in a browser), which would hold the lock on otherwise.
            const int fd = ::fcntl(lock.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
            if (fd < 0) return {};
            return [fd] { ::close(fd); };
          }};
}

// The portal's idle inhibition: a request object, let go through its Close.
DBusLockRoute portalIdle() {
  return {"the desktop portal",
          [](const QString& reason) {
            QDBusMessage call =
                QDBusMessage::createMethodCall(kPortal, "/org/freedesktop/portal/desktop",
                                               "org.freedesktop.portal.Inhibit", "Inhibit");
            // No window of ours is named: the lock stands for the program.
            call << QString() << kPortalIdle << QVariantMap{{"reason", reason}};
            return call;
          },
          [](const QDBusMessage& answer, const QDBusConnection& bus) -> std::function<void()> {
            const QString handle = answer.arguments().value(0).value<QDBusObjectPath>().path();
            if (handle.isEmpty()) return {};
            return [bus, handle] {
              bus.send(QDBusMessage::createMethodCall(kPortal, handle,
                                                      "org.freedesktop.portal.Request", "Close"));
            };
          }};
}

// The screen saver service's inhibition, older than the portal: a cookie
// handed back through UnInhibit.
DBusLockRoute screenSaverIdle() {
  static const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
  static const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");
  return {"the screen saver",
          [](const QString& reason) {
            QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, "Inhibit");
            call << kWho << reason;
            return call;
          },
          [](const QDBusMessage& answer, const QDBusConnection& bus) -> std::function<void()> {
            const QVariant cookie = answer.arguments().value(0);
            if (cookie.typeId() != QMetaType::UInt) return {};
            return [bus, cookie = cookie.toUInt()] {
              QDBusMessage call =
                  QDBusMessage::createMethodCall(service, path, service, "UnInhibit");
              call << cookie;
              bus.send(call);
            };
          }};
}

}  // namespace

QtKeepAwake::QtKeepAwake()
    : QtKeepAwake(QDBusConnection::systemBus(), QDBusConnection::sessionBus()) {}

QtKeepAwake::QtKeepAwake(const QDBusConnection& systemBus, const QDBusConnection& sessionBus)
    : logind_(std::make_shared<DBusLock>(systemBus, std::vector{logindIdle()})),
      desktop_(
          std::make_shared<DBusLock>(sessionBus, std::vector{portalIdle(), screenSaverIdle()})) {}

QtKeepAwake::~QtKeepAwake() {
  end();
}

void QtKeepAwake::begin(const std::string& reason) {
  const QString why = QString::fromStdString(reason);
  logind_->want(why);
  desktop_->want(why);
}

void QtKeepAwake::end() {
  logind_->drop();
  desktop_->drop();
}

bool QtKeepAwake::holding() const {
  return logind_->held() || desktop_->held();
}

bool QtKeepAwake::asking() const {
  return logind_->asking() || desktop_->asking();
}

}  // namespace orv
