/*
 * Asks for the lock through a chain of asynchronous calls: want() starts at route 0, each answer
 * lands in answered(), and a refusal moves on to the next route or ends in giveUp(). asking_ is
 * set from the sending of a call to its answer, release_ while a lock is held, never both. wanted_
 * may change meanwhile and is read when the answer comes.
 */
#include "adapters/dbus_lock.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QDebug>
#include <utility>

namespace orv {

DBusLock::DBusLock(QDBusConnection bus, std::vector<DBusLockRoute> routes)
    : bus_(std::move(bus)), routes_(std::move(routes)) {}

DBusLock::~DBusLock() {
  if (release_) release_();
}

void DBusLock::want(const QString& reason) {
  wanted_ = true;
  reason_ = reason;
  // While a call is pending only the wish and the reason are updated, so a drop() and a new want()
  // before the answer keep the lock it grants.
  if (asking_ || release_ || routes_.empty()) return;
  refusals_.clear();
  ask(0);
}

void DBusLock::drop() {
  wanted_ = false;
  if (auto release = std::exchange(release_, nullptr)) release();
}

void DBusLock::ask(std::size_t route) {
  if (!bus_.isConnected()) {
    refusals_ << routes_[route].name + ": its bus cannot be reached";
    giveUp();
    return;
  }
  asking_ = true;
  // The watcher belongs to the application, not to the lock's owner: an
  // answer that comes after the owner is gone still lets its lock go.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(routes_[route].request(reason_)),
                                              QCoreApplication::instance());
  // The captured pointer keeps this object alive until the answer; shared_from_this() needs it to
  // be owned by a std::shared_ptr already.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [self = shared_from_this(), route](QDBusPendingCallWatcher* call) {
                     call->deleteLater();
                     self->answered(route, call->reply());
                   });
}

void DBusLock::answered(std::size_t route, const QDBusMessage& answer) {
  asking_ = false;
  if (answer.type() != QDBusMessage::ReplyMessage) {
    refused(route, answer.errorName());
    return;
  }
  std::function<void()> release = routes_[route].take(answer, bus_);
  if (!release) {
    refused(route, "an answer without a lock");
    return;
  }
  if (wanted_) {
    release_ = std::move(release);
  } else {
    release();
  }
}

void DBusLock::refused(std::size_t route, const QString& why) {
  refusals_ << routes_[route].name + ": " + why;
  // With two routes, a refusal of route 0 asks route 1 and a refusal of route 1 gives up.
  if (wanted_ && route + 1 < routes_.size()) {
    ask(route + 1);
    return;
  }
  giveUp();
}

void DBusLock::giveUp() {
  if (told_) return;
  told_ = true;
  qInfo().noquote() << "Idle sleep is not held off:" << refusals_.join("; ");
}

}  // namespace orv
