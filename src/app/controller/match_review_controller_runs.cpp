// Identification runs: one run of the match pipeline over the pending songs
// at a time, its progress and outcomes in file order, the end of a run, the
// Done line, keeping the machine awake, and looking songs up again once a
// saved key may hear them.

#include <algorithm>
#include <set>

#include "controller/match_review_controller.h"
#include "controller/misfiled_album_artists.h"
#include "controller/time_left.h"
#include "matching/album_choice.h"
#include "model/tag_set.h"
#include "pipeline/genre_fill.h"
#include "review/review_status_text.h"
#include "support/numbers.h"
#include "support/path_parts.h"

namespace orv {

void MatchReviewController::startProcessing() {
  if (closed_ || processingTask_) return;
  std::vector<ReviewItem*> pending;
  for (const auto& item : items_) {
    if (item->status == Status::pending) pending.push_back(item.get());
  }
  if (pending.empty()) return;

  // A refused service host is never asked (the songs of a refused music
  // database fail without a look-up); the user is told why once, not at
  // every run.
  if (const auto& refused = pipeline_->parts().refusedHosts;
      !refused.empty() && !refusedAddressTold_) {
    refusedAddressTold_ = true;
    presentError(ServiceHosts::refusalText(refused), ServiceHosts::refusalTitle(refused));
  }

  if (state_.artFillTask) state_.artFillTask->cancel();
  if (state_.albumRecoveryTask) state_.albumRecoveryTask->cancel();
  clearPassFlag(PassFlag::coverPassActive);
  clearPassFlag(PassFlag::albumPassActive);

  std::vector<std::string> urls;
  urls.reserve(pending.size());
  for (auto* item : pending) urls.push_back(item->url);

  connectionRetryTask_.reset();
  state_.connectionWait.reset();
  state_.connectionCameBackDuringRun = false;
  retire(std::exchange(waitingTagsTask_, nullptr));
  for (auto* item : pending) {
    item->waitingFor.reset();
    markChanged(item->id);
  }

  state_.progressBar.hidden = false;
  state_.progressBar.indeterminate = false;
  state_.progressBar.maximum = static_cast<double>(urls.size());
  state_.progressBar.value = 0;
  syncProgressToModel();

  const int runID = ++state_.processingRunID;
  state_.processingStartedAt = ports_.timers ? ports_.timers->now() : 0;

  QPointer<MatchReviewController> self(this);
  // Every callback lands on the interface thread and is dropped once the
  // controller is gone, closed, or the run is no longer the latest.
  auto current = [self, runID]() -> MatchReviewController* {
    if (!self || self->closed_ || self->state_.processingRunID != runID) return nullptr;
    return self.data();
  };
  processingTask_ = WorkerTask::start(
      [pipeline = *pipeline_, urls = std::move(urls), current](std::stop_token stop) {
        pipeline.run(
            urls,
            [current](std::size_t index, std::size_t count, const std::string& url) {
              postToInterface([current, index, count, url] {
                if (auto* controller = current()) controller->markProcessing(url, index, count);
              });
            },
            [current](std::size_t, const std::string& url, const MatchOutcome& outcome) {
              postToInterface([current, url, outcome] {
                if (auto* controller = current()) controller->applyOutcome(url, outcome);
              });
            },
            stop);
        postToInterface([current] {
          if (auto* controller = current()) controller->finishProcessing();
        });
      });
  keepAwake(processingTask_);
}

void MatchReviewController::markProcessing(const std::string& url, std::size_t index,
                                           std::size_t total) {
  if (auto* item = itemFor(url)) item->status = Status::processing;
  state_.progressBar.value = std::min(static_cast<double>(index), state_.progressBar.maximum);
  const double elapsed = (ports_.timers ? ports_.timers->now() : 0) - state_.processingStartedAt;
  std::string text = "Identifying " +
                     numbers::formatForDisplay(static_cast<std::int64_t>(index) + 1) + " of " +
                     numbers::formatForDisplay(static_cast<std::int64_t>(total));
  if (index >= 5 && elapsed >= 30.0 && total > index) {
    const double left = static_cast<double>(total - index) * (elapsed / static_cast<double>(index));
    if (std::isfinite(left)) text += ", " + TimeLeft::phrase(left);
  }
  text += ": " + PathParts::fileName(url);
  state_.progressLabel = text;
  refresh();
}

namespace {

std::optional<std::string> identifiedDetail(const ReviewItem& item, bool confident, bool changes) {
  if (confident && changes) return std::nullopt;
  if (item.shazamHint) {
    // What AcoustID heard names no store page: without options the user
    // types the tags.
    return item.options.empty() ? "AcoustID hint - no matches found"
                                : "AcoustID hint - pick a match";
  }
  return item.options.empty() ? "No matches found" : "Pick a match to apply";
}

void setAlbumFacts(ReviewItem& item) {
  auto album = TagNormalization::trimmedNonEmpty(item.proposed.album);
  if (!album) {
    item.headingFacts.reset();
    item.groupKey.reset();
    item.groupTitle.clear();
    return;
  }
  const Candidate* first = item.options.empty() ? nullptr : &item.options.front().candidate;
  std::optional<ReleaseGroupRef> landing;
  std::vector<std::string> credited;
  if (first) {
    landing = CandidateSelection::bestReleaseGroup(first->releaseGroups, album);
    credited = first->artists;
  }
  auto artist = item.proposed.artist ? item.proposed.artist : item.current.artist;
  item.headingFacts = AlbumHeading::facts(album, item.proposed.albumArtist, artist, credited,
                                          item.proposed.compilation, landing);
  item.groupTitle = *album;
}

}  // namespace

void MatchReviewController::applyOutcome(const std::string& url, const MatchOutcome& outcome) {
  ReviewItem* item = itemFor(url);
  if (!item) return;
  std::optional<std::string> oldKey;
  if (item->headingFacts) oldKey = item->headingFacts->nameKey;

  if (const auto* waiting = outcome.waiting()) {
    item->current = waiting->current;
    item->status = Status::pending;
    item->waitingFor = waiting->kind;
    state_.connectionWait = waiting->kind;
    refresh();
    return;
  }
  item->waitingFor.reset();
  // Tags read before an undo put the file back are not what it holds now:
  // the song is read and looked up again, never offered with them.
  if (hooks_.readBeforePutBack && hooks_.readBeforePutBack(url)) {
    replaceWithNewItem(item->id);
    if (oldKey) regroup(*oldKey);
    markAllChanged();
    state_.progressBar.value = std::min(state_.progressBar.value + 1, state_.progressBar.maximum);
    refresh();
    return;
  }
  if (const auto* failed = outcome.failed()) {
    if (failed->current) item->current = *failed->current;
    item->automaticProposal.reset();
    item->edits.reset();
    item->chosenCover.reset();
    item->failedReasonBeforeEdits.reset();
    item->keepsOwnCover = false;
    item->failedTagsRead = failed->current.has_value();
    item->status = Status::failed;
    item->hearing = Hearing::none;
    item->detail = failed->reason;
    item->headingFacts.reset();
    item->groupKey.reset();
    item->groupTitle.clear();
  } else if (const auto* identified = outcome.identified()) {
    const auto& row = identified->row;
    const bool confident = row.verdict.isConfident;
    const bool changes = !row.diff.isEmpty();
    item->current = row.current;
    item->proposed = row.proposed;
    item->diff = row.diff;
    item->verdict = row.verdict;
    item->durationSeconds = row.fingerprint.duration;
    item->artwork = identified->artwork;
    item->storeGenres.clear();
    // With no cover service that may be asked, the row's cover search is
    // over before it began, having asked no one, and nothing waits for it.
    const bool coversAsked = pipeline_->asksForCovers();
    item->coverAsksAgain =
        coversAsked && confident && changes && identified->coverUnanswered && !identified->artwork;
    item->artworkFetchStarted = !coversAsked || (confident && changes && !item->coverAsksAgain);
    item->artworkSearchEnded = item->artworkFetchStarted;
    item->artworkSearchCutOff = false;
    item->artworkSearchUnasked = !coversAsked;
    item->options = row.options;
    item->automaticProposal = confident ? std::optional<TagSet>(row.proposed) : std::nullopt;
    item->shazamHint = row.shazamHint;
    item->hearing = row.hearing;
    item->keptOwnArtistsAlbum = row.keptOwnArtistsAlbum;
    item->pickedIndex.reset();
    item->pickIsPreselected = false;
    item->preselectChecked = false;
    item->edits.reset();
    item->chosenCover.reset();
    item->failedReasonBeforeEdits.reset();
    item->keepsOwnCover = false;
    item->failedTagsRead = false;
    item->forceStudioAlbum = false;
    item->status = Status::ready;
    item->detail = identifiedDetail(*item, confident, changes);
    if (GenreFill::wantsGenre(row.current)) {
      auto genre = TagNormalization::trimmedNonEmpty(row.proposed.genre);
      auto key = GenreFill::albumKey(row.proposed.album);
      if (genre && key) item->storeGenres[*key] = *genre;
    }
    // The first match the row plainly is, picked before the row joins an
    // album group: the group is then the album the row proposes, and
    // consolidating it keeps the pick's album, date and numbers.
    if (hooks_.preselects && hooks_.preselects(*item)) {
      item->preselectChecked = true;
      item->pickIsPreselected = true;
      if (hooks_.recomputeProposal) hooks_.recomputeProposal(*item, 0, false);
    }
    setAlbumFacts(*item);
  }

  // Regrouping may replace items: the row is not used from here on.
  std::optional<std::string> newKey;
  if (item->headingFacts) newKey = item->headingFacts->nameKey;
  if (newKey) regroup(*newKey);
  if (oldKey && oldKey != newKey) regroup(*oldKey);
  state_.progressBar.value = std::min(state_.progressBar.value + 1, state_.progressBar.maximum);
  refresh();
}

void MatchReviewController::regroup(const std::string& nameKey) {
  if (hooks_.regroup) {
    hooks_.regroup(nameKey);
    return;
  }
  std::vector<ReviewItem*> rows;
  std::vector<AlbumHeading::Facts> facts;
  for (const auto& item : items_) {
    if (item->headingFacts && item->headingFacts->nameKey == nameKey) {
      rows.push_back(item.get());
      facts.push_back(*item->headingFacts);
    }
  }
  if (rows.empty()) return;
  const auto owners = AlbumHeading::owners(facts, {}, state_.albumNamesUnknown.count(nameKey) > 0);
  for (std::size_t i = 0; i < rows.size() && i < owners.size(); ++i) {
    rows[i]->groupKey = nameKey + AlbumHeading::kKeySeparator + owners[i];
    markChanged(rows[i]->id);
  }
}

void MatchReviewController::finishProcessing() {
  retire(std::exchange(processingTask_, nullptr));
  state_.progressBar.hidden = true;
  if (!state_.connectionWait) {
    showDoneSummary();
    refresh();
    if (countItems(Status::pending) > 0) {
      startProcessing();
      return;
    }
    // A staged fix is told ahead of the summary, which the line keeps.
    if (hooks_.stageAlbumArtistFixes) hooks_.stageAlbumArtistFixes();
    showDoneSummary();
    clearPassFlag(PassFlag::coverPassWaits);
    clearPassFlag(PassFlag::albumPassWaits);
    if (hooks_.startArtworkBackfill) hooks_.startArtworkBackfill();
    if (hooks_.startAlbumRecoveryBackfill) hooks_.startAlbumRecoveryBackfill();
    syncProgressToModel();
    return;
  }
  const auto kind = *state_.connectionWait;
  for (const auto& item : items_) {
    if (item->status != Status::pending) continue;
    item->waitingFor = kind;
    markChanged(item->id);
  }
  state_.progressLabel =
      ConnectionWait::statusLine(kind, static_cast<std::int64_t>(countItems(Status::pending)));
  state_.shownWaitingLine = state_.progressLabel;
  refresh();
  syncProgressToModel();
  scheduleConnectionRetry(state_.connectionCameBackDuringRun ? retryAfterComeback : retryDelay);
  readWaitingTags();
}

namespace {

// The user's own work on a row, which a new look-up would throw away. A
// consolidation the user confirmed is; a misfiled album artist flagged at the
// end of a run is the list's own doing, which the next run flags again.
bool workedOnByUser(const ReviewItem& item) {
  return item.hasUserChange() || (item.pickedIndex && !item.pickIsPreselected) ||
         item.keepsOwnCover || item.forceStudioAlbum || item.compilationOverride ||
         (item.consolidated && !item.albumArtistFixStaged);
}

}  // namespace

int MatchReviewController::lookUpAgainWithHearing() {
  if (closed_) return 0;
  std::vector<int> again;
  std::set<std::string> leftGroups;
  for (const auto& item : items_) {
    if (item->status != Status::ready || !deaf(item->hearing) || workedOnByUser(*item)) continue;
    again.push_back(item->id);
    if (item->headingFacts) leftGroups.insert(item->headingFacts->nameKey);
  }
  if (again.empty()) {
    // A still-shown Done line tells of the key saved now.
    if (state_.shownDoneLine && state_.progressLabel == *state_.shownDoneLine) {
      showDoneSummary();
      syncProgressToModel();
    }
    return 0;
  }
  // As a retry is: a new pending row in each one's place.
  for (int id : again) replaceWithNewItem(id);
  for (const auto& key : leftGroups) regroup(key);
  markAllChanged();
  setStatus(ReviewStatusText::lookingUpAgain(static_cast<std::int64_t>(again.size())));
  if (!state_.connectionWait) startProcessing();
  refresh();
  return static_cast<int>(again.size());
}

bool MatchReviewController::hearingKeyRefused() const {
  if (!pipeline_ || !pipeline_->parts().hearingKeyRefused) return false;
  return pipeline_->parts().hearingKeyRefused();
}

bool MatchReviewController::coverKeyRefused() const {
  if (!pipeline_ || !pipeline_->parts().artworkFetcher) return false;
  return pipeline_->parts().artworkFetcher->fanartKeyRefused();
}

void MatchReviewController::coverKeySaved() {
  if (closed_) return;
  // A still-shown Done line no longer tells of the key replaced now.
  if (state_.shownDoneLine && state_.progressLabel == *state_.shownDoneLine) {
    showDoneSummary();
    syncProgressToModel();
  }
}

void MatchReviewController::keepAwake(const std::shared_ptr<WorkerTask>& task) {
  if (!task || closed_) return;
  keepAwakeWork_.insert(task);
  if (!keepAwakeActive_) {
    keepAwakeActive_ = true;
    if (ports_.keepAwake) ports_.keepAwake->begin(keepAwakeReason);
  }
  QPointer<MatchReviewController> self(this);
  std::weak_ptr<WorkerTask> weak = task;
  task->whenFinished([self, weak] {
    if (!self) return;
    auto& work = self->keepAwakeWork_;
    for (auto it = work.begin(); it != work.end();) {
      it = (*it)->isFinished() ? work.erase(it) : std::next(it);
    }
    if (work.empty() && self->keepAwakeActive_) {
      self->keepAwakeActive_ = false;
      if (self->ports_.keepAwake) self->ports_.keepAwake->end();
    }
  });
}

int MatchReviewController::identifiedCount() const {
  int count = 0;
  for (const auto& item : items_) {
    if (item->failedReasonBeforeEdits) continue;
    const bool usable = item->verdict.isConfident || !item->options.empty() || item->shazamHint;
    if (!usable) continue;
    const bool counted = item->status == Status::ready || item->status == Status::applied ||
                         (item->status == Status::skipped && item->preSkipStatus == Status::ready);
    if (counted) ++count;
  }
  return count;
}

void MatchReviewController::showDoneSummary() {
  if (hooks_.alignAlbumCovers) {
    hooks_.alignAlbumCovers();
  } else {
    std::vector<ReviewItem*> rows;
    for (const auto& item : items_) rows.push_back(item.get());
    std::vector<int> changed;
    AlbumCoverAlignment::alignAlbumCovers(rows, state_.bulkApplying, albumCovers_, &changed);
    for (int id : changed) markChanged(id);
  }
  std::string line = ReviewStatusText::done(identifiedCount(), makeDisplays());
  if (const std::size_t flagged = MisfiledAlbumArtists::waitingCount(items_); flagged > 0) {
    line = MisfiledAlbumArtists::flaggedLine(flagged) + "  " + line;
  }
  if (state_.doneLead && !state_.doneLead->empty()) line = *state_.doneLead + "  " + line;
  // A row keeps how its look-up heard; a refusal is told only while the key
  // in use is still the refused one, not after a new key was saved.
  ReviewStatusText::HearingNote hearing;
  bool heardRefusal = false;
  for (const auto& item : items_) {
    hearing.unanswered += item->hearing == Hearing::unanswered ? 1 : 0;
    hearing.answered += item->hearing == Hearing::answered ? 1 : 0;
    heardRefusal = heardRefusal || item->hearing == Hearing::keyRefused;
  }
  hearing.keyRefused = heardRefusal && hearingKeyRefused();
  line = ReviewStatusText::done(line, hearing);
  if (coverKeyRefused()) line = ReviewStatusText::coverKeyRefused(line);
  ReviewStatusText::PendingWork pending;
  pending.coversWait = state_.coverPassWaits;
  pending.albumsWait = state_.albumPassWaits;
  pending.coversRun = state_.coverPassActive;
  pending.albumsRun = state_.albumPassActive;
  pending.online = state_.pathSatisfied;
  pending.coversGivenUp = state_.coverServicesGivenUp;
  state_.progressLabel = ReviewStatusText::done(line, pending);
  state_.shownDoneLine = state_.progressLabel;
}

}  // namespace orv
