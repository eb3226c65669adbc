#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace orv {

class MainWindow;

// What the menus do, handed in by whoever builds them. An empty function
// leaves its command without effect (and Undo disabled).
struct MenuCommands {
  // Whether the review controller has an applied step it can undo (its undo
  // history is open and holds a step).
  std::function<bool()> canUndo;
  std::function<void()> undo;
  std::function<void()> reportBug;
  std::function<void()> contactSupport;
  std::function<void()> editFanartKey;
  std::function<void()> editAcoustIDKey;
};

// The application's menu bar: an application menu, Edit (with an Undo for
// applied tag writes), Window and Help with the two support commands, plus
// the personal-key items. It adds only what is missing, so a menu bar that
// already holds some of it keeps its own items. Commands that concern the
// Music application have no place on Linux and are never added.
//
// Items are told apart by object name, the name of what they do
// ("about", "editFanartKey", "menuUndo", …).
class AppMenus : public QObject {
  Q_OBJECT

 public:
  AppMenus(MainWindow& window, MenuCommands commands, QObject* parent = nullptr);

  // Completes the window's menu bar; running it again adds nothing.
  void install();

  // The menu of the first item titled exactly `title`, made and appended
  // when there is none.
  static QMenu* submenu(const QString& title, QMenuBar& bar);
  // The first action of `menu` with this object name, or null.
  static QAction* findAction(const QMenu& menu, const QString& name);

  // Sets Undo's enabled state by the rule of `undoEnabled`.
  void validate();
  // Brings Undo's state up to date just before a key is matched against the
  // shortcuts, so that its key works without opening the menu first.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // With a text field focused: whether it has typing to undo. Otherwise:
  // whether the controller can undo and no sheet is open on the window.
  bool undoEnabled() const;
  // Undo from the menu: the focused text field's typing, else the newest
  // applied step.
  void menuUndo();

  QAction* undoAction() const { return undo_; }

 private:
  void installStandardMenus(QMenuBar& bar);
  void fillApplicationMenu(QMenu& menu);
  QMenu* makeEditMenu(QWidget* parent);
  QMenu* makeWindowMenu(QWidget* parent);
  void showAbout();

  MainWindow& window_;
  MenuCommands commands_;
  QPointer<QAction> undo_;
};

// Sends a standard edit command (cut, copy, paste, selectAll, redo, undo) to
// the focused text field; false when no text field has the focus.
bool sendEditCommand(const char* command);

}  // namespace orv
