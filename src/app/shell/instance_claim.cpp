#include "shell/instance_claim.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <thread>

#include "shell/launch_activation.h"
#include "shell/main_window.h"
#include "undo/journal_lock.h"

namespace orv {

namespace {

using namespace std::chrono_literals;
using Clock = SingleInstance::Clock;

// How often a later start that cannot hand over looks again.
constexpr auto lookAgainAfter = 200ms;

}  // namespace

InstanceClaim::Lock InstanceClaim::journalLock(const std::optional<std::string>& journalFolder) {
  if (!journalFolder) return Lock::unknown;
  try {
    return JournalLock::acquire(*journalFolder) == JournalLock::Hold::mine ? Lock::mine
                                                                           : Lock::another;
  } catch (const std::exception&) {
    return Lock::unknown;
  }
}

InstanceClaim::Outcome InstanceClaim::settle(SingleInstance& instance,
                                             const std::function<Lock()>& takeLock,
                                             const LaunchRequest& request,
                                             std::chrono::milliseconds patience,
                                             std::chrono::milliseconds reachPatience) {
  const auto becomeOwner = [&instance] {
    instance.listen();
    return Outcome::owner;
  };
  const Lock lock = takeLock();
  if (lock != Lock::another) {
    // The lock names a path, and the running one's undo history may have
    // left it (its data folder renamed or moved, its disk unmounted lazily)
    // or be reached by another path: a running one that answers gets the
    // request all the same, with the patience a busy one is given. Only
    // when none answers does this one run.
    switch (instance.handToRunning(request, Clock::now() + patience)) {
      case SingleInstance::HandOver::taken:
        return Outcome::handedOver;
      case SingleInstance::HandOver::unanswered:
        return Outcome::busy;
      case SingleInstance::HandOver::nobody:
      case SingleInstance::HandOver::stranger:
      case SingleInstance::HandOver::hungUp:
      case SingleInstance::HandOver::givenUp:
        return becomeOwner();
    }
  }

  const auto holderEnded = [&takeLock] { return takeLock() == Lock::mine; };
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + patience;
  // A request goes out again only over a new connection once the last one
  // was closed: a running one never takes a request whose connection is
  // gone, so none is taken twice.
  bool reached = false;
  while (true) {
    switch (instance.handToRunning(request, deadline, holderEnded)) {
      case SingleInstance::HandOver::taken:
        return Outcome::handedOver;
      case SingleInstance::HandOver::givenUp:
        return becomeOwner();
      case SingleInstance::HandOver::unanswered:
        return Outcome::busy;
      case SingleInstance::HandOver::hungUp:
        reached = true;
        break;
      case SingleInstance::HandOver::nobody:
      case SingleInstance::HandOver::stranger:
        break;
    }
    // The holder is ending (it closed the connection or no longer listens),
    // or cannot be reached: look again, or take its place once it ended.
    if (holderEnded()) return becomeOwner();
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return reached ? Outcome::busy : Outcome::unreachable;
    if (!reached && now >= start + reachPatience) return Outcome::unreachable;
    std::this_thread::sleep_for(lookAgainAfter);
  }
}

InstanceClaim::Words InstanceClaim::words(Outcome outcome, bool withFiles) {
  if (outcome == Outcome::busy) {
    return {"Orvellion Is Busy",
            "Orvellion is already open, but its window is busy and did not answer.",
            withFiles ? "The songs were not added. Try again when it has finished."
                      : "Try again when it has finished."};
  }
  return {"Orvellion Could Not Be Reached",
          "Orvellion is already open, but it could not be reached.",
          withFiles ? "The songs were not added. Add them in its window, or quit it and try again."
                    : "Quit it and try again."};
}

void InstanceClaim::tell(Outcome outcome, bool withFiles, const LaunchNotice& notice) {
  const Words said = words(outcome, withFiles);
  std::fprintf(stderr, "orvellion: %s %s\n", said.text.toLocal8Bit().constData(),
               said.advice.toLocal8Bit().constData());
  // Dark like every window of the application.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    applyDarkAppearance(*app);
  QMessageBox box(QMessageBox::Warning, said.title, said.text, QMessageBox::Ok);
  box.setInformativeText(said.advice);
  // The launcher's notice ends when the box shows, and the box may take the
  // focus at the start's time.
  const LaunchActivation activation(box, notice);
  box.exec();
}

}  // namespace orv
