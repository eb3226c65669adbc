#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The real application binary started as a person starts it, with folders of
// its own for settings, cache, data and its runtime socket, offscreen on a
// 1920 × 1080 screen with the software renderer, and driven through the
// window's automation socket: clicks and keys in, what the window shows out.
namespace orv::test {

// What the review list shows of one named item (see the automation hook).
struct ShownItem {
  QString name;
  QString text, label, count, title;
  double x = 0, y = 0, w = 0, h = 0;
};

class AppDriver {
 public:
  // `home` holds the user's folders (config, cache, data, runtime).
  explicit AppDriver(std::string home);
  ~AppDriver();

  std::string configFolder() const { return home_ + "/config"; }
  std::string dataFolder() const { return home_ + "/data"; }
  std::string cacheFolder() const { return home_ + "/cache"; }

  // Starts the binary with these arguments and waits for its window to call
  // back; false (with the program's output in `problem()`) when it does not.
  bool start(const QStringList& arguments);
  // Closes the window as its close button does and waits for the program to end.
  bool quit(int timeoutMs = 30000);
  bool running() const;

  // One command and its answer line (empty on a lost connection).
  QString command(const QString& line, int timeoutMs = 20000);
  bool ok(const QString& line) { return command(line) == "ok"; }

  // The named items on screen now.
  std::vector<ShownItem> items();
  std::vector<ShownItem> named(const QString& name);
  std::optional<ShownItem> first(const QString& name);
  QString status();
  // The tab chips as "All 12", "To review 3", ...
  QStringList chips();
  // The group headers as "Title · count".
  QStringList headers();

  bool click(const ShownItem& item, bool right = false);
  bool shot(const std::string& path);
  QJsonArray popup();
  std::optional<QJsonObject> dialog();

  // Polls the window every quarter second until `done` holds.
  bool waitFor(const std::function<bool()>& done, int timeoutMs);

  std::string problem() const;

 private:
  std::string home_;
  std::string socketPath_;
  std::string screens_;
  std::unique_ptr<QLocalServer> server_;
  std::unique_ptr<QProcess> process_;
  QLocalSocket* socket_ = nullptr;
  QByteArray output_;
};

}  // namespace orv::test
