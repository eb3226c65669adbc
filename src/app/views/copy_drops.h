#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace orv {

// Lets the window of a widget take every drop as a copy. Qt allows a drop
// only the actions its source offers, so a drop from a source that offers to
// move its files only could be taken as nothing but a move, and a source told
// that its file was moved may remove or hide it. The X drag protocol lets a
// target answer with a copy whatever the source offered: each drag event that
// reaches the window allows the copy action before its widgets see it, and
// the views then take the drop as a copy. The window is the one the widget
// is shown in, found again whenever the widget is shown.
class CopyDrops : public QObject {
 public:
  explicit CopyDrops(QWidget& widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watchWindow();

  QWidget& widget_;
  QPointer<QWindow> window_;
};

}  // namespace orv
