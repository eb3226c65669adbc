#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace orv {

// One way of asking a service on a bus for a lock.
struct DBusLockRoute {
  // Who is asked, as the log names it.
  QString name;
  // The call that asks for the lock, for a reason a person may be shown.
  std::function<QDBusMessage(const QString& reason)> request;
  // What lets go of the lock an answer grants; empty when the answer
  // grants none.
  std::function<std::function<void()>(const QDBusMessage& answer, const QDBusConnection& bus)> take;
};

// A lock asked of a service on a bus without waiting for the answer: the
// routes are tried in order, one after another's refusal, until one grants
// it. A lock granted after it stopped being wanted is let go as soon as the
// answer arrives, also when the lock's owner is gone by then. Where no route
// grants it nothing is held, which is logged the first time only. Lives on
// the interface thread.
class DBusLock final : public std::enable_shared_from_this<DBusLock> {
 public:
  DBusLock(QDBusConnection bus, std::vector<DBusLockRoute> routes);
  ~DBusLock();
  DBusLock(const DBusLock&) = delete;
  DBusLock& operator=(const DBusLock&) = delete;

  // Asks for the lock unless it is held or being asked for.
  void want(const QString& reason);
  // Lets go of a held lock; one being asked for is let go once granted.
  void drop();

  bool held() const { return static_cast<bool>(release_); }
  bool asking() const { return asking_; }

 private:
  void ask(std::size_t route);
  void answered(std::size_t route, const QDBusMessage& answer);
  void refused(std::size_t route, const QString& why);
  void giveUp();

  QDBusConnection bus_;
  std::vector<DBusLockRoute> routes_;
  QString reason_;
  bool wanted_ = false;
  bool asking_ = false;
  bool told_ = false;
  QStringList refusals_;
  std::function<void()> release_;
};

}  // namespace orv
