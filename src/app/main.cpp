#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>
#include <QMainWindow>

#include "views/review_host.h"
#include "views/review_model.h"

// The review window's views are a static QML module linked into the binary.
Q_IMPORT_QML_PLUGIN(ReviewPlugin)

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Orvellion");
  QApplication::setApplicationName("Orvellion");
  orv::ReviewModel model;
  QMainWindow window;
  window.setWindowTitle("Orvellion");
  auto* review = new orv::ReviewHost(model);
  window.setCentralWidget(review);
  window.resize(1100, 660);
  window.show();
  review->setFocus();
  return QApplication::exec();
}
