/*
 * Decides which commands a song row offers and in what order. Each command pairs its texts with a
 * pointer to a member function of the actions object, which is called later with the row's id.
 * Nothing in the list points back into the display, so it can outlive it.
 */
#include "views/review_row_commands.h"

#include <algorithm>

namespace orv {

std::vector<RowCommand> rowCommands(const ReviewDisplay& d, bool musicShown) {
  std::vector<RowCommand> out;
  // The texts are read as UTF-8 because some titles hold an ellipsis character.
  auto add = [&out](const char* title, const char* tip, void (ReviewActions::*call)(qint64)) {
    out.push_back({QString::fromUtf8(title), QString::fromUtf8(tip), call});
  };
  const bool editable = d.canEditTags();
  if (editable) {
    add("Edit Tags\u2026", "Type your own title, artist, album, year or genre for this song",
        &ReviewActions::editTags);
    add("Choose Cover\u2026",
        "Choose a picture to use as this song's cover art - you can also drop one on the row's "
        "cover",
        &ReviewActions::chooseCover);
  }
  // An editable row with no cover flags set and the Music commands hidden gets three entries:
  // "Edit Tags", "Choose Cover" and "Show in File Manager".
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
  // The desktop's own wording for revealing a file.
  add("Show in File Manager", "", &ReviewActions::openInFinder);
  if (musicShown) add("Open in Music", "", &ReviewActions::openInMusic);
  return out;
}

std::vector<RowCommand> spokenOrder(std::vector<RowCommand> commands) {
  // The parameter is a copy, so the caller's list keeps its menu order.
  std::reverse(commands.begin(), commands.end());
  return commands;
}

}  // namespace orv
