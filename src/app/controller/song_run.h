#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "controller/song_run_box.h"

namespace orv {

// Runs many songs one per event-loop turn under a progress box, so that the
// window stays responsive and the box's Stop acts between two songs.
class SongRun : public std::enable_shared_from_this<SongRun> {
 public:
  // Songs at most handled at once, without a box; from kBoxedFrom on, a run
  // goes one song per turn under the box (and a bulk apply asks first).
  static constexpr std::int64_t kBoxedFrom = 6;

  using Step = std::function<void(std::int64_t index)>;
  using Finish = std::function<void(bool stopped)>;
  // Queues a closure for a later turn of the event loop.
  using Post = std::function<void(std::function<void()>)>;

  // Opens `box` and queues the first song. `finish` runs once, after the
  // last song or after the song during which the user stopped the run; the
  // box is closed by then. A run stopped after its last song is not stopped.
  static std::shared_ptr<SongRun> start(std::unique_ptr<SongRunBox> box, std::int64_t total,
                                        Step step, Finish finish, Post post);

  bool stopped() const { return stopped_; }
  bool boxOpen() const { return boxOpen_; }
  std::int64_t done() const { return index_; }
  std::int64_t total() const { return total_; }

  SongRun(std::unique_ptr<SongRunBox> box, std::int64_t total, Step step, Finish finish, Post post);

 private:
  void tick();

  std::unique_ptr<SongRunBox> box_;
  std::int64_t total_;
  Step step_;
  Finish finish_;
  Post post_;
  std::int64_t index_ = 0;
  bool stopped_ = false;
  bool boxOpen_ = true;
};

// Runs `total` songs: at once, in this turn, when fewer than kBoxedFrom;
// otherwise under a box made by `makeBox`. Answers the boxed run, or none
// when the songs were run at once (then `finish(false)` has already run).
std::shared_ptr<SongRun> runSongs(std::int64_t total, bool undo, const SongRunBoxFactory& makeBox,
                                  const SongRun::Post& post, SongRun::Step step,
                                  SongRun::Finish finish);

}  // namespace orv
