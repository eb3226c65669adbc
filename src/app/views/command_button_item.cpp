#include "views/command_button_item.h"

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QAccessible>

namespace orv {
namespace {

// Qt Quick's own interface of the button, disabled while the button takes no
// presses: while it is dimmed, and while it is not shown (itself or a parent
// hidden), which Qt Quick reports as invisible but still enabled. Then its
// press is refused. The focus is refused always: the keys belong to the
// list's focus layer, and a button holding them would leave the list without
// its keys.
class CommandButtonAccessible final : public QAccessibleQuickItem {
 public:
  explicit CommandButtonAccessible(CommandButtonItem* button) : QAccessibleQuickItem(button) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleQuickItem::state();
    if (!takesPresses()) state.disabled = true;
    return state;
  }

  void doAction(const QString& name) override {
    if (name == QAccessibleActionInterface::setFocusAction()) return;
    if (takesPresses()) QAccessibleQuickItem::doAction(name);
  }

 private:
  bool takesPresses() const {
    return isValid() && static_cast<const CommandButtonItem*>(item())->takesPresses();
  }
};

// Installed after Qt Quick's factory, so asked first; it takes only these
// buttons, and only while the item takes part in accessibility, as Qt Quick
// would.
QAccessibleInterface* commandButtonInterface(const QString&, QObject* object) {
  auto* button = qobject_cast<CommandButtonItem*>(object);
  if (!button || !QQuickItemPrivate::get(button)->isAccessible) return nullptr;
  return new CommandButtonAccessible(button);
}

}  // namespace

CommandButtonItem::CommandButtonItem(QQuickItem* parent) : QQuickRectangle(parent) {
  // Before any button's interface is asked for: an interface once made is
  // kept.
  static const bool installed = (QAccessible::installFactory(&commandButtonInterface), true);
  (void)installed;
  // Also when a parent is shown or hidden.
  connect(this, &QQuickItem::visibleChanged, this, &CommandButtonItem::tellEnabledChanged);
}

bool CommandButtonItem::takesPresses() const {
  return clickable_ && isVisible();
}

void CommandButtonItem::setClickable(bool clickable) {
  if (clickable == clickable_) return;
  clickable_ = clickable;
  emit clickableChanged();
  tellEnabledChanged();
}

void CommandButtonItem::tellEnabledChanged() {
  // Screen readers keep the states they were told; tell them this one.
  QAccessible::State changed;
  changed.disabled = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
}

}  // namespace orv
