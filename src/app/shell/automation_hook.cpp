#include "shell/automation_hook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QListView>
#include <QLocalSocket>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>

#include "views/review_host.h"

namespace orv {
namespace {

QString plain(QString text) {
  return text.remove('&');
}

QString json(const QJsonValue& value) {
  if (value.isArray())
    return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
  return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// A rectangle of the screen as JSON fields.
QJsonObject place(const QRect& r) {
  return QJsonObject{{"x", r.x()}, {"y", r.y()}, {"w", r.width()}, {"h", r.height()}};
}

QString textOf(const QObject& item, const char* property) {
  const QVariant value = item.property(property);
  return value.canConvert<QString>() ? value.toString() : QString();
}

void descendantTexts(QQuickItem* item, QStringList& out) {
  for (QQuickItem* child : item->childItems()) {
    if (!child->isVisible()) continue;
    const QString text = textOf(*child, "text");
    if (!text.isEmpty() && child->inherits("QQuickText")) out << text;
    descendantTexts(child, out);
  }
}

// The named items a person can see: visible, inside the widget's bounds.
void collect(QQuickItem* item, const QRectF& bounds, QJsonArray& out) {
  if (!item || !item->isVisible() || item->opacity() <= 0) return;
  if (!item->objectName().isEmpty()) {
    const QRectF place = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (place.intersects(bounds) && place.width() > 0 && place.height() > 0) {
      QJsonObject entry{{"name", item->objectName()},
                        {"x", place.x()},
                        {"y", place.y()},
                        {"w", place.width()},
                        {"h", place.height()}};
      for (const char* property : {"text", "label", "count", "title"}) {
        const QString text = textOf(*item, property);
        if (!text.isEmpty()) entry.insert(property, text);
      }
      // A group header's count is the text beside its title.
      if (item->objectName() == "headerTitle" && item->parentItem()) {
        const auto siblings = item->parentItem()->childItems();
        const auto at = siblings.indexOf(item);
        if (at >= 0 && at + 1 < siblings.size())
          entry.insert("count", textOf(*siblings[at + 1], "text"));
      }
      // A box of texts reads as its texts in order.
      if (!entry.contains("text")) {
        QStringList texts;
        descendantTexts(item, texts);
        if (!texts.isEmpty()) entry.insert("text", texts.join(' '));
      }
      out.append(entry);
    }
  }
  for (QQuickItem* child : item->childItems()) collect(child, bounds, out);
}

// Every enabled command of the window with this shortcut, menus included.
QAction* actionFor(QWidget& window, const QKeySequence& sequence) {
  for (QAction* action : window.findChildren<QAction*>()) {
    if (!action->isEnabled()) continue;
    for (const QKeySequence& shortcut : action->shortcuts())
      if (shortcut.matches(sequence) == QKeySequence::ExactMatch) return action;
  }
  return nullptr;
}

// The entries of an open completion list (a panel's typed path) and where
// each lies on the screen.
QJsonArray listEntries(const QListView& list) {
  QJsonArray entries;
  const QAbstractItemModel* rows = list.model();
  for (int row = 0; rows && row < rows->rowCount(list.rootIndex()); ++row) {
    const QModelIndex index = rows->index(row, list.modelColumn(), list.rootIndex());
    const QRect at = list.visualRect(index);
    QJsonObject entry = place(QRect(list.viewport()->mapToGlobal(at.topLeft()), at.size()));
    entry.insert("text", index.data(Qt::DisplayRole).toString());
    entry.insert("enabled", (index.flags() & Qt::ItemIsEnabled) != 0);
    entries.append(entry);
  }
  return entries;
}

}  // namespace

std::optional<QString> AutomationHook::socketFromEnvironment() {
  const QByteArray value = qgetenv(variable);
  if (value.isEmpty()) return std::nullopt;
  return QString::fromLocal8Bit(value);
}

AutomationHook::AutomationHook(const QString& socket, QMainWindow& window, ReviewHost* review,
                               QObject* parent)
    : QObject(parent), window_(&window), review_(review), socket_(new QLocalSocket(this)) {
  connect(socket_, &QLocalSocket::readyRead, this, &AutomationHook::readCommands);
  socket_->connectToServer(socket);
}

void AutomationHook::readCommands() {
  while (socket_->canReadLine()) {
    const QString line = QString::fromUtf8(socket_->readLine()).trimmed();
    socket_->write(answer(line).toUtf8() + "\n");
    socket_->flush();
  }
}

QString AutomationHook::answer(const QString& line) {
  if (!window_) return "error: no window";
  const qsizetype space = line.indexOf(' ');
  const QString command = line.left(space);
  const QString rest = space < 0 ? QString() : line.mid(space + 1);
  if (command == "items") return items();
  if (command == "click") return click(rest.split(' ', Qt::SkipEmptyParts));
  if (command == "key") return key(rest);
  if (command == "menu") return menu(rest);
  if (command == "window") return windowPlace();
  if (command == "popup") return popup({});
  if (command == "popup-pick") return popup(rest);
  if (command == "dialog") return dialog({});
  if (command == "dialog-press") return dialog(rest);
  if (command == "shot") return shot(rest);
  if (command == "quit") {
    QTimer::singleShot(0, window_, [w = window_] {
      if (w) w->close();
    });
    return "ok";
  }
  return "error: unknown command " + command;
}

QString AutomationHook::windowPlace() const {
  QJsonObject out = place(window_->frameGeometry());
  if (review_ && review_->quick()) {
    const QPoint origin = review_->quick()->mapToGlobal(QPoint(0, 0));
    out.insert("contentX", origin.x());
    out.insert("contentY", origin.y());
    out.insert("contentW", review_->quick()->width());
    out.insert("contentH", review_->quick()->height());
    // Where the keys go inside the list: the item with the active focus.
    const QQuickItem* focused = review_->quick()->quickWindow()->activeFocusItem();
    out.insert("focusItem", !focused ? QString()
                            : focused->objectName().isEmpty()
                                ? QString::fromLatin1(focused->metaObject()->className())
                                : focused->objectName());
  }
  const Qt::WindowStates state = window_->windowState();
  out.insert("state", state & Qt::WindowMinimized   ? "minimized"
                      : state & Qt::WindowMaximized ? "maximized"
                                                    : "normal");
  out.insert("visible", window_->isVisible());
  out.insert("active", window_->isActiveWindow());
  const QWidget* focus = QApplication::focusWidget();
  out.insert("focusWidget",
             focus ? QString::fromLatin1(focus->metaObject()->className()) : QString());
  out.insert("minimumHeight", window_->minimumHeight());
  return json(out);
}

QString AutomationHook::items() const {
  QJsonArray out;
  if (review_ && review_->rootItem()) {
    const QRectF bounds(QPointF(0, 0), QSizeF(review_->quick()->size()));
    collect(review_->rootItem(), bounds, out);
  }
  return json(out);
}

// The click lands after the answer, so a command that opens a menu or a
// dialog never holds the answer back.
QString AutomationHook::click(const QStringList& words) {
  if (!review_ || words.size() < 2) return "error: click X Y [right]";
  const QPointF at(words[0].toDouble(), words[1].toDouble());
  const Qt::MouseButton button =
      words.size() > 2 && words[2] == "right" ? Qt::RightButton : Qt::LeftButton;
  QTimer::singleShot(0, review_, [quick = QPointer<QQuickWidget>(review_->quick()), at, button] {
    if (!quick) return;
    const QPointF global = quick->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, global, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(quick, &press);
    if (!quick) return;
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, global, button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(quick, &release);
  });
  return "ok";
}

// A shortcut of a command goes to the command, as the window's shortcut map
// does; any other key to the focused widget.
QString AutomationHook::key(const QString& text) {
  const QKeySequence sequence(text);
  if (sequence.isEmpty()) return "error: no key " + text;
  QTimer::singleShot(0, window_, [window = window_, review = review_, sequence] {
    if (!window) return;
    QWidget* target = QApplication::focusWidget();
    if (!target) target = review ? static_cast<QWidget*>(review->quick()) : window.data();
    const QKeyCombination combination = sequence[0];
    // As the window system does: the focus is asked first whether it takes
    // the key itself, then the shortcuts are matched.
    QKeyEvent ask(QEvent::ShortcutOverride, combination.key(), combination.keyboardModifiers());
    ask.ignore();
    QCoreApplication::sendEvent(target, &ask);
    if (ask.isAccepted()) {
      // The focus takes the key itself.
    } else if (QAction* action = actionFor(*window, sequence)) {
      action->trigger();
      return;
    }
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    if (QApplication::focusWidget() == target) QCoreApplication::sendEvent(target, &release);
  });
  return "ok";
}

QString AutomationHook::menu(const QString& path) {
  const QStringList parts = path.split('|');
  if (parts.size() != 2) return "error: menu TITLE|ITEM";
  for (QAction* top : window_->menuBar()->actions()) {
    if (!top->menu() || plain(top->text()) != parts[0]) continue;
    for (QAction* action : top->menu()->actions()) {
      if (plain(action->text()) != parts[1]) continue;
      if (!action->isEnabled()) return "error: disabled " + path;
      QTimer::singleShot(0, action, [action] { action->trigger(); });
      return "ok";
    }
  }
  return "error: no menu command " + path;
}

QString AutomationHook::popup(const QString& pick) {
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu && review_) menu = review_->openMenu();
  if (auto* list = qobject_cast<QListView*>(QApplication::activePopupWidget());
      !menu && list && pick.isEmpty())
    return json(listEntries(*list));
  if (!menu) return "error: no pop-up menu";
  QJsonArray texts;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    const QString text = plain(action->text());
    if (!pick.isEmpty() && text.startsWith(pick)) {
      if (!action->isEnabled()) return "error: disabled " + text;
      QTimer::singleShot(0, menu, [menu = QPointer<QMenu>(menu), action] {
        if (!menu) return;
        action->trigger();
        menu->close();
      });
      return "ok";
    }
    QJsonObject entry = place(QRect(menu->mapToGlobal(menu->actionGeometry(action).topLeft()),
                                    menu->actionGeometry(action).size()));
    entry.insert("text", text);
    entry.insert("enabled", action->isEnabled());
    texts.append(entry);
  }
  if (!pick.isEmpty()) return "error: no pop-up command " + pick;
  return json(texts);
}

QString AutomationHook::dialog(const QString& press) {
  QWidget* open = QApplication::activeModalWidget();
  if (!open) {
    // A window-modal sheet is modal to the window only.
    for (auto* candidate : window_->findChildren<QDialog*>())
      if (candidate->isVisible()) open = candidate;
  }
  if (!open) return "error: no dialog";
  QJsonObject out{{"title", open->windowTitle()}};
  if (auto* box = qobject_cast<QMessageBox*>(open)) {
    out.insert("text", box->text());
    out.insert("info", box->informativeText());
  }
  QJsonArray buttons, places;
  for (QAbstractButton* button : open->findChildren<QAbstractButton*>()) {
    if (!button->isVisible()) continue;
    const QString text = plain(button->text());
    if (!press.isEmpty() && text == press) {
      QTimer::singleShot(0, button, [button] { button->click(); });
      return "ok";
    }
    buttons.append(text);
    QJsonObject at = place(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
    at.insert("text", text);
    places.append(at);
  }
  if (!press.isEmpty()) return "error: no button " + press;
  out.insert("buttons", buttons);
  out.insert("places", places);
  return json(out);
}

QString AutomationHook::shot(const QString& path) {
  if (path.isEmpty()) return "error: shot PATH";
  return window_->grab().save(path, "PNG") ? "ok" : "error: could not save " + path;
}

}  // namespace orv
