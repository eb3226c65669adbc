#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "artwork/chosen_cover.h"
#include "controller/album_cover_alignment.h"
#include "controller/match_review_controller.h"
#include "model/artwork.h"

namespace orv {

// The user's cover choices on a row: a picture or another song's cover
// chosen in an open panel or dropped on the row, forgetting it, keeping the
// file's own cover instead of a replacing one and going back to the album's
// cover; and the one front cover of every album, of which all the songs of
// its groups take the same copy.
//
// A row takes a chosen cover when it is ready, or failed with its tags read:
// such a failed row becomes ready with nothing to write but the cover (its
// failure text parked), and returns to failure once the cover is forgotten.
// A refused file leaves the row as it was and is shown in the error sheet.
//
// Installs the commands chooseCover, useCover, forgetChosenCover,
// keepOwnCover and useAlbumCover, and the hook alignAlbumCovers. Interface
// thread only.
class CoverCommands {
 public:
  struct Collaborators {
    // Puts a row whose parked failure has nothing left to write back to
    // failure; none: done here the same way.
    std::function<void(ReviewItem&)> returnToFailure;
    // Removes a stale apply or undo line from the status label.
    std::function<void()> retireUndoLine;
  };

  explicit CoverCommands(MatchReviewController& controller);
  ~CoverCommands();
  CoverCommands(const CoverCommands&) = delete;
  CoverCommands& operator=(const CoverCommands&) = delete;

  Collaborators& collaborators() { return collaborators_; }

  void chooseCover(int id);
  // A picture file is read at once; a song's tags are read on a worker and
  // its cover lands later, on a row that may still take it.
  void useCover(const std::string& path, int id);
  void forgetChosenCover(int id);
  void keepOwnCover(int id);
  void useAlbumCover(int id);

  // Stores a chosen cover on a row that may take one.
  void setChosenCover(const Artwork& cover, ReviewItem& item);

  // The copy of an album cover that the songs of its groups write: made
  // smaller once when the cover is over the online size limits, and kept by
  // the cover's SHA-256 until the list is cleared.
  Artwork albumCoverCopy(const Artwork& cover);
  // Gives every album of the list its one front cover, the groups sharing
  // one copy of a cover; true when a row's album cover changed. Installed as
  // `hooks().alignAlbumCovers`.
  bool alignAlbumCovers();
  // The copies the album covers are written as: the controller's, which the
  // list's display build uses too and Clear empties.
  AlbumCoverCopies& albumCoverCopies() { return controller_.albumCoverCopies(); }

  static bool mayTakeChosenCover(const ReviewItem& item);
  // Whether the file is taken as a song (its cover is used) rather than as a
  // picture.
  static bool isSongFile(const std::string& path);

  static constexpr const char* panelPrompt = "Use as Cover";
  static constexpr const char* panelFilterName = "Pictures and songs";
  static constexpr const char* alertTitle = "Orvellion";

 private:
  void refuse(ChosenCover::Failure failure);
  void returnToFailure(ReviewItem& item);
  // After a change: the coalesced refresh, the Done line written again when
  // it is shown, a stale undo line retired.
  void afterChange();

  MatchReviewController& controller_;
  Collaborators collaborators_;
  std::vector<std::shared_ptr<WorkerTask>> songReads_;
  // Held weakly by the song reads' results, which may land after the commands end.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orv
