#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "shell/single_instance.h"
#include "shell/startup_notice.h"

namespace orv {

// Decides at start whether this process is the one running Orvellion for its
// user. The one that holds the undo history's lock is, unless a running one
// answers on the socket: the lock names a path, which the running one's
// undo history may have left. The running one listens for later starts at
// once, before its journal opens. Any other hands its request to that one
// and waits on the same connection for it to take it: the running one
// answers once its main loop turns again, which a long write can hold up.
// A later start never opens a window or the journal of its own while the
// lock is held elsewhere or a running one answers; when the holder ends
// meanwhile, it becomes the running one itself.
class InstanceClaim {
 public:
  // What taking the lock answered.
  enum class Lock {
    mine,     // this process holds it now
    another,  // another running process holds it
    unknown,  // it could not be taken (no data folder, or the file system
              // refused); nobody can open the journal then
  };

  enum class Outcome {
    owner,        // this process is the running one and listens (when it can)
    handedOver,   // the running one took the request
    busy,         // the running one did not answer in time: the request was
                  // dropped
    unreachable,  // the running one could not be reached: nothing was sent
  };

  // How long a later start waits for the running one's answer: long enough
  // for the write of a large song on a slow stick to end, short enough that
  // the user still connects the words to the click.
  static constexpr std::chrono::seconds kPatience{120};
  // How long a later start looks for a socket to hand over on while the lock
  // is held elsewhere: the holder listens from its first moment, so this
  // covers only its last ones.
  static constexpr std::chrono::seconds kReachPatience{10};

  // The lock of the undo history in `journalFolder` (JournalLock), unknown
  // when there is no folder or the lock cannot be taken.
  static Lock journalLock(const std::optional<std::string>& journalFolder);

  // Takes the lock with `takeLock` (asked again while waiting) and hands
  // `request` over when another holds it.
  static Outcome settle(SingleInstance& instance, const std::function<Lock()>& takeLock,
                        const LaunchRequest& request,
                        std::chrono::milliseconds patience = kPatience,
                        std::chrono::milliseconds reachPatience = kReachPatience);

  // What a later start that did not hand over tells its user: a title, the
  // sentence and what to do.
  struct Words {
    QString title;
    QString text;
    QString advice;
  };
  static Words words(Outcome outcome, bool withFiles);
  // Tells them in a message box, shown for the start of `notice`, and on the
  // standard error.
  static void tell(Outcome outcome, bool withFiles, const LaunchNotice& notice = {});
};

}  // namespace orv
