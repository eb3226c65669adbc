#include "shell/app_shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <utility>

#include "controller/support_lines.h"
#include "shell/app_menus.h"
#include "shell/build_info.h"
#include "shell/launch_activation.h"
#include "shell/legacy_defaults.h"
#include "shell/main_window.h"
#include "shell/personal_key_box.h"
#include "shell/updater_controller.h"
#include "shell/window_frame.h"
#include "support/settings_store.h"
#include "support/user_folders.h"
#include "tagging/artwork_spill.h"

namespace orv {

namespace {

bool openWebPage(const std::string& link) {
  const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
  if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http")) return false;
  return QDesktopServices::openUrl(url);
}

// Raises the window, then the alerts and sheets it already shows: one asked
// while the window was still hidden (songs opened at start) would otherwise
// stay behind it where no window manager keeps it on top. The window's
// `takeKeys` then gives such a dialog the keys, not the window it blocks.
void raiseWithItsDialogs(QWidget& window) {
  window.raise();
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget != &window && widget->isVisible() && widget->parentWidget() &&
        widget->parentWidget()->window() == &window)
      widget->raise();
  }
}

}  // namespace

AppShell::AppShell(SettingsStore& settings, ControllerFactory factory, QObject* parent)
    : QObject(parent),
      openWebLink(openWebPage),
      home(UserFolders::home()),
      settings_(settings),
      factory_(std::move(factory)) {}

AppShell::~AppShell() {
  // The controller's view lives in the window; the controller goes first.
  controller_.reset();
  window_.reset();
}

void AppShell::start(bool quiet) {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    applyDarkAppearance(*app);
  ArtworkSpill::sweepStale();
  LegacyDefaults::removeClassicLayoutLeftovers(settings_);
  UpdaterController::startShared();

  window_ = std::make_unique<MainWindow>(settings_);
  menus_ = new AppMenus(*window_, {}, this);
  presentMainInterface();
  // Fitted to the screen once the content has told its minimum: a window
  // centred at a width its minimum then widens would reach past the screen's
  // right edge.
  window_->fitMinimumSize();
  WindowFrame::clampToSaneSize(*window_);

  const LaunchActivation activation(*window_, std::exchange(waitingNotice_, {}));
  if (quiet) {
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    window_->show();
    raiseWithItsDialogs(*window_);
  } else {
    window_->show();
    raiseWithItsDialogs(*window_);
    window_->takeKeys();
  }
}

void AppShell::presentMainInterface() {
  if (factory_) controller_ = factory_(*window_);

  fanartBox_ = new PersonalKeyBox(
      *window_,
      fanartKeyService(
          settings_, [this] { return controller_ && controller_->coverKeyRefused(); },
          [this] {
            if (controller_) controller_->coverKeySaved();
          }),
      [this](const std::string& l) { return openWebLink(l); }, this);
  acoustIDBox_ = new PersonalKeyBox(
      *window_,
      acoustIDKeyService(
          settings_, [this] { return controller_ && controller_->hearingKeyRefused(); },
          [this] {
            if (controller_) controller_->hearingKeySaved();
          }),
      [this](const std::string& l) { return openWebLink(l); }, this);
  MenuCommands commands;
  commands.canUndo = [this] { return controller_ && controller_->canUndo(); };
  commands.undo = [this] {
    if (controller_) controller_->undoLast();
  };
  commands.reportBug = [this] { reportBug(); };
  commands.contactSupport = [this] { contactSupport(); };
  commands.editFanartKey = [this] { fanartBox_->edit(); };
  commands.editAcoustIDKey = [this] { acoustIDBox_->edit(); };
  delete menus_;
  menus_ = new AppMenus(*window_, std::move(commands), this);
  menus_->install();

  UpdaterController::startShared().installMenuItem(*window_->menuBar());
  addWaitingOpenedSongs();
}

void AppShell::openForLaunch(const QByteArrayList& paths, const LaunchNotice& notice) {
  waiting_ += paths;
  if (!window_) {
    if (!notice.isEmpty()) StartupNotice::end(std::exchange(waitingNotice_, notice));
  } else {
    const LaunchActivation activation(*window_, notice);
    // A minimized window comes back as it was before (normal or maximized).
    window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window_->show();
    raiseWithItsDialogs(*window_);
    window_->takeKeys();
  }
  addWaitingOpenedSongs();
}

void AppShell::addWaitingOpenedSongs() {
  if (!controller_ || waiting_.isEmpty()) return;
  std::vector<std::string> paths;
  for (const QByteArray& path : waiting_) paths.push_back(path.toStdString());
  waiting_.clear();
  controller_->enqueue(paths);
}

void AppShell::terminate() {
  ArtworkSpill::removeOwnFolder();
}

std::string AppShell::supportAddress() const {
  return settings_.string(std::string(SupportContact::supportAddressSetting))
      .value_or(std::string(SupportContact::defaultSupportAddress));
}

SupportContact::Diagnostics AppShell::currentDiagnostics() const {
  SupportContact::Diagnostics d;
  std::vector<std::string> problems;
  if (controller_) {
    d = controller_->listDiagnostics();
    problems = std::move(d.problems);
  }
  d.problems.clear();
  for (const auto& line : problems)
    d.problems = SupportLines::remembering(SupportLines::hidingHome(line, home.value_or("")),
                                           std::move(d.problems));
  d.appVersion = BuildInfo::version();
  d.build = BuildInfo::build();
  d.systemName = BuildInfo::systemName();
  d.osVersion = BuildInfo::kernelVersion();
  d.architecture = BuildInfo::architecture();
  return d;
}

void AppShell::reportBug() {
  sendSupportMail(SupportContact::bugReport(currentDiagnostics()), true);
}

void AppShell::contactSupport() {
  sendSupportMail(SupportContact::supportMessage(currentDiagnostics()), false);
}

void AppShell::sendSupportMail(const SupportContact::Message& message, bool isReport) {
  const std::string address = supportAddress();
  const auto link = SupportContact::mailtoURL(message.subject, message.body, address);
  // Without a link the mail application is still offered: choosing it then
  // tells the user that it did not open instead of closing silently.
  const auto mailApp = findMailApp();
  SupportMailPrompt::present(link, QString::fromStdString(message.body), isReport, true,
                             window_.get(), mailApp, openMailLink, copyText, address);
}

}  // namespace orv
