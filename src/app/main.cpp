#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>
#include <QPointer>
#include <cstdio>
#include <filesystem>

#include "adapters/qt_network_path.h"
#include "adapters/qt_settings_store.h"
#include "adapters/qt_timers.h"
#include "controller/journal_access.h"
#include "safety/stamped_tag_reads.h"
#include "shell/app_shell.h"
#include "shell/automation_hook.h"
#include "shell/instance_claim.h"
#include "shell/main_window.h"
#include "shell/platform_choice.h"
#include "shell/review_controller_link.h"
#include "shell/single_instance.h"
#include "shell/startup_notice.h"
#include "support/user_folders.h"
#include "tagging/file_tag_engine.h"
#include "undo/journal_location.h"

// The review window's views are a static QML module linked into the binary.
Q_IMPORT_QML_PLUGIN(ReviewPlugin)

int main(int argc, char** argv) {
  // Before Qt's X11 connection takes the startup id for itself, and before
  // any program started later could take the notice for its own.
  const orv::LaunchNotice notice = orv::StartupNotice::takeFromEnvironment();
  // In a Wayland session the window runs on its X server unless told otherwise.
  orv::PlatformChoice::QtArguments qt(argc, argv);
  QApplication app(qt.count(), qt.values());
  QApplication::setOrganizationName("Orvellion");
  QApplication::setApplicationName("Orvellion");
  QApplication::setDesktopFileName("orvellion");

  // The arguments as the program got them, less Qt's own options: a file's
  // name need not be UTF-8, and read as text it would name another file.
  QByteArrayList arguments;
  for (int i = 0; i < qt.count(); ++i) arguments << QByteArray(qt.values()[i]);
  std::error_code noFolder;
  const QByteArrayList files =
      orv::openedPaths(arguments, std::filesystem::current_path(noFolder).string());

  // The process that holds the undo history's lock is the running Orvellion:
  // it listens for later starts from here on. A later start hands its files
  // to it and ends, without a window or a journal of its own.
  const auto journalFolder = orv::JournalLocation::defaultUndoFolder();
  QString socketProblem;
  orv::SingleInstance instance(orv::SingleInstance::defaultServerName(&socketProblem));
  orv::LaunchRequest request;
  request.paths = files;
  // The running window comes forward for this start and ends its notice.
  request.notice = notice;
  const auto claim = orv::InstanceClaim::settle(
      instance, [&] { return orv::InstanceClaim::journalLock(journalFolder); }, request);
  if (claim == orv::InstanceClaim::Outcome::handedOver) return 0;
  if (claim != orv::InstanceClaim::Outcome::owner) {
    orv::InstanceClaim::tell(claim, !files.isEmpty(), notice);
    return 1;
  }
  if (!socketProblem.isEmpty())
    std::fprintf(stderr, "orvellion: later starts cannot reach this window: %s\n",
                 socketProblem.toLocal8Bit().constData());

  const auto settingsPath = orv::QtSettingsStore::defaultPath();
  std::shared_ptr<orv::SettingsStore> settings;
  if (settingsPath)
    settings = std::make_shared<orv::QtSettingsStore>(*settingsPath);
  else
    settings = std::make_shared<orv::InMemorySettingsStore>();

  // Inert unless the environment names the acceptance tests' socket.
  const auto automation = orv::AutomationHook::socketFromEnvironment();

  // Whether the machine is online, for the look-ups and the controller.
  auto networkPath = std::make_shared<orv::QtNetworkPath>();

  // The tag reads are stamped, so that a write refuses a file another
  // program changed since.
  auto reads = std::make_shared<orv::StampedTagReads>(std::make_shared<orv::FileTagEngine>());

  // The one place where the window's review controller is made.
  orv::QtTimers timers;
  orv::AppShell shell(*settings, [&](orv::MainWindow& window) {
    orv::MatchReviewController::Dependencies dependencies;
    dependencies.settings = settings;
    dependencies.homeFolder = orv::UserFolders::home();
    dependencies.makePipeline = [&](const std::shared_ptr<orv::SettingsStore>& store) {
      auto composed = orv::MatchReviewController::pipelineSettings(store);
      composed.networkPath = networkPath;
      // The acceptance tests' servers answer plain http on the loopback host.
      composed.allowLoopbackHttp = automation.has_value();
      auto parts = orv::MatchPipeline::make(composed).parts();
      parts.tagEngine = reads;
      return orv::MatchPipeline(parts);
    };
    // The undo journal, opened at start: interrupted writes are settled first.
    const auto journal = orv::JournalAccess::open(journalFolder);
    dependencies.journal = journal.sharedJournal();
    dependencies.journalError = journal.problem();
    orv::MatchReviewController::Ports ports;
    ports.timers = &timers;
    return std::make_unique<orv::ReviewControllerLink>(window, std::move(dependencies), ports,
                                                       reads);
  });
  QObject::connect(&instance, &orv::SingleInstance::launched, &shell,
                   &orv::AppShell::openForLaunch);
  shell.openForLaunch(files, notice);
  shell.start(app.isSessionRestored() || orv::hasAutostartFlag(arguments));
  auto* link = dynamic_cast<orv::ReviewControllerLink*>(shell.controller());
  if (link) {
    networkPath->setOnChange(
        [controller = QPointer<orv::MatchReviewController>(&link->controller())](bool online) {
          if (controller) controller->connectionChanged(online);
        });
    // A change between the controller's start and this line is not lost.
    link->controller().connectionChanged(networkPath->isOnline());
  }
  std::unique_ptr<orv::AutomationHook> hook;
  if (automation && shell.window()) {
    hook = std::make_unique<orv::AutomationHook>(*automation, *shell.window(),
                                                 link ? &link->host() : nullptr);
  }
  QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { orv::AppShell::terminate(); });
  const int code = QApplication::exec();
  networkPath->setOnChange(nullptr);
  return code;
}
