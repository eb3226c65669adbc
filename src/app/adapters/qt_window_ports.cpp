#include "adapters/qt_window_ports.h"

#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QWindow>

namespace orv {

namespace {

QString qt(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

bool QtAlerts::sheetShown() const {
  if (!window_) return false;
  QWidget* modal = QApplication::activeModalWidget();
  return modal && modal != window_ && modal->isVisible();
}

void QtAlerts::present(const AlertRequest& request, std::function<void(int)> done) {
  if (!window_) return;
  auto* box = new QMessageBox(window_);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setIcon(request.style == AlertRequest::Style::warning ? QMessageBox::Warning
                                                             : QMessageBox::Information);
  box->setTextFormat(Qt::PlainText);
  box->setText(qt(request.title));
  box->setInformativeText(qt(request.informative));
  // The informative label is made after the text format was set, and
  // messages hold song names and answers: never read as markup or links.
  for (auto* label : box->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  auto titles = request.buttons.empty() ? std::vector<std::string>{"OK"} : request.buttons;
  std::vector<QAbstractButton*> buttons;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
    buttons.push_back(box->addButton(qt(titles[i]), role));
  }
  box->setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
  box->setWindowModality(Qt::WindowModal);
  QObject::connect(box, &QMessageBox::finished, box, [box, buttons, done = std::move(done)](int) {
    if (!done) return;
    auto* clicked = box->clickedButton();
    int index = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i] == clicked) index = static_cast<int>(i);
    }
    done(index);
  });
  box->open();
}

void QtOpenPanel::choose(const OpenPanelRequest& request,
                         std::function<void(std::vector<std::string>)> done) {
  if (!window_) return;
  auto* dialog = new QFileDialog(window_);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(qt(request.message));
  dialog->setLabelText(QFileDialog::LookIn, qt(request.message));
  if (!request.prompt.empty()) dialog->setLabelText(QFileDialog::Accept, qt(request.prompt));
  if (!request.chooseFiles) {
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
  } else {
    dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!request.extensions.empty()) {
      QStringList patterns;
      for (const auto& extension : request.extensions) patterns << "*." + qt(extension);
      const QString name = request.filterName.empty() ? "Audio files" : qt(request.filterName);
      dialog->setNameFilter(name + " (" + patterns.join(' ') + ")");
    }
  }
  dialog->setWindowModality(Qt::WindowModal);
  QObject::connect(dialog, &QFileDialog::finished, dialog,
                   [dialog, done = std::move(done)](int result) {
                     std::vector<std::string> paths;
                     if (result == QDialog::Accepted) {
                       for (const auto& file : dialog->selectedFiles()) {
                         paths.push_back(file.toStdString());
                       }
                     }
                     done(std::move(paths));
                   });
  dialog->open();
}

void QtClipboard::setText(const std::string& text) {
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(qt(text));
}

void QtFileReveal::reveal(const std::string& path) {
  const QUrl url = QUrl::fromLocalFile(qt(path));
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                     "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  call << QStringList{url.toString()} << QString();
  QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
  if (reply.type() == QDBusMessage::ReplyMessage) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(qt(path)).absolutePath()));
}

QtKeepAwake::QtKeepAwake() = default;

QtKeepAwake::~QtKeepAwake() {
  end();
}

void QtKeepAwake::begin(const std::string& reason) {
  if (fd_ >= 0) return;
  QDBusMessage call =
      QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                     "org.freedesktop.login1.Manager", "Inhibit");
  call << QString("idle:sleep") << QString("Orvellion") << qt(reason) << QString("block");
  QDBusReply<QDBusUnixFileDescriptor> reply =
      QDBusConnection::systemBus().call(call, QDBus::Block, 2000);
  if (!reply.isValid() || !reply.value().isValid()) return;
  fd_ = ::dup(reply.value().fileDescriptor());
}

void QtKeepAwake::end() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<double> QtScreens::availableContentHeight() const {
  if (!window_) return std::nullopt;
  QScreen* screen = window_->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return std::nullopt;
  const double chrome = window_->frameGeometry().height() - window_->geometry().height();
  return screen->availableGeometry().height() - chrome;
}

}  // namespace orv
