#pragma once

#include <QtQml/qqmlregistration.h>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <functional>

#include "review/review_display.h"
#include "views/review_row_commands.h"

class QWidget;

namespace orv {

class ReviewActions;
class ReviewViewState;

// The menus of the rows: the match picker's list of candidates and a song's
// context menu. They are real menus, shown by C++ at the control that asked
// (a QML popup could not leave the list's widget), and every entry ends in
// a callback of the actions object. Texts from tags and answers are shown as
// typed: an "&" stays an "&".
class ReviewMenus : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The review window makes its one menus object.")
  Q_PROPERTY(bool musicCommandsShown READ musicCommandsShown NOTIFY musicCommandsShownChanged)

 public:
  // `host` is the widget the QML scene is drawn in: scene points map to the
  // screen through it, and it takes the keyboard focus back when a menu
  // closes.
  ReviewMenus(ReviewViewState& state, ReviewActions& actions, QWidget& host,
              QObject* parent = nullptr);

  // The menu of a row's candidates, in order, the one in force checked;
  // choosing one picks its id.
  QMenu* matchMenu(const ReviewDisplay& display, QWidget* parent) const;
  // A song's context menu: its row commands (`rowCommands`), each with its
  // tooltip.
  QMenu* contextMenu(const ReviewDisplay& display, QWidget* parent) const;

  // The row commands of the song with this id as its menu lists them now;
  // none for an id that names no song.
  std::vector<RowCommand> commandsOf(qint64 id) const;
  // Runs the command of that title for the song with this id when its menu
  // lists it now; answers whether it ran.
  bool runCommand(qint64 id, const QString& title) const;

  // Shows the menu of the song with this id at a point of the QML scene.
  Q_INVOKABLE void showMatchMenu(qint64 id, double sceneX, double sceneY);
  Q_INVOKABLE void showContextMenu(qint64 id, double sceneX, double sceneY);

  QMenu* openMenu() const { return open_; }
  bool musicCommandsShown() const { return musicShown_; }
  void setMusicCommandsShown(bool shown);

  // A menu entry's text for a text from tags: "&" is not a mnemonic.
  static QString plainEntry(const std::string& text);

 signals:
  void musicCommandsShownChanged();
  // A menu closed: the keys go back to the list.
  void menuClosed();

 private:
  void show(QMenu* menu, double sceneX, double sceneY);

  ReviewViewState& state_;
  ReviewActions& actions_;
  QWidget& host_;
  QPointer<QMenu> open_;
  bool musicShown_ = false;
};

}  // namespace orv
