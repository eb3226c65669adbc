#include "views/song_row_item.h"

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QAccessible>

namespace orv {
namespace {

// Qt Quick's own interface of the row, with the row's commands added to its
// actions. Qt Quick's `Accessible` properties offer only fixed actions
// (press, toggle...), so the named ones come from here. A row that is not
// shown (the song part of an album header's line), which Qt Quick reports as
// invisible but still enabled, is disabled and offers no action.
class SongRowAccessible final : public QAccessibleQuickItem {
 public:
  explicit SongRowAccessible(SongRowItem* row) : QAccessibleQuickItem(row) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleQuickItem::state();
    if (!shownRow()) state.disabled = true;
    return state;
  }

  QStringList actionNames() const override {
    const SongRowItem* row = shownRow();
    if (!row) return {};
    QStringList names = QAccessibleQuickItem::actionNames();
    for (const RowCommand& command : row->spokenCommands()) names << command.title;
    return names;
  }

  void doAction(const QString& name) override {
    const SongRowItem* row = shownRow();
    if (!row) return;
    if (!row->runCommand(name)) QAccessibleQuickItem::doAction(name);
  }

 private:
  const SongRowItem* shownRow() const {
    auto* row = isValid() ? static_cast<SongRowItem*>(item()) : nullptr;
    return row && row->isVisible() ? row : nullptr;
  }
};

// Qt Quick installs its factory when its library loads; this one, installed
// later, is asked first. It takes only song rows, and only as Qt Quick
// would: while the item takes part in accessibility.
QAccessibleInterface* songRowInterface(const QString&, QObject* object) {
  auto* row = qobject_cast<SongRowItem*>(object);
  if (!row || !QQuickItemPrivate::get(row)->isAccessible) return nullptr;
  return new SongRowAccessible(row);
}

}  // namespace

SongRowItem::SongRowItem(QQuickItem* parent) : QQuickItem(parent) {
  // Before any row's interface is asked for: an interface once made is kept.
  static const bool installed = (QAccessible::installFactory(&songRowInterface), true);
  (void)installed;
  // Screen readers keep the states they were told: a row shown or hidden
  // (itself or with a parent) is enabled or not.
  connect(this, &QQuickItem::visibleChanged, this, [this] {
    QAccessible::State changed;
    changed.disabled = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
  });
}

void SongRowItem::setDisplayId(qint64 id) {
  if (id == displayId_) return;
  displayId_ = id;
  emit displayIdChanged();
}

void SongRowItem::setMenus(ReviewMenus* menus) {
  if (menus == menus_) return;
  menus_ = menus;
  emit menusChanged();
}

std::vector<RowCommand> SongRowItem::spokenCommands() const {
  if (!menus_) return {};
  return spokenOrder(menus_->commandsOf(displayId_));
}

bool SongRowItem::runCommand(const QString& title) const {
  return menus_ && menus_->runCommand(displayId_, title);
}

}  // namespace orv
