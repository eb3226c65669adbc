#include "views/copy_drops.h"

#include <QDropEvent>
#include <QWidget>
#include <QWindow>

namespace orv {
namespace {

// The actions a drag's source offers, a member QDropEvent shows only to the
// types derived from it.
struct OfferedActions : QDropEvent {
  static Qt::DropActions QDropEvent::*member() { return &OfferedActions::m_actions; }
};

void allowCopy(QDropEvent& event) {
  event.*OfferedActions::member() |= Qt::CopyAction;
}

}  // namespace

CopyDrops::CopyDrops(QWidget& widget) : QObject(&widget), widget_(widget) {
  widget_.installEventFilter(this);
  watchWindow();
}

void CopyDrops::watchWindow() {
  QWindow* window = widget_.window()->windowHandle();
  if (!window || window == window_) return;
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  window_->installEventFilter(this);
}

bool CopyDrops::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &widget_ && event->type() == QEvent::Show) {
    watchWindow();
  } else if (watched == window_ &&
             (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
              event->type() == QEvent::Drop)) {
    allowCopy(*static_cast<QDropEvent*>(event));
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace orv
