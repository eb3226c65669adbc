/*
 * Keeps one atomic flag, set from the reachability at the start and then from each change signal,
 * so that isOnline() is a plain load.
 */
#include "adapters/qt_network_path.h"

#include <QNetworkInformation>

namespace orv {

namespace {

bool reachable(QNetworkInformation::Reachability reachability) {
  return reachability != QNetworkInformation::Reachability::Disconnected;
}

}  // namespace

QtNetworkPath::QtNetworkPath() {
  if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
    return;
  }
  QNetworkInformation* information = QNetworkInformation::instance();
  online_.store(reachable(information->reachability()));
  QObject::connect(information, &QNetworkInformation::reachabilityChanged, &receiver_,
                   [this](QNetworkInformation::Reachability reachability) {
                     const bool online = reachable(reachability);
                     // exchange() hands back the old answer: a step from Local to Online leaves it
                     // true, so nobody is told.
                     if (online_.exchange(online) != online && onChange_) onChange_(online);
                   });
}

QtNetworkPath::~QtNetworkPath() = default;

}  // namespace orv
