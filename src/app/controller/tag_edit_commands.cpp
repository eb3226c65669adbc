/*
 * Lets the user type tags over a song's proposed ones and keeps the row's status, proposal and
 * difference in step with them. The sheet's answer arrives later in a callback, which leads to
 * saving, to dropping the edits, or to the same sheet again when the year is not valid. Rows are
 * passed around by id and looked up anew at each stage. On a row that had failed,
 * failedReasonBeforeEdits both holds the old text and marks the row as revived.
 */
#include "controller/tag_edit_commands.h"

#include <QPointer>
#include <QTimer>

#include "controller/match_review_controller.h"
#include "controller/pick_commands.h"
#include "controller/review_row_facts.h"

namespace orv {

TagEditCommands::TagEditCommands(MatchReviewController& controller, PickCommands& picks,
                                 EditTagsSheet& sheet)
    : controller_(controller), picks_(picks), sheet_(sheet) {
  controller.commands().editTags = [this](int id) { editTags(id); };
}

namespace {

bool acceptsEdits(const ReviewItem& item) {
  return item.status == ReviewItem::Status::ready ||
         (item.status == ReviewItem::Status::failed && item.failedTagsRead);
}

}  // namespace

void TagEditCommands::editTags(int id,
                               const std::optional<std::map<TagEdits::Field, std::string>>& typed,
                               const std::optional<std::string>& note,
                               const std::optional<TagSet>& shown) {
  ReviewItem* item = controller_.item(id);
  if (!item || !acceptsEdits(*item) || sheet_.sheetAttached()) return;
  // A failed row has no proposal to start from, so its current tags fill the sheet. A reopened
  // sheet passes `shown`, so what was typed is still compared with the tags the user first saw.
  const TagSet shownTags = shown                                        ? *shown
                           : item->status == ReviewItem::Status::failed ? item->current
                                                                        : item->proposed;
  auto content =
      EditTagsSheet::content(ReviewRowFacts::songName(*item), shownTags, typed, note,
                             item->hasEdits(), item->failedReasonBeforeEdits.has_value());
  // The answer can come after the controller or these commands are gone. The pointers are then
  // null, and the callback returns before it touches `this`.
  QPointer<MatchReviewController> alive(&controller_);
  QPointer<QObject> commands(&guard_);
  sheet_.show(std::move(content), [this, alive, commands, id, shownTags](
                                      EditTagsSheet::Response response,
                                      std::map<TagEdits::Field, std::string> texts) {
    if (!alive || alive->isClosed() || !commands) return;
    switch (response) {
      case EditTagsSheet::Response::save: {
        const std::string year =
            texts.count(TagEdits::Field::year) ? texts[TagEdits::Field::year] : std::string();
        if (TagEdits::isValidYear(year)) {
          saveEdits(id, texts, shownTags);
        } else {
          // Again once this sheet has gone, with everything typed kept.
          QTimer::singleShot(0, &guard_, [this, id, texts, shownTags] {
            editTags(id, texts, std::string(EditTagsSheet::yearNote), shownTags);
          });
        }
        break;
      }
      case EditTagsSheet::Response::third:
        useMatchValues(id);
        break;
      case EditTagsSheet::Response::cancel:
        break;
    }
  });
}

void TagEditCommands::saveEdits(int id, const std::map<TagEdits::Field, std::string>& typed,
                                const TagSet& shown) {
  // The row may have gone or changed its status while the sheet was open, so both are checked
  // again.
  ReviewItem* item = controller_.item(id);
  if (!item || !acceptsEdits(*item)) return;
  const std::optional<TagEdits> edits = TagEdits::saving(typed, shown, item->edits);
  if (item->status == ReviewItem::Status::failed) {
    if (!edits) return;
    // Typed values that change nothing do not revive the row.
    if (TagDiff::between(item->current, edits->applying(item->current)).isEmpty()) return;
    // The text has to be taken before detail is cleared, since it is what returnToFailure puts
    // back. A row without a text gets the default one, so the mark is set in either case.
    item->failedReasonBeforeEdits = item->detail.value_or(noMatchesText);
    item->detail.reset();
    item->status = ReviewItem::Status::ready;
    item->proposed = item->current;
  }
  item->edits = edits;
  PickCommands::settleProposal(*item);
  // A revived row with no difference left and no chosen cover has nothing to apply, so it fails
  // again.
  if (item->failedReasonBeforeEdits && item->diff.isEmpty() && !item->choosesCover()) {
    returnToFailure(*item);
  }
  afterChange();
}

void TagEditCommands::useMatchValues(int id) {
  ReviewItem* item = controller_.item(id);
  if (!item || item->status != ReviewItem::Status::ready || !item->hasEdits()) return;
  if (item->failedReasonBeforeEdits) {
    if (item->choosesCover()) {
      // The chosen cover is still a change: the row stays ready.
      item->edits.reset();
      item->proposed = item->current;
      item->diff = TagDiff{};
    } else {
      returnToFailure(*item);
    }
  } else {
    item->edits.reset();
    // -1 stands for no pick. With 3 options the picks 0 to 2 are recomputed, while an index of 3
    // falls through to the automatic proposal like a missing one.
    const int picked = item->pickedIndex.value_or(-1);
    if (picked >= 0 && static_cast<std::size_t>(picked) < item->options.size()) {
      // The pick's proposal again, with its look-ups; that refreshes the list.
      picks_.recomputeProposal(*item, picked, true);
      return;
    }
    item->consolidated = false;
    item->albumArtistFixStaged = false;
    item->proposed = item->automaticProposal ? *item->automaticProposal : item->current;
    PickCommands::settleProposal(*item);
  }
  controller_.refresh();
  picks_.renewDoneLineIfShown();
}

void TagEditCommands::afterChange() {
  controller_.refresh();
  picks_.renewDoneLineIfShown();
  if (collaborators_.retireUndoLine) collaborators_.retireUndoLine();
}

void TagEditCommands::returnToFailure(ReviewItem& item) {
  // A collaborator, when set, replaces the steps below entirely.
  if (collaborators_.returnToFailure) return collaborators_.returnToFailure(item);
  if (!item.failedReasonBeforeEdits) return;
  item.edits.reset();
  item.chosenCover.reset();
  item.detail = std::move(item.failedReasonBeforeEdits);
  // A moved-from optional still counts as holding a value, so without this reset the row would go
  // on looking revived.
  item.failedReasonBeforeEdits.reset();
  item.status = ReviewItem::Status::failed;
  item.proposed = item.current;
  item.diff = TagDiff{};
}

}  // namespace orv
