#include "shell/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>
#include <QWindow>

#include "adapters/qt_window_ports.h"
#include "shell/window_frame.h"
#include "support/settings_store.h"

namespace orv {

MainWindow::MainWindow(SettingsStore& settings, QWidget* parent)
    : QMainWindow(parent), settings_(settings) {
  setWindowTitle("Orvellion");
  setMinimumSize(smallestSize);
  resize(firstSize);
  // Where the window system tells no work area, the desktop places the
  // window: only it knows where its panels are.
  QScreen* primary = QGuiApplication::primaryScreen();
  const bool placed = primary && QtScreens::tellsWorkArea(*primary);
  if (placed) {
    const QRect free = primary->availableGeometry();
    move(free.x() + (free.width() - width()) / 2, free.y() + (free.height() - height()) / 2);
  }
  // Dialogs may belong to other dialogs of the window: every hidden window
  // of the application is looked at.
  qApp->installEventFilter(this);
  if (auto text = settings_.string(WindowFrame::autosaveName)) {
    if (auto frame = WindowFrame::parseFrameText(*text)) {
      resize(frame->size().expandedTo(smallestSize));
      std::vector<QRect> screens;
      if (primary) screens.push_back(primary->availableGeometry());
      for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary) screens.push_back(screen->availableGeometry());
      const QRect saved(frame->topLeft(), size());
      if (placed) move(WindowFrame::placeOnScreens(saved, screens).value_or(saved.topLeft()));
    }
  }
}

void MainWindow::saveFrame() {
  settings_.setString(WindowFrame::autosaveName, WindowFrame::frameText(QRect(pos(), size())));
}

bool MainWindow::hasSheet() const {
  // Through the application's windows rather than this window's children:
  // this is asked when the focus moves, which happens inside a dialog's
  // destructor when its focused child goes, and a walk through the children
  // there steps on those already gone.
  for (const QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->windowModality() != Qt::NonModal && ownsDialog(*top)) return true;
  return false;
}

bool MainWindow::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::LayoutRequest:
      // The content's minimum changes with its screen (and the rows): the
      // window's follows, the menu bar counted.
      fitMinimumSize();
      break;
    case QEvent::Show:
    case QEvent::WindowStateChange:
      watchWindowStates();
      fitMinimumSize();
      break;
    case QEvent::Resize:
      if (comingBack_) fitMinimumSize();
      break;
    default:
      break;
  }
  return QMainWindow::event(event);
}

void MainWindow::watchWindowStates() {
  // Before the desktop answers: the size it gives comes with its answer, and
  // Qt holds that size to the minimum at once.
  if (QWindow* handle = windowHandle())
    connect(handle, &QWindow::windowStateChanged, this, &MainWindow::fitMinimumSize,
            Qt::UniqueConnection);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Hide && watched->isWidgetType()) {
    const auto* widget = static_cast<QWidget*>(watched);
    if (widget->isWindow() && ownsDialog(*widget)) {
      // Only while the keys are with the window or its dialogs: a dialog
      // that closes by itself while the person is in another window leaves
      // them there.
      if (hasKeys())
        QMetaObject::invokeMethod(this, &MainWindow::takeKeysBack, Qt::QueuedConnection);
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::ownsDialog(const QWidget& widget) const {
  if (!qobject_cast<const QDialog*>(&widget)) return false;
  for (const QWidget* up = widget.parentWidget(); up; up = up->parentWidget())
    if (up == this) return true;
  return false;
}

bool MainWindow::hasKeys() const {
  // The window system's focus, which the application's active window does
  // not follow while a menu is open (a panel opened from a menu).
  const QWindow* focus = QGuiApplication::focusWindow();
  if (!focus) return false;
  for (const QWidget* top : QApplication::topLevelWidgets()) {
    if (top->windowHandle() != focus) continue;
    // A pop-up (a menu, a panel's completion list) holds the keys for the
    // window it opened over, and may still hold them when that window closes
    // right after it (a path typed and taken with Return).
    const QWidget* holder = top->windowType() == Qt::Popup ? openedOver(*top) : top;
    return holder && (holder == this || ownsDialog(*holder));
  }
  return false;
}

const QWidget* MainWindow::openedOver(const QWidget& popup) {
  // A completion list has no parent; the field it completes is its focus
  // proxy.
  const QWidget* anchor = popup.parentWidget() ? popup.parentWidget() : popup.focusProxy();
  return anchor ? anchor->window() : nullptr;
}

void MainWindow::takeKeysBack() {
  if (isVisible()) takeKeys();
}

void MainWindow::takeKeys() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != this && modal->isVisible()) {
    modal->activateWindow();
    return;
  }
  activateWindow();
  if (QWidget* content = centralWidget()) content->setFocus(Qt::ActiveWindowFocusReason);
}

void MainWindow::fitMinimumSize() {
  // The fixed smallest size within the screen, the window system's frame
  // counted: the content's own minimum already follows the screen.
  QSize smallest = smallestSize;
  if (QScreen* at = screen()) {
    const QSize frame = frameGeometry().size() - size();
    smallest = smallest.boundedTo(QtScreens::usableArea(*at).size() - frame);
  }
  QSize wanted = smallest;
  if (QLayout* frame = layout()) wanted = wanted.expandedTo(frame->totalMinimumSize());
  const QWindow* handle = windowHandle();
  const Qt::WindowStates states = handle ? handle->windowStates() : windowState();
  QSize minimum = wanted;
  if (states & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
    // Not empty: an empty minimum would give the layout's own back.
    minimum = QSize(1, 1);
    comingBack_ = true;
  } else if (comingBack_) {
    if (width() >= wanted.width() && height() >= wanted.height())
      comingBack_ = false;
    else
      minimum = wanted.boundedTo(size());
  }
  if (minimumSize() != minimum) setMinimumSize(minimum);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  saveFrame();
  emit closing();
  QMainWindow::closeEvent(event);
}

void applyDarkAppearance(QApplication& app) {
  if (QStyle* fusion = QStyleFactory::create("Fusion")) app.setStyle(fusion);
  QPalette p;
  const QColor window(0x2b, 0x2b, 0x2d), base(0x1e, 0x1e, 0x20), text(0xe8, 0xe8, 0xea);
  const QColor dimmed(0x80, 0x80, 0x84), accent(0x3d, 0x7e, 0xd8);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, dimmed);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Link, accent.lighter(130));
  p.setColor(QPalette::Highlight, accent);
  p.setColor(QPalette::HighlightedText, Qt::white);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, dimmed);
  app.setPalette(p);
}

}  // namespace orv
