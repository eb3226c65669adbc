// The system's online state as the application reads it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkInformation>
#include <thread>

#include "adapters/qt_network_path.h"

namespace orv {
namespace {

TEST(QtNetworkPathTest, AnswersFromAnyThreadAsTheBackendSays) {
  int argc = 1;
  char name[] = "orv_test_app";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  QtNetworkPath path;
  bool fromWorker = false;
  std::thread worker([&] { fromWorker = path.isOnline(); });
  worker.join();
  QNetworkInformation* information = QNetworkInformation::instance();
  const bool expected = !information || information->reachability() !=
                                            QNetworkInformation::Reachability::Disconnected;
  EXPECT_EQ(fromWorker, expected);
  EXPECT_EQ(path.isOnline(), expected);
}

}  // namespace
}  // namespace orv
