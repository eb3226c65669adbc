/*
 * Holds the values pushed to the review window and signals after storing each one, so a slot that
 * reads the model back already sees the new value. The constructor and both `setDisplays`
 * overloads meet in one path that swaps in a whole new row list. `pace` decides whether a push
 * runs at once or is left to the clock.
 */
#include "views/review_model.h"

#include <utility>

#include "views/note_clock.h"

namespace orv {
namespace {

QString qtText(const std::optional<std::string>& text) {
  return text ? QString::fromStdString(*text) : QString();
}

}  // namespace

ReviewModel::ReviewModel(std::vector<ReviewDisplay> displays, bool journalAvailable,
                         QObject* parent)
    : QObject(parent) {
  // Going through the setter gives `displays_` a list from the start, even an empty one;
  // `displays()` dereferences it without a check.
  setDisplays(std::move(displays));
  setJournalAvailable(journalAvailable);
}

void ReviewModel::setDisplays(std::vector<ReviewDisplay> displays) {
  setDisplays(ReviewDisplayList::of(std::move(displays)));
}

void ReviewModel::setDisplays(ReviewDisplayList displays) {
  // A new list is made instead of editing the old one, so whoever holds the earlier shared pointer
  // can go on using pointers into its rows.
  displays_ = std::make_shared<const ReviewDisplayList>(std::move(displays));
  emit displaysChanged();
  emit changed();
}

void ReviewModel::setMinContentHeight(double height) {
  minContentHeight_ = height;
  emit changed();
}

void ReviewModel::setJournalAvailable(bool available) {
  journalAvailable_ = available;
  emit changed();
}

void ReviewModel::setJournalProblem(std::optional<std::string> problem) {
  journalProblem_ = std::move(problem);
  emit changed();
}

void ReviewModel::setCanUndo(bool canUndo) {
  canUndo_ = canUndo;
  emit changed();
}

void ReviewModel::setUndoHelp(std::string help) {
  undoHelp_ = std::move(help);
  emit changed();
}

void ReviewModel::setScanStatus(std::optional<std::string> status) {
  scanStatus_ = std::move(status);
  emit changed();
}

void ReviewModel::setProgress(std::optional<double> progress) {
  progress_ = progress;
  emit changed();
}

void ReviewModel::setIndeterminate(bool indeterminate) {
  isIndeterminate_ = indeterminate;
  emit changed();
}

void ReviewModel::setPacer(NoteClock* clock) {
  // Null is accepted and makes `pace` run pushes directly again.
  pacer_ = clock;
}

void ReviewModel::pace(const void* key, std::function<void()> push) {
  if (pacer_) {
    pacer_->pace(key, std::move(push));
  } else {
    // Without a clock the key plays no part and the push has finished when `pace` returns.
    push();
  }
}

QString ReviewModel::journalProblemText() const {
  return qtText(journalProblem_);
}

QString ReviewModel::undoHelpText() const {
  return QString::fromStdString(undoHelp_);
}

QString ReviewModel::scanStatusText() const {
  return qtText(scanStatus_);
}

}  // namespace orv
