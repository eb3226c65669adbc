#include <QApplication>
#include <QMainWindow>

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
