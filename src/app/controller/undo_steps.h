#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace orv {

// The undo steps of the review window, oldest first: each holds the journal
// ids written by one apply command. Only the newest is undone or set aside.
// The steps loaded from the journal at start are *earlier* steps (applied
// before this launch); since steps are only added at the end and taken from
// it, they are always the oldest ones.
class UndoSteps {
 public:
  using Step = std::vector<std::int64_t>;

  // Told after every change.
  std::function<void()> onChange;

  // The journal's own steps at start.
  void load(std::vector<Step> steps);
  // A new step of this launch; an empty one is not added.
  void add(Step step);
  // The undo of the newest step put back `restored` of `step`: the step
  // loses them (and goes when nothing is left); with nothing restored it
  // stays as it is.
  void settleUndo(const Step& step, const std::vector<std::int64_t>& restored);
  // Leave As Is: the newest step loses `ids`, and goes when nothing is left.
  void removeFromNewest(const std::vector<std::int64_t>& ids);

  const std::vector<Step>& all() const { return steps_; }
  bool empty() const { return steps_.empty(); }
  std::int64_t count() const { return static_cast<std::int64_t>(steps_.size()); }
  const Step* newest() const { return steps_.empty() ? nullptr : &steps_.back(); }
  // The newest step was applied before this launch.
  bool newestIsEarlier() const { return !steps_.empty() && earlier_ >= count(); }
  // Every id of `ids` is in the newest step.
  bool newestHoldsAll(const std::vector<std::int64_t>& ids) const;
  std::int64_t earlierCount() const { return earlier_; }

 private:
  void changed();

  std::vector<Step> steps_;
  std::int64_t earlier_ = 0;
};

}  // namespace orv
