#include "adapters/qt_window_ports.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QWindow>

#include "support/path_parts.h"
#include "views/file_link.h"

namespace orv {

namespace {

QString qt(const std::string& text) {
  return QString::fromStdString(text);
}

// A file dialog whose Open takes what is chosen, folders included; Qt's own
// would open a chosen folder instead of returning it.
class FilesAndFoldersDialog final : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    const QStringList chosen = selectedFiles();
    const bool allThere = !chosen.isEmpty() &&
                          std::all_of(chosen.begin(), chosen.end(),
                                      [](const QString& path) { return QFileInfo::exists(path); });
    if (allThere) {
      QDialog::accept();
    } else {
      QFileDialog::accept();
    }
  }
};

// Qt's own panel opens too small for its columns ("556…KiB", "MP3…dio")
// and for a long filter's name: it opens larger, within the screen, and
// the columns beside the names widen to what they show each time a folder is
// listed, the names taking the width left (a column a person made wider
// stays so).
void sizeForItsColumns(QFileDialog& dialog, QWidget& window) {
  QSize size(980, 600);
  if (QScreen* screen = window.screen())
    size = size.boundedTo(screen->availableGeometry().size() * 0.9);
  dialog.resize(size);
  auto* files = dialog.findChild<QFileSystemModel*>();
  auto* tree = dialog.findChild<QTreeView*>("treeView");
  if (!files || !tree) return;
  tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  QPointer<QTreeView> view(tree);
  QObject::connect(files, &QFileSystemModel::directoryLoaded, &dialog, [view] {
    // Once the loaded rows have reached the view.
    QTimer::singleShot(0, view, [view] {
      if (!view) return;
      QHeaderView* header = view->header();
      const QAbstractItemView* rows = view;
      for (int column = 1; column < header->count(); ++column) {
        const int wanted =
            std::max(header->sectionSizeHint(column), rows->sizeHintForColumn(column));
        if (wanted > view->columnWidth(column)) view->setColumnWidth(column, wanted);
      }
    });
  });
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
  const std::size_t escape = request.escapeButton < titles.size() ? request.escapeButton : 0;
  std::vector<QAbstractButton*> buttons;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    auto role = i == escape && i != 0 ? QMessageBox::RejectRole
                : i == 0              ? QMessageBox::AcceptRole
                                      : QMessageBox::ActionRole;
    buttons.push_back(box->addButton(qt(titles[i]), role));
  }
  box->setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
  // Without this, Escape and the close button would click the first button
  // of the reject role, which for an error's second button is its action.
  box->setEscapeButton(buttons[escape]);
  box->setWindowModality(Qt::WindowModal);
  QObject::connect(box, &QMessageBox::finished, box,
                   [box, buttons, escape, done = std::move(done)](int) {
                     if (!done) return;
                     auto* clicked = box->clickedButton();
                     int index = static_cast<int>(escape);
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
  const bool filesAndFolders = request.chooseFiles && request.chooseFolders;
  QFileDialog* dialog =
      filesAndFolders ? new FilesAndFoldersDialog(window_) : new QFileDialog(window_);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The desktop's own panel cannot choose files and folders at once.
  if (filesAndFolders) dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setWindowTitle(qt(request.message));
  dialog->setLabelText(QFileDialog::LookIn, qt(request.message));
  if (!request.prompt.empty()) dialog->setLabelText(QFileDialog::Accept, qt(request.prompt));
  if (!request.startFolder.empty()) dialog->setDirectory(qt(request.startFolder));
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
  sizeForItsColumns(*dialog, *window_);
  if (auto* lookIn = dialog->findChild<QLabel*>("lookInLabel")) {
    // The message holds a song's name: never read as markup. A long one
    // wraps rather than widen the column it shares with the file name and
    // the filter, which would cut them.
    lookIn->setTextFormat(Qt::PlainText);
    lookIn->setWordWrap(true);
    lookIn->setMaximumWidth(dialog->width() * 2 / 5);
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

void QtClipboard::setPath(const std::string& path) {
  auto* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  auto* data = new QMimeData;
  data->setData(QStringLiteral("text/plain"), QByteArray::fromStdString(path));
  data->setData(QStringLiteral("text/uri-list"), FileLink::link(path).toEncoded() + "\r\n");
  clipboard->setMimeData(data);
}

bool QtFileReveal::reveal(const std::string& path) {
  // Links made from the path's bytes: a name that is not UTF-8, read as
  // text, would name another file.
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                     "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  call << QStringList{QString::fromLatin1(FileLink::link(path).toEncoded())} << QString();
  QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
  if (reply.type() == QDBusMessage::ReplyMessage) return true;
  return QDesktopServices::openUrl(FileLink::link(PathParts::parentFolder(path)));
}

QtScreens::QtScreens(QWidget& window, std::optional<bool> workAreaTold)
    : window_(&window), workAreaTold_(workAreaTold) {
  window.installEventFilter(this);
}

bool QtScreens::tellsWorkArea(const QScreen& screen) {
  const QString platform = QGuiApplication::platformName();
  if (platform.startsWith(QLatin1String("wayland"))) return false;
  // An X server of a Wayland session (XWayland) whose compositor tells its X
  // clients no work area leaves the whole screen available.
  if (platform == QLatin1String("xcb") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    return screen.availableGeometry() != screen.geometry();
  return true;
}

QRect QtScreens::usableArea(const QScreen& screen) {
  return usableArea(screen, tellsWorkArea(screen));
}

QRect QtScreens::usableArea(const QScreen& screen, bool workAreaTold) {
  const QRect available = screen.availableGeometry();
  if (workAreaTold) return available;
  return available.adjusted(0, 0, 0, -std::min(untoldPanelRoom, available.height() / 2));
}

bool QtScreens::told(const QScreen& screen) const {
  return workAreaTold_.value_or(tellsWorkArea(screen));
}

std::optional<double> QtScreens::availableContentHeight() const {
  if (!window_) return std::nullopt;
  QScreen* screen = window_->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return std::nullopt;
  return usableArea(*screen, told(*screen)).height() - chromeHeight();
}

int QtScreens::chromeHeight() const {
  if (!window_) return 0;
  int chrome = window_->frameGeometry().height() - window_->geometry().height();
  // The menu bar lies above the content, inside the window.
  if (auto* main = qobject_cast<QMainWindow*>(window_.data())) {
    if (QWidget* bar = main->menuWidget(); bar && !bar->isHidden())
      chrome += std::max(bar->height(), bar->sizeHint().height());
  }
  return chrome;
}

void QtScreens::watch(std::function<void()> changed) {
  changed_ = std::move(changed);
}

std::optional<QRect> QtScreens::fittedFrame(const QRect& frame, const QRect& available) {
  const int top = available.y();
  const int bottom = available.y() + available.height();
  const int frameBottom = frame.y() + frame.height();
  if (frame.y() >= top && frameBottom <= bottom) return std::nullopt;
  const int height = std::min(frame.height(), available.height());
  // The bottom edge stays where it is unless it lies below the area; the
  // top edge never lies above it.
  const int newBottom = std::max(top + height, std::min(bottom, frameBottom));
  return QRect(frame.x(), newBottom - height, frame.width(), height);
}

void QtScreens::fitWindowSoon() {
  QTimer::singleShot(0, this, &QtScreens::fitWindow);
}

void QtScreens::fitWindow() {
  if (!window_) return;
  if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
    return;
  QScreen* screen = window_->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const bool workAreaTold = told(*screen);
  const QRect available = usableArea(*screen, workAreaTold);
  const QRect frame = window_->frameGeometry();
  // The window is sized by its content, the frame's chrome aside; a move
  // places the frame.
  const int chrome = frame.height() - window_->geometry().height();
  if (!workAreaTold) {
    // The desktop alone knows where its panels are, and places the window
    // between them: only the window's height is fitted.
    if (frame.height() > available.height())
      window_->resize(window_->width(), std::max(1, available.height() - chrome));
    return;
  }
  const auto fitted = fittedFrame(frame, available);
  if (!fitted) return;
  window_->resize(window_->width(), std::max(1, fitted->height() - chrome));
  // A minimum height taller than the area keeps the top edge on it.
  const int height = window_->frameGeometry().height();
  const int bottom = fitted->y() + fitted->height();
  window_->move(fitted->x(), std::max(available.y(), bottom - height));
}

bool QtScreens::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || !changed_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::ScreenChangeInternal:
      chrome_ = chromeHeight();
      changed_();
      break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Paint:
      // The window manager frames the window only after it is shown (its
      // frame is known by the first paint, which need not come with a move),
      // and may frame it anew later: its title bar counts from then on.
      if (const int chrome = chromeHeight(); chrome != chrome_) {
        chrome_ = chrome;
        changed_();
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace orv
