#include "views/song_row_item.h"

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QAccessible>

namespace orv {
namespace {

// Qt Quick's own interface of the row, with the row's commands added to its
// actions. Qt Quick's `Accessible` properties offer only fixed actions
// (press, toggle...), so the named ones come from here.
class SongRowAccessible final : public QAccessibleQuickItem {
 public:
  explicit SongRowAccessible(SongRowItem* row) : QAccessibleQuickItem(row) {}

  QStringList actionNames() const override {
    QStringList names = QAccessibleQuickItem::actionNames();
    if (const SongRowItem* row = songRow()) {
      for (const RowCommand& command : row->spokenCommands()) names << command.title;
    }
    return names;
  }

  void doAction(const QString& name) override {
    const SongRowItem* row = songRow();
    if (!row) return;
    if (!row->runCommand(name)) QAccessibleQuickItem::doAction(name);
  }

 private:
  const SongRowItem* songRow() const {
    return isValid() ? static_cast<SongRowItem*>(item()) : nullptr;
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
