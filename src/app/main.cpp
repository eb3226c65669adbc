#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>
#include <QDir>

#include "adapters/qt_settings_store.h"
#include "shell/app_shell.h"
#include "shell/main_window.h"
#include "shell/single_instance.h"
#include "views/review_host.h"
#include "views/review_model.h"

// The review window's views are a static QML module linked into the binary.
Q_IMPORT_QML_PLUGIN(ReviewPlugin)

namespace {

// Shows the review list until the review controller takes its place.
class ListOnly final : public orv::ShellReviewController {
 public:
  explicit ListOnly(orv::MainWindow& window) {
    auto* host = new orv::ReviewHost(model_);
    window.setCentralWidget(host);
    host->setFocus();
  }
  void enqueue(const std::vector<std::string>&) override {}
  bool canUndo() const override { return false; }
  void undoLast() override {}
  orv::SupportContact::Diagnostics listDiagnostics() const override { return {}; }

 private:
  orv::ReviewModel model_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Orvellion");
  QApplication::setApplicationName("Orvellion");
  QApplication::setDesktopFileName("orvellion");

  const QStringList arguments = QApplication::arguments();
  const QStringList files = orv::openedPaths(arguments, QDir::currentPath());

  // A second launch hands its files to the running one and ends.
  orv::SingleInstance instance(orv::SingleInstance::defaultServerName());
  if (instance.handToRunning(files)) return 0;

  const auto settingsPath = orv::QtSettingsStore::defaultPath();
  std::unique_ptr<orv::SettingsStore> settings;
  if (settingsPath)
    settings = std::make_unique<orv::QtSettingsStore>(*settingsPath);
  else
    settings = std::make_unique<orv::InMemorySettingsStore>();

  orv::AppShell shell(*settings,
                      [](orv::MainWindow& window) { return std::make_unique<ListOnly>(window); });
  instance.listen();
  QObject::connect(&instance, &orv::SingleInstance::filesOpened, &shell, &orv::AppShell::open);
  shell.open(files);
  shell.start(app.isSessionRestored() || orv::hasAutostartFlag(arguments));
  QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { orv::AppShell::terminate(); });
  return QApplication::exec();
}
