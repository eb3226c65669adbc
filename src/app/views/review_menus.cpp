/*
 * Builds the popup menus of a song row and shows them at a point of the QML scene. A request names
 * a song by id; the view state turns the id into its current display, a menu is made from that
 * display, and `show` puts it on the screen as the one open menu. Entries keep ids and commands by
 * value, never the display, so a menu stays usable when the rows are replaced while it is open.
 */
#include "views/review_menus.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "views/review_actions.h"
#include "views/review_view_state.h"

namespace orv {

ReviewMenus::ReviewMenus(ReviewViewState& state, ReviewActions& actions, QWidget& host,
                         QObject* parent)
    : QObject(parent), state_(state), actions_(actions), host_(host) {}

// Qt reads a single "&" in an action's text as a shortcut mark and hides it. Doubled, "Rock &
// Roll" goes in as "Rock && Roll" and is drawn with one "&".
QString ReviewMenus::plainEntry(const std::string& text) {
  return QString::fromStdString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

QMenu* ReviewMenus::matchMenu(const ReviewDisplay& d, QWidget* parent) const {
  auto* menu = new QMenu(parent);
  menu->setAccessibleName(QStringLiteral("Match"));
  const std::int64_t id = d.id;
  for (const ReviewCandidate& candidate : d.candidates) {
    QAction* entry = menu->addAction(plainEntry(candidate.label));
    entry->setCheckable(true);
    // The picked value is matched against the candidate's id, not against its place in the menu.
    entry->setChecked(candidate.id == d.pickedIndex);
    const std::int64_t index = candidate.id;
    // Choosing the entry already in force picks it again: that confirms it.
    connect(entry, &QAction::triggered, &actions_, [this, id, index] { actions_.pick(id, index); });
  }
  return menu;
}

QMenu* ReviewMenus::contextMenu(const ReviewDisplay& d, QWidget* parent) const {
  auto* menu = new QMenu(parent);
  menu->setToolTipsVisible(true);
  const std::int64_t id = d.id;
  // The lambda below copies this pointer and the command. With the actions object as the
  // connection's context, Qt drops the connection when that object is destroyed.
  ReviewActions* actions = &actions_;
  for (const RowCommand& command : rowCommands(d, musicShown_)) {
    QAction* entry = menu->addAction(command.title);
    if (!command.tip.isEmpty()) entry->setToolTip(command.tip);
    connect(entry, &QAction::triggered, actions,
            [actions, id, command] { command.run(*actions, id); });
  }
  return menu;
}

std::vector<RowCommand> ReviewMenus::commandsOf(qint64 id) const {
  const ReviewDisplay* d = state_.display(id);
  return d ? rowCommands(*d, musicShown_) : std::vector<RowCommand>();
}

bool ReviewMenus::runCommand(qint64 id, const QString& title) const {
  // The list is built afresh here, so a title that the row no longer offers finds nothing and the
  // answer is false.
  for (const RowCommand& command : commandsOf(id)) {
    if (command.title != title) continue;
    command.run(actions_, id);
    return true;
  }
  return false;
}

void ReviewMenus::show(QMenu* menu, double sceneX, double sceneY) {
  // Closing the earlier menu hides it, so its `menuClosed` goes out before the new menu is shown.
  if (open_) open_->close();
  // `popup` returns at once, so the menu has to outlive this call and delete itself on closing.
  // `open_` is a QPointer and turns null then.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Keys go back to the list when the menu closes.
  connect(menu, &QMenu::aboutToHide, &host_, [this] {
    host_.activateWindow();
    host_.setFocus();
    emit menuClosed();
  });
  open_ = menu;
  const QPoint at = host_.mapToGlobal(QPointF(sceneX, sceneY).toPoint());
  menu->popup(at);
}

void ReviewMenus::showMatchMenu(qint64 id, double sceneX, double sceneY) {
  const ReviewDisplay* d = state_.display(id);
  // A song without candidates gets no menu, where an empty one would pop up otherwise.
  if (!d || d->candidates.empty()) return;
  show(matchMenu(*d, &host_), sceneX, sceneY);
}

void ReviewMenus::showContextMenu(qint64 id, double sceneX, double sceneY) {
  const ReviewDisplay* d = state_.display(id);
  if (!d) return;
  show(contextMenu(*d, &host_), sceneX, sceneY);
}

void ReviewMenus::setMusicCommandsShown(bool shown) {
  if (shown == musicShown_) return;
  // The flag is read when a command list is built, so a menu already open keeps its entries.
  musicShown_ = shown;
  emit musicCommandsShownChanged();
}

}  // namespace orv
