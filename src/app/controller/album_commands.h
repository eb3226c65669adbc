#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/album_check_pass.h"
#include "controller/album_consolidation.h"
#include "controller/match_review_controller.h"

namespace orv {

// The album commands of the review controller: the album groups (regrouping
// by owner and the album-name question), the misfiled various-artists
// album-artist fixes staged after a run, consolidation of a group with its
// confirmation sheet, and the album-check pass. Everything here changes the
// rows' proposals or options only; files change when the user applies rows.
//
// Made by whoever owns the controller, after it; installs its hooks and the
// consolidate command. Interface thread only.
class AlbumCommands {
 public:
  explicit AlbumCommands(MatchReviewController& controller);
  ~AlbumCommands();
  AlbumCommands(const AlbumCommands&) = delete;
  AlbumCommands& operator=(const AlbumCommands&) = delete;

  // Re-settles a changed proposal (store genre, typed edits, difference); the
  // picks group provides it. Without one, only the difference is recomputed.
  std::function<void(ReviewItem&)> settleProposal;

  void regroup(const std::string& nameKey);
  int stageAlbumArtistFixes();
  // The album artist a misfiled-album-artist fix would stage for the row.
  std::optional<std::string> misfiledAlbumArtistName(const ReviewItem& item) const;

  std::optional<AlbumConsolidation::Plan> consolidationPlan(const std::string& key) const;
  std::map<std::string, bool> consolidationChangesByKey() const;
  // Asks for confirmation in a sheet, then stages the plan.
  void consolidate(const std::string& key);

  void startAlbumRecoveryBackfill() { pass_.start(); }

  // The sheet's button titles.
  static constexpr const char* consolidateButton = "Consolidate";
  static constexpr const char* cancelButton = "Cancel";

 private:
  void askWhetherAlbumNameKnown(const std::string& nameKey,
                                const std::vector<AlbumHeading::Facts>& facts,
                                const std::vector<std::string>& owners);
  void nameAnswered(const std::string& nameKey, std::optional<bool> known,
                    std::optional<UrlErrorCode> failure);
  void settle(ReviewItem& item) const;
  void retireFinishedQuestions();

  QPointer<MatchReviewController> controller_;
  AlbumCheckPass pass_;
  std::vector<std::shared_ptr<WorkerTask>> questions_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orv
