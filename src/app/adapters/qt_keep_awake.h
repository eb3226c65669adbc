#pragma once

#include <QDBusConnection>
#include <memory>
#include <string>

#include "controller/ports/keep_awake.h"

namespace orv {

class DBusLock;

// Holds off idle sleep while begun, and never a suspend a person asks for
// (the suspend key, the lid, a desktop's Suspend, `systemctl suspend`): no
// lock of the kind "sleep" is taken. Two locks are asked for, as different
// parts of the system decide on idle sleep:
// - the desktop's idle inhibition: the desktop portal's Inhibit with its
//   idle flag alone, or where no portal grants it, the screen saver
//   service's Inhibit. GNOME, KDE and the other desktops put the machine to
//   sleep on idle themselves and honour these; they keep the screen from
//   blanking as well, as a desktop ties the two together.
// - logind's "idle" lock, which holds off logind's own idle action (and
//   which KDE honours too).
// No call waits for its answer; a lock granted after end() is let go as soon
// as it arrives. Where a bus or a service is missing nothing is held.
class QtKeepAwake final : public KeepAwake {
 public:
  // logind on the system bus, the desktop on the session bus.
  QtKeepAwake();
  QtKeepAwake(const QDBusConnection& systemBus, const QDBusConnection& sessionBus);
  ~QtKeepAwake() override;
  QtKeepAwake(const QtKeepAwake&) = delete;
  QtKeepAwake& operator=(const QtKeepAwake&) = delete;

  void begin(const std::string& reason) override;
  void end() override;

  // Whether a lock is held now, and whether an answer is still awaited.
  bool holding() const;
  bool asking() const;

 private:
  std::shared_ptr<DBusLock> logind_;
  std::shared_ptr<DBusLock> desktop_;
};

}  // namespace orv
