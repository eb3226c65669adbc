#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "controller/edit_tags_sheet.h"
#include "controller/review_item.h"

namespace orv {

class MatchReviewController;
class PickCommands;

// The user's own title, artist, album, year and genre for a song: the "Edit
// Tags" sheet, saving what was typed as the row's TagEdits (laid over every
// later proposal until applied or forgotten), and forgetting it. A failed row
// whose tags were read becomes ready through typed values that change
// something, and fails again with its old text once they are gone.
//
// Made once per controller on the interface thread; it installs the edit
// command into the controller and must live as long as the controller.
class TagEditCommands {
 public:
  struct Collaborators {
    // Puts a row revived by the user's changes back to its parked failure;
    // empty: the edits' own form of it.
    std::function<void(ReviewItem&)> returnToFailure;
    // Removes a stale apply or undo line from the status label.
    std::function<void()> retireUndoLine;
  };

  TagEditCommands(MatchReviewController& controller, PickCommands& picks, EditTagsSheet& sheet);
  Collaborators& collaborators() { return collaborators_; }

  // Opens the sheet for a ready row or a failed row whose tags were read,
  // unless a sheet is attached already. `typed` refills the fields, `note`
  // replaces the explanation and `shown` the tags the fields started from.
  void editTags(int id, const std::optional<std::map<TagEdits::Field, std::string>>& typed = {},
                const std::optional<std::string>& note = {},
                const std::optional<TagSet>& shown = {});
  void saveEdits(int id, const std::map<TagEdits::Field, std::string>& typed, const TagSet& shown);
  void useMatchValues(int id);

  // The parked failure text of a failed row without a text of its own.
  static constexpr const char* noMatchesText = "No matches found";

 private:
  void returnToFailure(ReviewItem& item);
  void afterChange();

  MatchReviewController& controller_;
  PickCommands& picks_;
  EditTagsSheet& sheet_;
  Collaborators collaborators_;
  // The sheet's answers and its reopening end with these commands.
  QObject guard_;
};

}  // namespace orv
