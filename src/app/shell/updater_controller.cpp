#include "shell/updater_controller.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace orv {

namespace {
UpdaterController* sharedInstance = nullptr;
}

void PackageManagerUpdater::checkForUpdates(QWidget* parent) {
  QMessageBox box(parent);
  box.setWindowTitle("Check for Updates");
  box.setTextFormat(Qt::PlainText);
  box.setIcon(QMessageBox::Information);
  box.setText("Updates come from your system's package manager");
  box.setInformativeText(
      "Orvellion is installed and updated with the rest of your system.  Use your system's "
      "software updater or package manager to get a newer version.");
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

UpdaterController::UpdaterController(std::unique_ptr<Updater> updater, QObject* parent)
    : QObject(parent), updater_(std::move(updater)) {}

UpdaterController* UpdaterController::shared() {
  return sharedInstance;
}

UpdaterController& UpdaterController::startShared() {
  if (!sharedInstance)
    sharedInstance =
        new UpdaterController(std::make_unique<PackageManagerUpdater>(), QApplication::instance());
  return *sharedInstance;
}

QAction* UpdaterController::menuItem(QObject* parent) {
  auto* action = new QAction("Check for Updates\u2026", parent);
  action->setObjectName("checkForUpdates");
  action->setToolTip("Updates to Orvellion come from your system's package manager.");
  connect(action, &QAction::triggered, this,
          [this] { checkForUpdates(QApplication::activeWindow()); });
  return action;
}

void UpdaterController::checkForUpdates(QWidget* parent) {
  if (parent) parent->activateWindow();
  updater_->checkForUpdates(parent);
}

void UpdaterController::installMenuItem(QMenuBar& bar) {
  const auto menus = bar.actions();
  if (menus.isEmpty() || !menus.first()->menu()) return;
  QMenu& app = *menus.first()->menu();
  const auto items = app.actions();
  for (QAction* item : items)
    if (item->objectName() == "checkForUpdates") return;
  QAction* before = items.isEmpty() ? nullptr : items.first();
  for (int i = 0; i < items.size(); ++i) {
    if (items[i]->objectName() == "about") {
      before = i + 1 < items.size() ? items[i + 1] : nullptr;
      break;
    }
  }
  app.insertAction(before, menuItem(&app));
}

}  // namespace orv
