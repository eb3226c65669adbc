/*
 * Keeps the undo steps as a stack, with one number telling how many at its bottom were loaded.
 * Each change that takes effect ends in changed(), which corrects that number before onChange is
 * told.
 */
#include "controller/undo_steps.h"

#include <algorithm>
#include <set>

namespace orv {

void UndoSteps::load(std::vector<Step> steps) {
  steps_ = std::move(steps);
  earlier_ = count();
  changed();
}

void UndoSteps::add(Step step) {
  if (step.empty()) return;
  steps_.push_back(std::move(step));
  changed();
}

void UndoSteps::settleUndo(const Step& step, const std::vector<std::int64_t>& restored) {
  if (restored.empty() || steps_.empty()) return;
  const std::set<std::int64_t> back(restored.begin(), restored.end());
  Step rest;
  // What is left of `step` replaces the newest step, so `step` must be that one: {4, 5, 6} with 5
  // restored leaves {4, 6}.
  for (std::int64_t id : step) {
    if (!back.contains(id)) rest.push_back(id);
  }
  if (rest.empty()) {
    steps_.pop_back();
  } else {
    steps_.back() = std::move(rest);
  }
  changed();
}

void UndoSteps::removeFromNewest(const std::vector<std::int64_t>& ids) {
  if (steps_.empty() || ids.empty()) return;
  const std::set<std::int64_t> gone(ids.begin(), ids.end());
  Step& newest = steps_.back();
  std::erase_if(newest, [&](std::int64_t id) { return gone.contains(id); });
  if (newest.empty()) steps_.pop_back();
  changed();
}

bool UndoSteps::newestHoldsAll(const std::vector<std::int64_t>& ids) const {
  if (steps_.empty()) return false;
  const Step& newest = steps_.back();
  return std::all_of(ids.begin(), ids.end(), [&](std::int64_t id) {
    return std::find(newest.begin(), newest.end(), id) != newest.end();
  });
}

void UndoSteps::changed() {
  // With 3 loaded steps cut to 2, a number still at 3 would make the next added step count as an
  // earlier one.
  earlier_ = std::min(earlier_, count());
  if (onChange) onChange();
}

}  // namespace orv
