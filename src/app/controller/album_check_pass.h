#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/album_check.h"
#include "controller/match_review_controller.h"

namespace orv {

// The album-check pass after a run: for each ready row whose top match is no
// plain studio album, one row at a time, the music database is asked which
// of the artist's albums hold the song, and every album found becomes a
// further option of the row (its proposal stays). The look-ups run on a
// worker; everything else happens on the interface thread.
//
// A look-up that met a network failure holds its row; a later look-up that
// met none and got an answer proves the connection and ends the held row's
// check with what it found. Two failures in a row stop the pass until the
// cut-off look-ups resume. A row still held when the pass ends counts a
// cut-off (only while the network path is satisfied) and is given up at its
// third.
//
// Its worker task is the controller's `albumRecoveryTask`: a new run, Clear
// and close() cancel it through the controller.
class AlbumCheckPass {
 public:
  explicit AlbumCheckPass(MatchReviewController& controller);
  ~AlbumCheckPass();
  AlbumCheckPass(const AlbumCheckPass&) = delete;
  AlbumCheckPass& operator=(const AlbumCheckPass&) = delete;

  // Starts the pass, cancelling a running one first.
  void start();

  // The next row to check, or null.
  static ReviewItem* nextTarget(const std::vector<std::shared_ptr<ReviewItem>>& items);

  // The cut-off trace line when two checks in a row fail.
  static constexpr const char* waitsLine = "album-check pass waits for the connection";

 private:
  struct Held {
    int id;
    std::vector<AlbumRef> albums;
    std::string title;
    std::string artist;
  };
  struct Run {
    std::optional<Held> held;
    // The look-up in flight, or the last one; owned by the controller's
    // state (the task's work holds the run, so the run must not hold it).
    const WorkerTask* task = nullptr;
  };

  bool cancelled(const Run& run) const;
  void next(const std::shared_ptr<Run>& run);
  void landed(const std::shared_ptr<Run>& run, int id, const AlbumCheck::Question& question,
              const AlbumCheck::Answer& answer);
  void finish(const std::shared_ptr<Run>& run);
  void endCheck(int id, const std::vector<AlbumRef>& found, const std::string& title,
                const std::string& artist);
  void resetStarted(int id);
  void setWaits();
  void keepUntilFinished(std::shared_ptr<WorkerTask> task);

  QPointer<MatchReviewController> controller_;
  std::shared_ptr<Run> run_;
  // Cancelled look-ups still winding down: dropping one would wait for it.
  std::vector<std::shared_ptr<WorkerTask>> winding_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orv
