#include "shell/app_menus.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "artwork/fanart_key_prompt.h"
#include "shell/build_info.h"
#include "shell/main_window.h"

namespace orv {

namespace {

QAction* addItem(QMenu& menu, const QString& title, const QString& name,
                 const QKeySequence& key = {}) {
  QAction* action = menu.addAction(title);
  action->setObjectName(name);
  if (!key.isEmpty()) action->setShortcut(key);
  return action;
}

QMenu* applicationMenuOf(QMenuBar& bar) {
  const auto actions = bar.actions();
  if (actions.isEmpty()) return nullptr;
  QMenu* menu = actions.first()->menu();
  if (!menu || actions.first()->text() == "Help") return nullptr;
  return menu;
}

bool hasItemTitled(QMenuBar& bar, const QString& title) {
  for (QAction* action : bar.actions())
    if (action->text() == title) return true;
  return false;
}

}  // namespace

bool sendEditCommand(const char* command) {
  QWidget* focus = QApplication::focusWidget();
  if (!qobject_cast<QLineEdit*>(focus) && !qobject_cast<QTextEdit*>(focus) &&
      !qobject_cast<QPlainTextEdit*>(focus))
    return false;
  return QMetaObject::invokeMethod(focus, command);
}

AppMenus::AppMenus(MainWindow& window, MenuCommands commands, QObject* parent)
    : QObject(parent), window_(window), commands_(std::move(commands)) {
  // On the next turn of the event loop: the focus also moves while a window
  // is being destroyed, when nothing may look through it.
  connect(qApp, &QApplication::focusChanged, this,
          [this] { QMetaObject::invokeMethod(this, &AppMenus::validate, Qt::QueuedConnection); });
}

QMenu* AppMenus::submenu(const QString& title, QMenuBar& bar) {
  for (QAction* action : bar.actions())
    if (action->text() == title && action->menu()) return action->menu();
  QMenu* menu = new QMenu(title, &bar);
  bar.addMenu(menu);
  return menu;
}

QAction* AppMenus::findAction(const QMenu& menu, const QString& name) {
  for (QAction* action : menu.actions())
    if (action->objectName() == name) return action;
  return nullptr;
}

void AppMenus::install() {
  QMenuBar& bar = *window_.menuBar();
  installStandardMenus(bar);

  QMenu* help = submenu("Help", bar);
  if (!findAction(*help, "reportBug")) {
    QAction* report = addItem(*help, "Report a Bug\u2026", "reportBug");
    report->setToolTip(
        "Copies a report for Orvellion support, with room for your notes and this computer's "
        "details, and shows where to send it.");
    connect(report, &QAction::triggered, this, [this] {
      if (commands_.reportBug) commands_.reportBug();
    });
    QAction* contact = addItem(*help, "Contact Support\u2026", "contactSupport");
    contact->setToolTip("Copies a message for Orvellion support and shows where to send it.");
    connect(contact, &QAction::triggered, this, [this] {
      if (commands_.contactSupport) commands_.contactSupport();
    });
  }
  for (QMenu* menu : bar.findChildren<QMenu*>()) menu->setToolTipsVisible(true);

  QMenu* app = applicationMenuOf(bar);
  if (!app || findAction(*app, "editFanartKey")) return;
  const QString service = FanartKeyPrompt::defaultDisplayName;
  QAction* fanart = new QAction(service + " Personal Key\u2026", app);
  fanart->setObjectName("editFanartKey");
  fanart->setToolTip("Add your own " + service +
                     " personal key (optional): newly added covers arrive sooner.");
  connect(fanart, &QAction::triggered, this, [this] {
    if (commands_.editFanartKey) commands_.editFanartKey();
  });
  QAction* acoustid = new QAction("AcoustID Key\u2026", app);
  acoustid->setObjectName("editAcoustIDKey");
  acoustid->setToolTip(
      "Add your own AcoustID key (optional): with it Orvellion recognises songs by their "
      "sound.");
  connect(acoustid, &QAction::triggered, this, [this] {
    if (commands_.editAcoustIDKey) commands_.editAcoustIDKey();
  });

  const auto items = app->actions();
  QAction* before = items.isEmpty() ? nullptr : items.first();
  for (int i = 0; i < items.size(); ++i) {
    if (items[i]->objectName() == "about") {
      before = i + 1 < items.size() ? items[i + 1] : nullptr;
      break;
    }
  }
  app->insertAction(before, fanart);
  app->insertAction(before, acoustid);
}

void AppMenus::installStandardMenus(QMenuBar& bar) {
  QMenu* app = applicationMenuOf(bar);
  if (!app) {
    app = new QMenu("Orvellion", &bar);
    const auto actions = bar.actions();
    bar.insertMenu(actions.isEmpty() ? nullptr : actions.first(), app);
  }
  if (app->actions().isEmpty()) fillApplicationMenu(*app);

  const auto actions = bar.actions();
  int position = actions.indexOf(app->menuAction());
  position = position < 0 ? 1 : position + 1;
  for (const QString& title : {QString("Edit"), QString("Window")}) {
    if (hasItemTitled(bar, title)) continue;
    QMenu* menu = title == "Edit" ? makeEditMenu(&bar) : makeWindowMenu(&bar);
    const auto now = bar.actions();
    bar.insertMenu(position < now.size() ? now[position] : nullptr, menu);
    ++position;
  }
}

void AppMenus::fillApplicationMenu(QMenu& menu) {
  connect(addItem(menu, "About Orvellion", "about"), &QAction::triggered, this,
          [this] { showAbout(); });
  menu.addSeparator();
  connect(addItem(menu, "Hide Orvellion", "hide", QKeySequence("Ctrl+H")), &QAction::triggered,
          &window_, &QWidget::showMinimized);
  menu.addSeparator();
  QAction* quit = addItem(menu, "Quit Orvellion", "terminate", QKeySequence("Ctrl+Q"));
  quit->setMenuRole(QAction::QuitRole);
  connect(quit, &QAction::triggered, &window_, &QWidget::close);
}

QMenu* AppMenus::makeEditMenu(QWidget* parent) {
  QMenu* edit = new QMenu("Edit", parent);
  undo_ = addItem(*edit, "Undo", "menuUndo", QKeySequence("Ctrl+Z"));
  connect(undo_, &QAction::triggered, this, [this] { menuUndo(); });
  connect(addItem(*edit, "Redo", "redo", QKeySequence("Ctrl+Shift+Z")), &QAction::triggered, this,
          [] { sendEditCommand("redo"); });
  edit->addSeparator();
  for (auto [title, name, key] :
       {std::tuple{"Cut", "cut", "Ctrl+X"}, std::tuple{"Copy", "copy", "Ctrl+C"},
        std::tuple{"Paste", "paste", "Ctrl+V"}, std::tuple{"Select All", "selectAll", "Ctrl+A"}}) {
    const char* command = name;
    QAction* action = addItem(*edit, title, name, QKeySequence(key));
    // The list has its own keys for these; the menu item serves text fields.
    action->setShortcutContext(Qt::WidgetShortcut);
    connect(action, &QAction::triggered, this, [command] { sendEditCommand(command); });
  }
  connect(edit, &QMenu::aboutToShow, this, [this] { validate(); });
  qApp->installEventFilter(this);
  validate();
  return edit;
}

QMenu* AppMenus::makeWindowMenu(QWidget* parent) {
  QMenu* menu = new QMenu("Window", parent);
  connect(addItem(*menu, "Minimize", "performMiniaturize", QKeySequence("Ctrl+M")),
          &QAction::triggered, &window_, &QWidget::showMinimized);
  connect(addItem(*menu, "Zoom", "performZoom"), &QAction::triggered, &window_,
          [this] { window_.isMaximized() ? window_.showNormal() : window_.showMaximized(); });
  connect(addItem(*menu, "Close", "performClose", QKeySequence("Ctrl+W")), &QAction::triggered,
          &window_, &QWidget::close);
  return menu;
}

bool AppMenus::undoEnabled() const {
  QWidget* focus = QApplication::focusWidget();
  if (auto* line = qobject_cast<QLineEdit*>(focus)) return line->isUndoAvailable();
  if (auto* text = qobject_cast<QTextEdit*>(focus)) return text->document()->isUndoAvailable();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
    return plain->document()->isUndoAvailable();
  return commands_.canUndo && commands_.canUndo() && !window_.hasSheet();
}

void AppMenus::validate() {
  if (undo_) undo_->setEnabled(undoEnabled());
}

bool AppMenus::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && undo_) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (undo_->shortcut().matches(QKeySequence(key->keyCombination())) == QKeySequence::ExactMatch)
      validate();
  }
  return QObject::eventFilter(watched, event);
}

void AppMenus::menuUndo() {
  if (sendEditCommand("undo")) return;
  if (undoEnabled() && commands_.undo) commands_.undo();
  validate();
}

void AppMenus::showAbout() {
  QMessageBox box(&window_);
  box.setWindowTitle("About Orvellion");
  box.setTextFormat(Qt::PlainText);
  box.setText("Orvellion " + QString::fromStdString(BuildInfo::version()));
  box.setInformativeText("Repairs the tags of your music files.\nBuild " +
                         QString::fromStdString(BuildInfo::build()));
  box.exec();
}

}  // namespace orv
