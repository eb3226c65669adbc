#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <utility>
#include <vector>

#include "controller/match_review_controller.h"
#include "musicbrainz/candidate.h"

namespace orv {

// The background cover pass: after a run has delivered every song, it lets
// the preselection pick a match for the rows that qualify, then fetches a
// default cover for each ready row without a pick, a cover or a started
// search, one row at a time in list order, and lands each result at once.
//
// Built for a flaky connection: a row whose look-up failed is held until a
// later look-up proves the connection works, and is then counted as cut off;
// a row is given up at its third counted cut-off (counted only while the
// network path is satisfied). Two failed look-ups in a row stop the pass
// until the cut-off timer or the returning connection starts it again; the
// third such stop in a row while online, with no fetch getting through in
// between, gives the cover services up: every row still to fetch ends its
// search as unanswered, and the Done line says once that covers could not be
// fetched. A later pass, or the selected row's fetch, may still find them. A
// preselected pick that waits for the connection is not waited for: the pass
// ends saying that some covers wait, and starts again when the pick resumes.
// When no cover service may be asked at all, the searches it would make end
// at its start as ones that asked no one (not as ones that found no cover),
// and it has only picks to make.
//
// Installs `hooks().startArtworkBackfill`. The pass runs on a worker that
// steps onto the interface thread for every decision; its task is the
// controller's `artFillTask`, which a new run, Clear and closing cancel.
class CoverPass {
 public:
  struct Collaborators {
    // Picks the row's first option as a preselection and calls `done` on the
    // interface thread once that pick's own cover search is over (or `stop`
    // was requested). None: rows are only marked as checked.
    std::function<void(ReviewItem&, std::stop_token stop, std::function<void()> done)>
        preselectFirstEntry;
  };

  explicit CoverPass(MatchReviewController& controller);
  ~CoverPass();
  CoverPass(const CoverPass&) = delete;
  CoverPass& operator=(const CoverPass&) = delete;

  Collaborators& collaborators() { return collaborators_; }

  // Starts the pass, cancelling a running one first.
  void start();

  // The next row the pass fetches, with the candidate whose cover it asks
  // for: the verdict's candidate when the run's cover search got no answer,
  // else the first option's. Rows whose id is in `skip` are passed over.
  static std::optional<std::pair<ReviewItem*, Candidate>> nextTarget(
      const MatchReviewController& controller, const std::set<int>& skip);

  // How often the pass looks whether a preselected pick's cover search ended.
  static constexpr double pickPollSeconds = 0.2;
  // The stops for the connection after which the cover services are given up.
  static constexpr int stopLimit = 3;

  struct Run;

 private:
  bool hasWork() const;

  MatchReviewController& controller_;
  Collaborators collaborators_;
  std::shared_ptr<Run> run_;
  std::shared_ptr<WorkerTask> task_;
  // Cancelled passes still winding down.
  std::vector<std::shared_ptr<WorkerTask>> ending_;
};

}  // namespace orv
