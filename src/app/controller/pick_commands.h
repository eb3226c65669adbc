#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "controller/pick_refresh.h"
#include "controller/review_item.h"

namespace orv {

class MatchReviewController;

// The picks of a row's match: the user's pick from the match menu, the
// studio-album and compilation overrides, the preselection of a first match,
// and the recomputing and settling of the proposal that every pick and every
// other change of a proposal ends in. A pick rebuilds the proposal at once and
// starts one refresh task (PickRefresh) that completes it from the web
// services; the row's pick generation retires older tasks.
//
// Made once per controller on the interface thread; it installs its commands
// and hooks into the controller and must live as long as the controller.
class PickCommands {
 public:
  // What other command groups lend the picks; each may be left empty.
  struct Collaborators {
    // The album artist a row filed under "Various Artists" should carry, for
    // the misfiled album-artist fix staged with a pick.
    std::function<std::optional<std::string>(const ReviewItem&)> misfiledAlbumArtistName;
    // Removes a stale apply or undo line from the status label.
    std::function<void()> retireUndoLine;
  };

  explicit PickCommands(MatchReviewController& controller);
  ~PickCommands();
  PickCommands(const PickCommands&) = delete;
  PickCommands& operator=(const PickCommands&) = delete;

  Collaborators& collaborators() { return collaborators_; }
  // Where the refresh tasks run; the default runs their look-ups on the
  // picks' own worker threads. Tests may set another before any pick.
  void setExecutor(std::shared_ptr<PickRefreshExecutor> executor);

  // --- The commands (row ids; unknown rows and indexes do nothing).
  void pickItem(int id, int index);
  void toggleAlbumOverride(int id);
  void toggleCompilationOverride(int id);

  // Rebuilds the proposal of `item` for option `index` and starts its refresh.
  void recomputeProposal(ReviewItem& item, int index, bool byUser);
  // The proposal made final: store genre, typed values, difference.
  static void settleProposal(ReviewItem& item);

  // Whether a row qualifies for the preselection of its first match.
  static bool preselects(const ReviewItem& item);
  // Preselects the first match and calls `done` once the pick's cover search
  // ended, the user picked otherwise, the row left the list or `stop` was
  // requested (checked every 0.2 s).
  void preselectFirstEntry(ReviewItem& item, std::stop_token stop, std::function<void()> done);

  // Writes the end-of-run line anew when the status label shows it.
  void renewDoneLineIfShown();

 private:
  class Host;
  class Executor;
  void waitForCover(int id, std::stop_token stop, std::function<void()> done);

  MatchReviewController& controller_;
  Collaborators collaborators_;
  std::shared_ptr<Host> host_;
  std::shared_ptr<PickRefreshExecutor> executor_;
  // The context of the 0.2 s checks of preselections waiting for their
  // cover: they end with these commands.
  QObject guard_;
};

}  // namespace orv
