// The keys of the review list, part of the view state.
#include <algorithm>

#include "views/announcer.h"
#include "views/review_actions.h"
#include "views/review_view_state.h"

namespace orv {

bool ReviewViewState::handleKey(int key, int modifiers, const QString& text) {
  return handleKey(key, Qt::KeyboardModifiers::fromInt(modifiers), text);
}

bool ReviewViewState::handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  // The special keys take any modifiers (Shift+Down still moves).
  switch (key) {
    case Qt::Key_Down:
      moveSelection(+1);
      return true;
    case Qt::Key_Up:
      moveSelection(-1);
      return true;
    case Qt::Key_Home:
      jumpTo(false);
      return true;
    case Qt::Key_End:
      jumpTo(true);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (const ReviewDisplay* d = selectedDisplay()) primaryAction(*d);
      return true;
    case Qt::Key_Menu:
      return requestContextMenu();
    case Qt::Key_F10:
      if (modifiers & Qt::ShiftModifier) return requestContextMenu();
      return false;
    default:
      break;
  }
  // Character keys with Ctrl, Alt or Super are the menus' and the window's.
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;

  if (text == QLatin1String("j")) {
    moveSelection(+1);
  } else if (text == QLatin1String("k")) {
    moveSelection(-1);
  } else if (text == QLatin1String("g")) {
    jumpTo(false);
  } else if (text == QLatin1String("G")) {
    jumpTo(true);
  } else if (text == QLatin1String("x")) {
    if (const ReviewDisplay* d = selectedDisplay(); d && !d->isApplied) actions_.skip(d->id);
  } else if (text == QLatin1String("e")) {
    if (const ReviewDisplay* d = selectedDisplay(); d && d->canEditTags()) actions_.editTags(d->id);
  } else if (text == QLatin1String("[")) {
    cyclePick(-1);
  } else if (text == QLatin1String("]")) {
    cyclePick(+1);
  } else if (text.size() == 1 && text[0] >= QLatin1Char('1') && text[0] <= QLatin1Char('4')) {
    selectTab(text[0].digitValue() - 1);
  } else {
    return false;
  }
  return true;
}

void ReviewViewState::moveSelection(int step) {
  if (selectableIDs_.empty()) return;
  std::int64_t target = selectableIDs_.front();
  if (selectedID_) {
    const auto at = std::find(selectableIDs_.begin(), selectableIDs_.end(), *selectedID_);
    if (at != selectableIDs_.end()) {
      const auto last = static_cast<std::ptrdiff_t>(selectableIDs_.size()) - 1;
      const std::ptrdiff_t position =
          std::clamp<std::ptrdiff_t>((at - selectableIDs_.begin()) + step, 0, last);
      target = selectableIDs_[static_cast<std::size_t>(position)];
    }
  }
  setSelectedID(target);
  setScrollTarget(target);
  announceSelection();
}

void ReviewViewState::jumpTo(bool last) {
  std::optional<std::int64_t> target;
  if (!selectableIDs_.empty()) target = last ? selectableIDs_.back() : selectableIDs_.front();
  setSelectedID(target);
  setScrollTarget(target);
  announceSelection();
}

void ReviewViewState::cyclePick(int step) {
  const ReviewDisplay* d = selectedDisplay();
  if (!d) return;
  const auto n = static_cast<std::int64_t>(d->candidates.size());
  if (n == 0) return;
  // A remainder between 0 and n - 1, also for a picked index out of range.
  const std::int64_t index = (((d->pickedIndex + step) % n) + n) % n;
  actions_.pick(d->id, index);
}

void ReviewViewState::announceSelection() {
  if (const ReviewDisplay* d = selectedDisplay()) {
    announcer_.announce(d->title + ", " + d->badgeLabel());
  }
}

}  // namespace orv
