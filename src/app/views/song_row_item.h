#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>
#include <vector>

#include "views/review_menus.h"
#include "views/review_row_commands.h"

namespace orv {

// The root item of a song row in the review list. Screen readers find the
// row's commands as the row's own actions: the same commands its context
// menu lists now (`ReviewMenus::commandsOf`), offered from the last entry
// up, each calling its callback with this row's id, whichever row is
// selected. The row's name, role, selected state, children and press action
// stay those of Qt Quick's `Accessible` properties. A row that is not shown
// (itself or a parent hidden) is disabled and offers no action.
//
// Delegates are reused: the row reads its commands from its display id at
// the moment a screen reader asks.
class SongRowItem : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(qint64 displayId READ displayId WRITE setDisplayId NOTIFY displayIdChanged REQUIRED)
  Q_PROPERTY(orv::ReviewMenus* menus READ menus WRITE setMenus NOTIFY menusChanged)

 public:
  explicit SongRowItem(QQuickItem* parent = nullptr);

  qint64 displayId() const { return displayId_; }
  void setDisplayId(qint64 id);
  ReviewMenus* menus() const { return menus_; }
  void setMenus(ReviewMenus* menus);

  // The commands offered to screen readers now, in their order; none for a
  // line that shows no song.
  std::vector<RowCommand> spokenCommands() const;
  // Runs the command of that title when the row offers it now; answers
  // whether it ran.
  bool runCommand(const QString& title) const;

 signals:
  void displayIdChanged();
  void menusChanged();

 private:
  qint64 displayId_ = -1;
  QPointer<ReviewMenus> menus_;
};

}  // namespace orv
