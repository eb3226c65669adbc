/*
 * Collects the list rows that qualify, asks first when there are many, and writes them one turn at
 * a time as a single undo step. applyAll and applyGroup differ only in their row test and wording;
 * both hand the ids and that test to askAndApply, which passes them to applySongs. There a step
 * callback tests and applies one row per turn, and a finish callback closes the batch, refreshes
 * the list and reports. The two callbacks share one set of counts, and the test is repeated at
 * each row's turn because the list can change in between.
 */
#include <utility>

#include "controller/apply_commands.h"
#include "controller/bulk_apply_texts.h"
#include "controller/review_item.h"
#include "controller/row_write.h"

// "Apply all confident" and the Apply of one album group: the rows that
// qualify, a question when there are many, and one runner that writes them
// as one journal batch and one undo step.
namespace orv {

namespace {

// The same test picks the rows and is asked again at each row's turn, so a row the user edits,
// consolidates or picks a match for in the meantime drops out of the run.
bool confidentAndUntouched(const ReviewItem& item) {
  return item.status == ReviewItem::Status::ready && !item.consolidated && !item.pickedIndex &&
         !item.hasUserChange() && item.qualifiesForApplyAll();
}

}  // namespace

void ApplyCommands::applyAll() {
  host_.alignAlbumCovers();
  std::vector<int> ids;
  std::int64_t inMusic = 0;
  for (ReviewItem* item : host_.rows()) {
    if (!confidentAndUntouched(*item)) continue;
    ids.push_back(item->id);
    if (inMusicLibrary(item->url)) ++inMusic;
  }
  const auto n = static_cast<std::int64_t>(ids.size());
  const BulkApplyTexts::Question question = BulkApplyTexts::allConfident(n, inMusic);
  askAndApply(ids, question.message, question.info, question.button,
              BulkApplyTexts::allConfidentWhat(n), confidentAndUntouched);
}

// An empty groupKey equals the empty key of rows outside every album, so it applies the ungrouped
// files. When `only` is given, it narrows the rows to those ids.
void ApplyCommands::applyGroup(const std::optional<std::string>& groupKey,
                               const std::optional<std::vector<std::int64_t>>& only) {
  host_.alignAlbumCovers();
  // Captures groupKey by value because the test is kept for the run's later turns, after the
  // caller's reference may be gone.
  auto inGroup = [groupKey](const ReviewItem& item) {
    return item.groupKey == groupKey && item.canApplySingle() && !item.artworkFetchInFlight;
  };
  std::vector<int> ids;
  std::int64_t inMusic = 0;
  std::string title;
  for (ReviewItem* item : host_.rows()) {
    if (!inGroup(*item)) continue;
    if (only && std::find(only->begin(), only->end(), std::int64_t{item->id}) == only->end()) {
      continue;
    }
    // The first row taken gives the group's title; with no row at all the title stays empty, and
    // askAndApply returns before showing it.
    if (ids.empty()) title = item->groupTitle;
    ids.push_back(item->id);
    if (inMusicLibrary(item->url)) ++inMusic;
  }
  const auto n = static_cast<std::int64_t>(ids.size());
  const std::string name = BulkApplyTexts::groupName(groupKey, title);
  const BulkApplyTexts::Question question =
      BulkApplyTexts::group(n, inMusic, name, only.has_value());
  askAndApply(ids, question.message, question.info, question.button,
              BulkApplyTexts::groupWhat(n, name), inGroup);
}

void ApplyCommands::askAndApply(const std::vector<int>& ids, const std::string& message,
                                const std::string& info, const std::string& button,
                                const std::string& what, Qualifies qualifies) {
  // Nothing starts while a sheet is up or another run is going, since the run's state lives in
  // members that a second run would overwrite.
  if (ids.empty() || host_.sheetAttached() || runningSongs()) return;
  // Fewer rows than kBoxedFrom are written without a question.
  if (static_cast<std::int64_t>(ids.size()) < SongRun::kBoxedFrom) {
    applySongs(ids, what, std::move(qualifies));
    return;
  }
  // The answer can come after this object is gone, so the callback checks the weak handle before
  // it touches `this`.
  std::weak_ptr<bool> alive = alive_;
  host_.confirm(message, info, button, [this, alive, ids, what, qualifies] {
    if (alive.lock()) applySongs(ids, what, qualifies);
  });
}

void ApplyCommands::applySongs(const std::vector<int>& ids, const std::string& what,
                               Qualifies qualifies) {
  // Shared by step and finish. A row skipped at its turn is in none of these counts, so applied
  // and failed together may be less than the number asked for.
  struct Counts {
    std::int64_t applied = 0;
    std::int64_t inMusic = 0;
    std::int64_t failed = 0;
    std::int64_t uncommitted = 0;
  };
  auto counts = std::make_shared<Counts>();
  host_.alignAlbumCovers();
  bulkApplying_ = true;
  bulkOpIDs_.clear();
  bulkBatchID_ = RowWrite::newBatchId();
  const auto n = static_cast<std::int64_t>(ids.size());
  std::weak_ptr<bool> alive = alive_;

  auto step = [this, alive, ids, qualifies, counts](std::int64_t i) {
    if (!alive.lock()) return;
    // The row is looked up at its turn: it may have left the list or
    // stopped qualifying since the question.
    ReviewItem* item = host_.row(ids[static_cast<std::size_t>(i)]);
    if (!item || !qualifies(*item)) return;
    // apply only says yes or no, so the counters are compared before and after: a false result
    // counts as a failure only when writeFailures_ grew.
    const std::int64_t failuresBefore = writeFailures_;
    const std::int64_t uncommittedBefore = uncommittedWrites_;
    if (apply(*item)) {
      ++counts->applied;
      if (host_.musicShowsAfterSync(item->url)) ++counts->inMusic;
      if (uncommittedWrites_ > uncommittedBefore) ++counts->uncommitted;
    } else if (writeFailures_ > failuresBefore) {
      ++counts->failed;
    }
  };
  auto finish = [this, alive, n, what, counts](bool stopped) {
    if (!alive.lock()) return;
    songRun_.reset();
    bulkApplying_ = false;
    // A run that collected no operation ids adds no undo step; the exchange leaves the list empty
    // for the next run.
    if (!bulkOpIDs_.empty()) steps_.add(std::exchange(bulkOpIDs_, {}));
    host_.refresh();
    host_.setStatusText(BulkApplyTexts::statusLine(stopped, counts->applied, n, what,
                                                   counts->failed, counts->inMusic));
    // Only applied rows can be counted as uncommitted, so with one applied row the single-file
    // sentence fits; otherwise the text gives the number, as in 2 of 5.
    if (counts->uncommitted > 0) {
      host_.presentError("Orvellion", counts->applied == 1
                                          ? std::string(kRestartLine)
                                          : BulkApplyTexts::restartLine(counts->uncommitted));
    }
  };
  songRun_ = runSongs(
      n, false, parts_.makeBox, [this](std::function<void()> f) { host_.post(std::move(f)); }, step,
      finish);
}

}  // namespace orv
