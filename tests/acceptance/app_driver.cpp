#include "app_driver.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QThread>
#include <filesystem>
#include <fstream>

namespace orv::test {
namespace {

ShownItem shown(const QJsonObject& o) {
  ShownItem item;
  item.name = o.value("name").toString();
  item.text = o.value("text").toString();
  item.label = o.value("label").toString();
  item.count = o.value("count").toString();
  item.title = o.value("title").toString();
  item.x = o.value("x").toDouble();
  item.y = o.value("y").toDouble();
  item.w = o.value("w").toDouble();
  item.h = o.value("h").toDouble();
  return item;
}

}  // namespace

AppDriver::AppDriver(std::string home) : home_(std::move(home)) {
  namespace fs = std::filesystem;
  for (const auto& folder : {configFolder(), dataFolder(), cacheFolder(), home_ + "/runtime"})
    fs::create_directories(folder);
  fs::permissions(home_ + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
  socketPath_ = home_ + "/runtime/automation";
  screens_ = home_ + "/screens.json";
  std::ofstream(screens_) << R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": 1920,
    "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
}

AppDriver::~AppDriver() {
  if (running()) {
    process_->kill();
    process_->waitForFinished(10000);
  }
}

bool AppDriver::start(const QStringList& arguments) {
  server_ = std::make_unique<QLocalServer>();
  QLocalServer::removeServer(QString::fromStdString(socketPath_));
  if (!server_->listen(QString::fromStdString(socketPath_))) return false;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  const QString home = QString::fromStdString(home_);
  environment.insert("HOME", home);
  environment.insert("XDG_CONFIG_HOME", QString::fromStdString(configFolder()));
  environment.insert("XDG_DATA_HOME", QString::fromStdString(dataFolder()));
  environment.insert("XDG_CACHE_HOME", QString::fromStdString(cacheFolder()));
  environment.insert("XDG_RUNTIME_DIR", home + "/runtime");
  environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + QString::fromStdString(screens_));
  environment.insert("QT_QUICK_BACKEND", "software");
  environment.insert("ASAN_OPTIONS", "detect_leaks=0");
  environment.remove("FANART_API_KEY");
  environment.remove("ACOUSTID_API_KEY");
  environment.remove("DBUS_SESSION_BUS_ADDRESS");
  environment.insert("ORVELLION_AUTOMATION", QString::fromStdString(socketPath_));
  process_ = std::make_unique<QProcess>();
  process_->setProcessEnvironment(environment);
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->setWorkingDirectory(home);
  output_.clear();
  process_->start(ORV_APP_BINARY, arguments);
  if (!process_->waitForStarted(30000)) return false;
  // Start-up under load and sanitizers can take a while.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 120000) {
    if (server_->waitForNewConnection(250)) {
      socket_ = server_->nextPendingConnection();
      return socket_ != nullptr;
    }
    output_ += process_->readAll();
    if (process_->state() == QProcess::NotRunning) return false;
  }
  return false;
}

bool AppDriver::running() const {
  return process_ && process_->state() != QProcess::NotRunning;
}

bool AppDriver::quit(int timeoutMs) {
  if (!running()) return true;
  command("quit");
  const bool ended = process_->waitForFinished(timeoutMs);
  output_ += process_->readAll();
  socket_ = nullptr;
  server_.reset();
  return ended && process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
}

QString AppDriver::command(const QString& line, int timeoutMs) {
  if (!socket_) return {};
  socket_->write(line.toUtf8() + "\n");
  socket_->flush();
  QElapsedTimer clock;
  clock.start();
  while (!socket_->canReadLine()) {
    if (clock.elapsed() > timeoutMs || socket_->state() != QLocalSocket::ConnectedState) return {};
    socket_->waitForReadyRead(100);
    if (process_) output_ += process_->readAll();
  }
  return QString::fromUtf8(socket_->readLine()).trimmed();
}

std::vector<ShownItem> AppDriver::items() {
  std::vector<ShownItem> out;
  const auto document = QJsonDocument::fromJson(command("items").toUtf8());
  for (const auto& value : document.array()) out.push_back(shown(value.toObject()));
  return out;
}

std::vector<ShownItem> AppDriver::named(const QString& name) {
  std::vector<ShownItem> out;
  for (auto& item : items())
    if (item.name == name) out.push_back(std::move(item));
  return out;
}

std::optional<ShownItem> AppDriver::first(const QString& name) {
  auto all = named(name);
  if (all.empty()) return std::nullopt;
  return all.front();
}

QString AppDriver::status() {
  auto line = first("statusText");
  return line ? line->text : QString();
}

QStringList AppDriver::chips() {
  QStringList out;
  for (const auto& item : items())
    if (item.name.startsWith("chip")) out << item.label + " " + item.count;
  return out;
}

QStringList AppDriver::headers() {
  QStringList out;
  for (const auto& item : named("headerTitle")) out << item.text + " · " + item.count;
  return out;
}

bool AppDriver::click(const ShownItem& item, bool right) {
  return ok(QString("click %1 %2%3")
                .arg(item.x + item.w / 2)
                .arg(item.y + item.h / 2)
                .arg(right ? " right" : ""));
}

bool AppDriver::shot(const std::string& path) {
  return ok("shot " + QString::fromStdString(path));
}

QJsonArray AppDriver::popup() {
  return QJsonDocument::fromJson(command("popup").toUtf8()).array();
}

std::optional<QJsonObject> AppDriver::dialog() {
  const QString answer = command("dialog");
  if (!answer.startsWith('{')) return std::nullopt;
  return QJsonDocument::fromJson(answer.toUtf8()).object();
}

bool AppDriver::waitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (true) {
    if (done()) return true;
    if (clock.elapsed() > timeoutMs || !running()) return false;
    QThread::msleep(250);
  }
}

std::string AppDriver::problem() const {
  return output_.right(4000).toStdString();
}

}  // namespace orv::test
