/*
 * Runs songs one per posted turn: tick handles a song, advances the count and posts itself again
 * until the list ends or the run is stopped. Each posted closure holds a shared pointer, which
 * keeps the run alive between turns.
 */
#include "controller/song_run.h"

#include <utility>

namespace orv {

SongRun::SongRun(std::unique_ptr<SongRunBox> box, std::int64_t total, Step step, Finish finish,
                 Post post)
    : box_(std::move(box)),
      total_(total),
      step_(std::move(step)),
      finish_(std::move(finish)),
      post_(std::move(post)) {}

std::shared_ptr<SongRun> SongRun::start(std::unique_ptr<SongRunBox> box, std::int64_t total,
                                        Step step, Finish finish, Post post) {
  auto run = std::make_shared<SongRun>(std::move(box), total, std::move(step), std::move(finish),
                                       std::move(post));
  // Weak because the run owns the box: a shared pointer in the box's callback could keep both
  // alive for good.
  std::weak_ptr<SongRun> weak = run;
  run->box_->open([weak](bool byRunner) {
    auto self = weak.lock();
    if (!self) return;
    self->boxOpen_ = false;
    if (!byRunner) self->stopped_ = true;
  });
  run->box_->setDone(0);
  run->post_([run] { run->tick(); });
  return run;
}

void SongRun::tick() {
  if (!stopped_ && index_ < total_) {
    step_(index_);
    ++index_;
    box_->setDone(index_);
    auto self = shared_from_this();
    post_([self] { self->tick(); });
    return;
  }
  if (boxOpen_) box_->close();
  boxOpen_ = false;
  // Moved out and cleared before the call, so finish cannot run twice and whatever the closures
  // captured is released.
  Finish finish = std::move(finish_);
  finish_ = nullptr;
  step_ = nullptr;
  // With ten songs, a stop during the fourth leaves index_ at 4 and passes true; during the tenth
  // it is 10, so false.
  if (finish) finish(index_ < total_);
}

std::shared_ptr<SongRun> runSongs(std::int64_t total, bool undo, const SongRunBoxFactory& makeBox,
                                  const SongRun::Post& post, SongRun::Step step,
                                  SongRun::Finish finish) {
  if (total < SongRun::kBoxedFrom) {
    for (std::int64_t i = 0; i < total; ++i) step(i);
    finish(false);
    return nullptr;
  }
  return SongRun::start(makeBox(total, undo), total, std::move(step), std::move(finish), post);
}

}  // namespace orv
