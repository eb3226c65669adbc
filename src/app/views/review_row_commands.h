#pragma once

#include <QString>
#include <vector>

#include "review/review_display.h"
#include "views/review_actions.h"

namespace orv {

// One command of a song row: an entry of the row's context menu and, for
// screen readers, one of the row's own actions. Both are made from
// `rowCommands`, so the two always offer the same commands, under the same
// conditions, calling the same callback with the row's id.
struct RowCommand {
  QString title;  // the menu entry's text and the action's name
  QString tip;    // the menu entry's tooltip; empty for none
  void (ReviewActions::*call)(qint64 id) = nullptr;

  void run(ReviewActions& actions, qint64 id) const { (actions.*call)(id); }
};

// The commands of this row, in the order of its menu. Those that change the
// row's tags or cover need a row whose tags can be edited; "Open in Music"
// is listed only while the Music commands are shown. Screen readers are
// offered the same commands from the last up (`spokenOrder`).
std::vector<RowCommand> rowCommands(const ReviewDisplay& display, bool musicShown);
std::vector<RowCommand> spokenOrder(std::vector<RowCommand> commands);

}  // namespace orv
