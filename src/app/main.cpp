#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>
#include <QMainWindow>

// The review window's views are a static QML module linked into the binary.
Q_IMPORT_QML_PLUGIN(ReviewPlugin)

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Orvellion");
  QApplication::setApplicationName("Orvellion");
  QMainWindow window;
  window.setWindowTitle("Orvellion");
  window.resize(1100, 660);
  window.show();
  return QApplication::exec();
}
