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
  const bool editable = d.canEditTags();
  ReviewActions* actions = &actions_;
  auto add = [menu, actions, id](const char* title, const char* tip,
                                 void (ReviewActions::*call)(qint64)) {
    QAction* entry = menu->addAction(QString::fromUtf8(title));
    if (tip) entry->setToolTip(QString::fromUtf8(tip));
    connect(entry, &QAction::triggered, actions, [actions, id, call] { (actions->*call)(id); });
  };
  if (editable) {
    add("Edit Tags\u2026", "Type your own title, artist, album, year or genre for this song",
        &ReviewActions::editTags);
    add("Choose Cover\u2026",
        "Choose a picture to use as this song's cover art - you can also drop one on the row's "
        "cover",
        &ReviewActions::chooseCover);
  }
  if (d.isChosenCover && editable) {
    add("Forget Chosen Cover", "Go back to the cover the match found, or the file's own",
        &ReviewActions::forgetCover);
  }
  if (d.offersKeepCover) {
    add("Keep Current Cover",
        "Keep the picture this song has now - Apply still writes the other changes",
        &ReviewActions::keepCover);
  }
  if (d.keepsOwnCover) {
    add("Use Album Cover", "Go back to the album's front cover the match found",
        &ReviewActions::useAlbumCover);
  }
  add("Show in File Manager", nullptr, &ReviewActions::openInFinder);
  if (musicShown_) add("Open in Music", nullptr, &ReviewActions::openInMusic);
  return menu;
}

void ReviewMenus::show(QMenu* menu, double sceneX, double sceneY) {
  if (open_) open_->close();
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
  musicShown_ = shown;
  emit musicCommandsShownChanged();
}

}  // namespace orv
