#include "shell/support_mail_prompt.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include "shell/main_window.h"
#include "shell/support_contact.h"

namespace orv {

namespace {

QString qtText(const std::string& s) {
  return QString::fromStdString(s);
}

void showDidNotOpen(QWidget* parent, const std::string& address) {
  auto* box = new QMessageBox(parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setObjectName("mailAppDidNotOpen");
  box->setTextFormat(Qt::PlainText);
  box->setIcon(QMessageBox::Warning);
  box->setText("The mail app did not open");
  box->setInformativeText(qtText(SupportContact::mailAppDidNotOpenText(address)));
  box->addButton("OK", QMessageBox::AcceptRole);
  // open() would make it window-modal.
  box->setWindowModality(Qt::ApplicationModal);
  box->show();
}

}  // namespace

bool SupportMailPrompt::openMailLink(const std::string& link) {
  const QUrl url(qtText(link), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != "mailto") return false;
  return QDesktopServices::openUrl(url);
}

void SupportMailPrompt::copyToClipboard(const QString& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

QMessageBox* SupportMailPrompt::present(const std::optional<std::string>& link, const QString& body,
                                        bool isReport, bool withDetails, MainWindow* window,
                                        const std::optional<std::string>& mailApp, OpenLink open,
                                        CopyText copy, const std::string& address) {
  copy(body);
  auto* box = new QMessageBox(window);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setObjectName("supportMailPrompt");
  box->setTextFormat(Qt::PlainText);
  box->setText(isReport ? "Your report is copied" : "Your message is copied");
  box->setInformativeText(
      qtText(SupportContact::copiedText(isReport, withDetails, mailApp, address)));
  QPushButton* openButton = nullptr;
  if (mailApp) {
    openButton = box->addButton("Open in " + qtText(*mailApp), QMessageBox::AcceptRole);
    QPushButton* done = box->addButton("Done", QMessageBox::RejectRole);
    box->setDefaultButton(openButton);
    box->setEscapeButton(done);
  } else {
    QPushButton* done = box->addButton("Done", QMessageBox::AcceptRole);
    box->setDefaultButton(done);
    box->setEscapeButton(done);
  }
  const bool sheet = window && !window->hasSheet();
  QObject::connect(box, &QMessageBox::buttonClicked, box,
                   [box, openButton, link, open, address](QAbstractButton* clicked) {
                     if (!openButton || clicked != openButton) return;
                     // No link could be formed, or the mail application
                     // would not take it: say so rather than close quietly.
                     if (!link || !open(*link)) showDidNotOpen(box->parentWidget(), address);
                   });
  if (sheet) {
    box->open();
  } else {
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
  }
  return box;
}

std::string desktopEntryName(const QString& entryId) {
  QString fallback = entryId;
  if (fallback.endsWith(".desktop")) fallback.chop(8);
  const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entryId);
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
    return fallback.toStdString();
  bool inEntry = false;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine(64 * 1024)).trimmed();
    if (line.startsWith('[')) {
      inEntry = line == "[Desktop Entry]";
    } else if (inEntry && line.startsWith("Name=")) {
      const QString name = line.mid(5).trimmed();
      if (!name.isEmpty()) return name.toStdString();
    }
  }
  return fallback.toStdString();
}

std::optional<std::string> defaultMailAppName() {
  QProcess xdgMime;
  xdgMime.start("xdg-mime", {"query", "default", "x-scheme-handler/mailto"});
  if (!xdgMime.waitForFinished(3000)) {
    xdgMime.kill();
    xdgMime.waitForFinished(1000);
    return std::nullopt;
  }
  if (xdgMime.exitStatus() != QProcess::NormalExit || xdgMime.exitCode() != 0) return std::nullopt;
  const QString id = QString::fromUtf8(xdgMime.readAllStandardOutput()).trimmed();
  if (id.isEmpty() || id.contains('/') || !id.endsWith(".desktop")) return std::nullopt;
  return desktopEntryName(id);
}

}  // namespace orv
