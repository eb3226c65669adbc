#pragma once

#include <QObject>
#include <memory>

class QAction;
class QMenuBar;
class QWidget;

namespace orv {

// Where newer versions of the application come from.
class Updater {
 public:
  virtual ~Updater() = default;
  // Looks for a newer version and tells the user what it found.
  virtual void checkForUpdates(QWidget* parent) = 0;
};

// On Linux the application is updated with the rest of the system: the
// check says so and points to the package manager.
class PackageManagerUpdater final : public Updater {
 public:
  void checkForUpdates(QWidget* parent) override;
};

// The process's one updater and its "Check for Updates…" menu item.
class UpdaterController : public QObject {
  Q_OBJECT

 public:
  explicit UpdaterController(std::unique_ptr<Updater> updater, QObject* parent = nullptr);

  // The one instance of the process; null until start-up makes it.
  static UpdaterController* shared();
  // Makes the shared instance with the package-manager updater unless one exists.
  static UpdaterController& startShared();

  // A new "Check for Updates…" item whose action is `checkForUpdates`.
  QAction* menuItem(QObject* parent);
  void checkForUpdates(QWidget* parent);

  // Puts the item into the application menu (the first menu of `bar`)
  // after "About Orvellion", or first when there is no About item; an item
  // already there is not added twice.
  void installMenuItem(QMenuBar& bar);

 private:
  std::unique_ptr<Updater> updater_;
};

}  // namespace orv
