/*
 * Drives the real program for acceptance tests. start() launches it on an X display and waits for
 * it to connect to a local socket; until then command() has nobody to ask. Questions go over that
 * socket as lines of text, and JSON answers are parsed into items, places and dialogs. Clicks and
 * keys go through the display instead, aimed at positions the program reported. Screenshots also
 * come from the display and are checked for blank areas, while the program's printed output
 * gathers in output_ for problem() to show.
 */
#include "app_driver.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QRect>
#include <QThread>
#include <cmath>

#include "desktop_program.h"

namespace orv::test {
namespace {

// Missing members become empty strings and zeros, so an item need not carry every field.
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

// A member that is absent or not a whole number reads as 0. An empty object therefore gives an
// empty rectangle, which grabWindow() treats as no window.
QRect rectOf(const QJsonObject& o) {
  return QRect(o.value("x").toInt(), o.value("y").toInt(), o.value("w").toInt(),
               o.value("h").toInt());
}

// A key sequence as Qt writes it ("Ctrl+Shift+Z", "Escape", "F10") in the
// key names of xdotool.
std::string xKeys(const QString& sequence) {
  // Keys of the table are lower case because each part is lowered before the look-up.
  // "Ctrl+Shift+Z" becomes "ctrl", "shift" and, as a single character, "z", joined again as
  // "ctrl+shift+z".
  static const QHash<QString, QString> names{{"ctrl", "ctrl"},
                                             {"shift", "shift"},
                                             {"alt", "alt"},
                                             {"meta", "super"},
                                             {"esc", "Escape"},
                                             {"escape", "Escape"},
                                             {"return", "Return"},
                                             {"enter", "KP_Enter"},
                                             {"space", "space"},
                                             {"tab", "Tab"},
                                             {"backspace", "BackSpace"},
                                             {"del", "Delete"},
                                             {"delete", "Delete"},
                                             {"menu", "Menu"},
                                             {"up", "Up"},
                                             {"down", "Down"},
                                             {"left", "Left"},
                                             {"right", "Right"},
                                             {"home", "Home"},
                                             {"end", "End"},
                                             {"pgup", "Prior"},
                                             {"pgdown", "Next"},
                                             {"[", "bracketleft"},
                                             {"]", "bracketright"}};
  QStringList out;
  for (const QString& part : sequence.split('+', Qt::SkipEmptyParts)) {
    const QString lower = part.toLower();
    // The table comes before the single-character case because "[" and "]" are single characters
    // that need their xdotool names.
    if (names.contains(lower))
      out << names.value(lower);
    else if (part.size() == 1)
      out << lower;
    else
      out << part;  // F1 … F12 and other names xdotool shares with Qt
  }
  return out.join('+').toStdString();
}

// The share of the most common colour among the pixels of `area`.
double oneColourShare(const QImage& image, const QRect& area) {
  // Clipping keeps the loops below inside the image's memory, whatever area the program reported.
  const QRect inside = area.intersected(image.rect());
  if (inside.isEmpty()) return 0;
  QHash<QRgb, qint64> counts;
  qint64 most = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    // Reading pixels as QRgb needs a 32-bit format, which grabWindow() ensures by converting to
    // RGB32.
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    // The increment yields the colour's new count, so the maximum is kept up to date without a
    // second pass over the table.
    for (int x = inside.left(); x <= inside.right(); ++x) most = std::max(most, ++counts[line[x]]);
  }
  return static_cast<double>(most) / (static_cast<double>(inside.width()) * inside.height());
}

}  // namespace

AppDriver::AppDriver(std::string home, int width, int height) : home_(std::move(home)) {
  // Uses the member, since the parameter has already been moved from.
  socketPath_ = makeDesktopFolders(home_);
  display_ = std::make_unique<XDisplay>(width, height);
}

// The body runs before the members are destroyed, so the program is ended while its display still
// exists.
AppDriver::~AppDriver() {
  if (running()) {
    process_->kill();
    process_->waitForFinished(10000);
  }
}

bool AppDriver::start(const QStringList& arguments) {
  if (!display_->running()) {
    output_ = QByteArray::fromStdString(display_->problem());
    return false;
  }
  server_ = std::make_unique<QLocalServer>();
  // Removes a socket file left by an earlier run, which would make listen() fail. Listening starts
  // before the program does, so that it finds the socket when it connects.
  QLocalServer::removeServer(QString::fromStdString(socketPath_));
  if (!server_->listen(QString::fromStdString(socketPath_))) return false;
  QProcessEnvironment environment =
      desktopEnvironment(home_, *display_, QString::fromStdString(socketPath_));
  // Turns off the leak check at exit, whose report would otherwise change the exit code that
  // quit() requires to be 0.
  environment.insert("ASAN_OPTIONS", "detect_leaks=0");
  // Inserted last, so that a variable set by the test replaces a default of the same name.
  for (const auto& [name, value] : variables_) environment.insert(name, value);
  process_ = std::make_unique<QProcess>();
  process_->setProcessEnvironment(environment);
  // With both channels merged, each readAll() below also returns what went to standard error.
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->setWorkingDirectory(QString::fromStdString(home_));
  output_.clear();
  process_->start(ORV_APP_BINARY, arguments);
  if (!process_->waitForStarted(30000)) return false;
  // Start-up under load and sanitizers can take a while.
  QElapsedTimer clock;
  clock.start();
  // Waiting in slices of 250 ms lets the loop collect output and notice a program that ended
  // early, instead of sitting out the full two minutes.
  while (clock.elapsed() < 120000) {
    if (server_->waitForNewConnection(250)) {
      // The socket belongs to the server object, which is why quit() clears this pointer before it
      // destroys the server.
      socket_ = server_->nextPendingConnection();
      if (!socket_) return false;
      // The window is on the screen once it says it is visible, and drawn
      // once its content is more than one flat colour.
      if (!waitFor([this] { return window().value("visible").toBool(); }, 30000)) return false;
      if (waitFor([this] { return drawn(); }, 30000)) return true;
      output_ += process_->readAll() + "\nThe window's content stayed blank on the screen.";
      return false;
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
  // A crash or a non-zero exit code counts as failure, as does running past the timeout.
  return ended && process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
}

QString AppDriver::command(const QString& line, int timeoutMs) {
  // Without a connection the answer is empty, which items() and popup() parse as no entries and
  // window() as an object without values.
  if (!socket_) return {};
  const QString answer = automationCommand(*socket_, line, timeoutMs, [this] {
    if (process_) output_ += process_->readAll();
  });
  // A program that ended has said why.
  if (answer.isEmpty() && process_ && process_->waitForFinished(1000))
    output_ += process_->readAll();
  return answer;
}

// Three verbs are carried out as real input on the display; other lines go to the program and must
// be answered with "ok". "key Ctrl+Z" splits into "key" and "Ctrl+Z", and a line without a space
// is all verb.
bool AppDriver::ok(const QString& line) {
  const qsizetype space = line.indexOf(' ');
  const QString verb = line.left(space);
  const QString rest = space < 0 ? QString() : line.mid(space + 1);
  if (verb == "key") return key(rest);
  if (verb == "popup-pick") return pickFromPopup(rest);
  if (verb == "dialog-press") return press(rest);
  return command(line) == "ok";
}

// Each call asks the program again, so positions are those of the moment and may be out of date
// after the next input. An answer that is not a JSON array gives an empty list.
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

// When several items share the name, the one the program lists first wins.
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

QJsonObject AppDriver::window() {
  return QJsonDocument::fromJson(command("window").toUtf8()).object();
}

QPoint AppDriver::onScreen(double x, double y) {
  const QJsonObject place = window();
  return QPoint(place.value("contentX").toInt() + static_cast<int>(std::lround(x)),
                place.value("contentY").toInt() + static_cast<int>(std::lround(y)));
}

bool AppDriver::click(const ShownItem& item, bool right) {
  const QPoint at = onScreen(item.x + item.w / 2, item.y + item.h / 2);
  // X numbers the left button 1 and the right button 3.
  return display_->click(at.x(), at.y(), right ? 3 : 1);
}

bool AppDriver::key(const QString& sequence) {
  return display_->key(xKeys(sequence));
}

bool AppDriver::type(const QString& text) {
  return display_->run({"xdotool", "type", "--delay", "10", text.toStdString()}) == 0;
}

// Matches the start of an entry's text, and the first match decides: if it is disabled, the result
// is false and later entries are not tried. The rectangle is used as screen coordinates, without
// onScreen().
bool AppDriver::pickFromPopup(const QString& text) {
  for (const auto& value : popup()) {
    const QJsonObject entry = value.toObject();
    if (!entry.value("text").toString().startsWith(text)) continue;
    if (!entry.value("enabled").toBool()) return false;
    const QRect r = rectOf(entry);
    return display_->click(r.center().x(), r.center().y());
  }
  return false;
}

bool AppDriver::press(const QString& text) {
  const auto open = dialog();
  if (!open) return false;
  for (const auto& value : open->value("places").toArray()) {
    const QJsonObject button = value.toObject();
    // A button must match in full, unlike a popup entry, where the start is enough.
    if (button.value("text").toString() != text) continue;
    const QRect r = rectOf(button);
    return display_->click(r.center().x(), r.center().y());
  }
  return false;
}

// Grabs the whole screen into the file at path, then returns only the window's part, so the file
// itself stays uncropped. The place is handed back so that blankness() works from the same
// geometry the crop used.
std::optional<QImage> AppDriver::grabWindow(const std::string& path, QJsonObject& place) {
  place = window();
  const QRect frame = rectOf(place);
  if (frame.isEmpty() || !display_->grab(path)) return std::nullopt;
  const QImage screen(QString::fromStdString(path));
  if (screen.isNull()) return std::nullopt;
  return screen.copy(frame).convertToFormat(QImage::Format_RGB32);
}

// Returns a reason when the picture looks blank and nothing when it passes. The content rectangle
// is moved into picture coordinates: contentX 110 in a window at x 100 starts at column 10. If
// 4,960 of 5,000 pixels share a colour, the share is 0.992 and the content counts as blank.
std::optional<std::string> AppDriver::blankness(const QImage& picture, const QJsonObject& place) {
  // A window whose scene was not drawn shows one flat colour where its
  // content should be.
  const QRect content(place.value("contentX").toInt() - place.value("x").toInt(),
                      place.value("contentY").toInt() - place.value("y").toInt(),
                      place.value("contentW").toInt(), place.value("contentH").toInt());
  const double contentShare = oneColourShare(picture, content);
  if (contentShare > 0.99)
    return "the window's content is blank (" + std::to_string(contentShare * 100) +
           " % one colour)";
  // A list without title items may rightly be one flat colour, so the list is judged only when
  // there are rows.
  if (named("title").empty()) return std::nullopt;
  const auto list = first("list");
  if (!list) return std::nullopt;
  // The list's position counts from the content, so it is shifted by the content's corner within
  // the picture.
  const QRect area = QRect(static_cast<int>(list->x), static_cast<int>(list->y),
                           static_cast<int>(list->w), static_cast<int>(list->h))
                         .translated(content.topLeft());
  const double listShare = oneColourShare(picture, area);
  if (listShare > 0.97)
    return "rows are listed, but the list is blank (" + std::to_string(listShare * 100) +
           " % one colour)";
  return std::nullopt;
}

// Serves start() as a condition to poll: a failed grab counts as not drawn yet, and each try
// writes to the same scratch file.
bool AppDriver::drawn() {
  QJsonObject place;
  const std::string path = home_ + "/runtime/screen.png";
  const auto picture = grabWindow(path, place);
  return picture && !blankness(*picture, place);
}

bool AppDriver::shot(const std::string& path) {
  QJsonObject place;
  const auto picture = grabWindow(path, place);
  // Saving replaces the full-screen grab with the cropped window. It happens before the blank
  // check, so a blank picture remains on disk to look at.
  if (!picture || !picture->save(QString::fromStdString(path), "PNG")) return false;
  if (const auto blank = blankness(*picture, place)) {
    // Marks the running test as failed without ending it; the caller still gets false.
    ADD_FAILURE() << path << ": " << *blank;
    return false;
  }
  return true;
}

QJsonArray AppDriver::popup() {
  return QJsonDocument::fromJson(command("popup").toUtf8()).array();
}

std::optional<QJsonObject> AppDriver::dialog() {
  const QString answer = command("dialog");
  // Any answer that is not a JSON object means that no dialog is open.
  if (!answer.startsWith('{')) return std::nullopt;
  return QJsonDocument::fromJson(answer.toUtf8()).object();
}

bool AppDriver::waitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (true) {
    // The condition is tested before the clock, so it runs at least once even with a timeout of 0,
    // and success in the last round still counts. A wait can exceed the timeout by one pause and
    // the time the condition takes.
    if (done()) return true;
    if (clock.elapsed() > timeoutMs || !running()) return false;
    QThread::msleep(250);
  }
}

std::string AppDriver::problem() const {
  // Keeps the last 4,000 bytes, since the reason for a failure tends to be printed at the end.
  return output_.right(4000).toStdString();
}

}  // namespace orv::test
