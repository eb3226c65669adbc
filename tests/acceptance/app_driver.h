#pragma once

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testlib/x_display.h"

// The real application binary started as a person starts it, with folders of
// its own for settings, cache, data and its runtime socket, on an X server of
// its own (a 1920 × 1080 screen unless told otherwise, with Mesa's OpenGL)
// with Qt's default renderer. What a person does reaches it as the window system's pointer and
// key events; what the window shows is read through its automation socket,
// and its pictures are taken from the screen.
namespace orv::test {

// What the review list shows of one named item (see the automation hook).
struct ShownItem {
  QString name;
  QString text, label, count, title;
  double x = 0, y = 0, w = 0, h = 0;
};

class AppDriver {
 public:
  // `home` holds the user's folders (config, cache, data, runtime); the
  // screen is `width` × `height`.
  explicit AppDriver(std::string home, int width = 1920, int height = 1080);
  ~AppDriver();

  std::string configFolder() const { return home_ + "/config"; }
  std::string dataFolder() const { return home_ + "/data"; }
  std::string cacheFolder() const { return home_ + "/cache"; }

  // A variable of the application's environment at its next start.
  void setVariable(const QString& name, const QString& value) { variables_[name] = value; }

  // Starts the binary with these arguments and waits for its window to call
  // back; false (with the program's output in `problem()`) when it does not.
  bool start(const QStringList& arguments);
  // Closes the window as its close button does and waits for the program to end.
  bool quit(int timeoutMs = 30000);
  bool running() const;

  // One command of the automation socket and its answer line (empty on a
  // lost connection).
  QString command(const QString& line, int timeoutMs = 20000);
  // A command that answers "ok". What a person does with the pointer and
  // the keys goes through the X server instead: "key SEQUENCE",
  // "popup-pick TEXT" (a click on the entry) and "dialog-press TEXT" (a
  // click on the button).
  bool ok(const QString& line);

  // The named items on screen now.
  std::vector<ShownItem> items();
  std::vector<ShownItem> named(const QString& name);
  std::optional<ShownItem> first(const QString& name);
  QString status();
  // The tab chips as "All 12", "To review 3", ...
  QStringList chips();
  // The group headers as "Title · count".
  QStringList headers();

  // A click on the middle of a shown item, with the X server's pointer.
  bool click(const ShownItem& item, bool right = false);
  // Keys as Qt names them ("Ctrl+Z", "Shift+F10", "Escape"), pressed on the
  // X server's keyboard.
  bool key(const QString& sequence);
  // Types `text` on the X server's keyboard, one key after another.
  bool type(const QString& text);
  // Clicks the entry of the open pop-up menu that starts with `text`.
  bool pickFromPopup(const QString& text);
  // Clicks the open dialog's button called `text`.
  bool press(const QString& text);
  // The window as the screen shows it, saved as a PNG; false, with a test
  // failure, when the window is drawn blank (its content one colour, or its
  // list one colour while rows are listed).
  bool shot(const std::string& path);
  // The window's frame, its state and the list's origin (the automation
  // socket's "window").
  QJsonObject window();
  QJsonArray popup();
  std::optional<QJsonObject> dialog();

  // Polls the window every quarter second until `done` holds.
  bool waitFor(const std::function<bool()>& done, int timeoutMs);

  std::string problem() const;

  const XDisplay& display() const { return *display_; }
  XDisplay& display() { return *display_; }

 private:
  // Where a point of the review list lies on the screen.
  QPoint onScreen(double x, double y);
  // The window as the screen shows it (the whole screen saved at `path`
  // first), with the window's place.
  std::optional<QImage> grabWindow(const std::string& path, QJsonObject& place);
  // Why the window's picture looks blank, or nothing when it does not.
  std::optional<std::string> blankness(const QImage& picture, const QJsonObject& place);
  // Whether the window is drawn on the screen now.
  bool drawn();

  std::string home_;
  std::string socketPath_;
  std::unique_ptr<XDisplay> display_;
  std::unique_ptr<QLocalServer> server_;
  std::unique_ptr<QProcess> process_;
  QLocalSocket* socket_ = nullptr;
  QByteArray output_;
  std::map<QString, QString> variables_;
};

}  // namespace orv::test
