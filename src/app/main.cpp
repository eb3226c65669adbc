#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>
#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "adapters/qt_network_path.h"
#include "adapters/qt_settings_store.h"
#include "adapters/qt_timers.h"
#include "adapters/qt_window_ports.h"
#include "controller/match_review_controller.h"
#include "support/settings_store.h"
#include "views/desktop_ports.h"
#include "views/review_host.h"

// The review window's views are a static QML module linked into the binary.
Q_IMPORT_QML_PLUGIN(ReviewPlugin)

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Orvellion");
  QApplication::setApplicationName("Orvellion");

  std::shared_ptr<orv::SettingsStore> settings;
  if (auto path = orv::QtSettingsStore::defaultPath()) {
    settings = std::make_shared<orv::QtSettingsStore>(*path);
  } else {
    settings = std::make_shared<orv::InMemorySettingsStore>();
  }
  auto networkPath = std::make_shared<orv::QtNetworkPath>();

  QMainWindow window;
  window.setWindowTitle("Orvellion");
  QWidget status(&window);  // the element announcements are raised on
  status.hide();
  orv::StatusAnnouncer announcer(status);
  orv::DesktopLinkOpener links;
  orv::QtTimers timers;
  orv::QtAlerts alerts(window);
  orv::QtOpenPanel panel(window);
  orv::QtClipboard clipboard;
  orv::QtFileReveal reveal;
  orv::QtKeepAwake keepAwake;
  orv::QtScreens screens(window);

  orv::MatchReviewController::Dependencies dependencies;
  dependencies.settings = settings;
  dependencies.makePipeline = [networkPath](const std::shared_ptr<orv::SettingsStore>& store) {
    auto pipelineSettings = orv::MatchReviewController::pipelineSettings(store);
    pipelineSettings.networkPath = networkPath;
    return orv::MatchPipeline::make(pipelineSettings);
  };
  orv::MatchReviewController::Ports ports{&panel,     &alerts,  &clipboard, &reveal, &links,
                                          &keepAwake, &screens, &announcer, &timers};
  orv::MatchReviewController controller(std::move(dependencies), ports);
  networkPath->setOnChange([&controller](bool online) { controller.connectionChanged(online); });

  auto* review = new orv::ReviewHost(controller.model(), {&announcer, &links});
  controller.wire(review->actions());
  window.setCentralWidget(review);
  window.resize(1100, 660);
  window.show();
  review->setFocus();
  QObject::connect(&app, &QApplication::aboutToQuit, [&controller] { controller.close(); });

  // Files and folders named on the command line (the file manager's open).
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) paths.emplace_back(argv[i]);
  if (!paths.empty()) controller.enqueue(paths);

  const int code = QApplication::exec();
  networkPath->setOnChange(nullptr);
  return code;
}
