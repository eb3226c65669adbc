#pragma once

#include <QtQml/qqmlregistration.h>
#include <QtQuick/private/qquickrectangle_p.h>

namespace orv {

// The face of one of the review window's buttons: the pill buttons, the tabs,
// and a song row's buttons, pills and match pull-down. `clickable` says
// whether the button takes presses now: a dimmed button stays on screen with
// its tooltip, but its clicks do nothing, and screen readers find it disabled
// (not enabled, not sensitive) with a press that does nothing. So they find a
// button that is not shown (hidden itself or by a parent: a command this
// desktop does not offer, a row's button its song does not have), which
// stays in their tree. No button takes the keyboard focus from a screen
// reader: the keys belong to the list.
//
// Qt Quick reports no disabled state of its own for an item, and a button
// left enabled keeps its tooltip on hover, hence the flag of our own.
class CommandButtonItem : public QQuickRectangle {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool clickable READ clickable WRITE setClickable NOTIFY clickableChanged)

 public:
  explicit CommandButtonItem(QQuickItem* parent = nullptr);

  bool clickable() const { return clickable_; }
  void setClickable(bool clickable);
  // Clickable and shown.
  bool takesPresses() const;

 signals:
  void clickableChanged();

 private:
  // Tells screen readers that the enabled state may have changed.
  void tellEnabledChanged();

  bool clickable_ = true;
};

}  // namespace orv
