#include "controller/apply_commands.h"

#include <filesystem>
#include <utility>

#include "artwork/artwork_merge.h"
#include "controller/review_item.h"
#include "controller/row_write.h"
#include "review/review_status_text.h"
#include "support/path_parts.h"
#include "support/text.h"

namespace orv {

namespace {

// The first non-empty of the proposed and the current title, else the file
// name without its extension.
std::string announcedName(const ReviewItem& item) {
  if (auto title = text::trimmedNonEmpty(item.proposed.title)) return *title;
  if (auto title = text::trimmedNonEmpty(item.current.title)) return *title;
  return std::filesystem::path(item.url).stem().string();
}

}  // namespace

ApplyCommands::ApplyCommands(Parts parts) : parts_(std::move(parts)), host_(*parts_.host) {
  if (!parts_.now) parts_.now = [] { return std::chrono::system_clock::now(); };
  steps_.onChange = [this] { stepsChanged(); };
  if (UndoJournal* journal = parts_.journal.journal()) {
    try {
      std::vector<UndoSteps::Step> loaded = journal->undoSteps();
      if (!loaded.empty()) steps_.load(std::move(loaded));
    } catch (const OrvellionError& error) {
      parts_.journal.closeOnJournalFailure(error);
    } catch (...) {
      // No steps to offer.
    }
  }
  if (auto line = journalProblemLine()) host_.rememberProblem(*line);
}

void ApplyCommands::stepsChanged() {
  host_.setUndoState(canUndo(), undoHelpLine());
}

void ApplyCommands::closeJournal() {
  parts_.journal.close("The undo history was closed with the window.");
  stepsChanged();
}

void ApplyCommands::refuseWithoutJournal() {
  const std::string text = parts_.journal.refusal();
  host_.rememberProblem(text);
  host_.presentError("Orvellion", text);
  retireUndoLine();
}

bool ApplyCommands::apply(ReviewItem& item) {
  if (!parts_.journal.isOpen()) {
    refuseWithoutJournal();
    return false;
  }
  host_.alignAlbumCovers();
  if (!item.canApplySingle() || item.artworkFetchInFlight) {
    retireUndoLine();
    return false;
  }

  RowWrite write;
  write.path = item.url;
  write.tags = item.tagSetToWrite();
  if (parts_.reads) write.readStamp = parts_.reads->stampOf(item.url);
  write.batchId = bulkApplying_ ? bulkBatchID_ : RowWrite::newBatchId();
  write.at = parts_.now();
  write.songName = host_.songName(item);
  const RowWrite::Result result = write.run(parts_.journal, *parts_.tagEngine, parts_.preflight);

  if (!result.rewritten()) {
    item.writeError = result.message;
    ++writeFailures_;
    if (!parts_.journal.isOpen()) {
      // The journal failed during the write: nothing more is written.
      host_.rememberProblem(parts_.journal.refusal());
      host_.journalChanged();
      stepsChanged();
    }
    retireUndoLine();
    return false;
  }

  item.stateBeforeApply =
      item.pickIsPreselected ? ReviewMatchState::yourPick : host_.reviewState(item);
  const std::vector<Artwork> shown = ArtworkMerge::shownCovers(write.tags.artworks);
  item.writtenCover = shown.empty() ? std::nullopt : std::optional<Artwork>(shown.front());
  item.status = ReviewItem::Status::applied;
  item.writeError.reset();
  const bool managed = inMusicLibrary(item.url);
  if (result.outcome == RowWrite::Outcome::committed) {
    restamp(*result.entryId, false);
    item.appliedOpID = result.entryId;
    item.detail =
        managed ? std::optional<std::string>(ReviewStatusText::inMusicCaveat) : std::nullopt;
    // Adding the undo step pushes the list to the window at once: the row is
    // complete by then, as a change made after that push would not build its
    // row again.
    if (bulkApplying_) {
      bulkOpIDs_.push_back(*result.entryId);
    } else {
      steps_.add({*result.entryId});
    }
  } else {
    ++uncommittedWrites_;
    item.detail = std::string(kRestartLine);
    if (managed) item.detail->append(" ").append(ReviewStatusText::inMusicCaveat);
  }
  retireUndoLine();
  return true;
}

void ApplyCommands::applyRow(int id) {
  if (runningSongs()) return;
  ReviewItem* item = host_.row(id);
  if (!item) return;
  const std::int64_t failuresBefore = writeFailures_;
  const std::int64_t uncommittedBefore = uncommittedWrites_;
  const bool written = apply(*item);
  const std::string name = announcedName(*item);
  if (written) {
    if (host_.musicShowsAfterSync(item->url) && !host_.progressShown() &&
        !host_.identificationRunning() && !host_.waitingForConnection()) {
      host_.setStatusText(ReviewStatusText::rowApplied(name));
      shownUndoLine_ = host_.statusText();
    } else {
      host_.speak("Applied " + name);
    }
    // The song is changed, but Undo cannot offer it before the next start:
    // the row's line alone, shown only as its help, would go unseen.
    if (uncommittedWrites_ > uncommittedBefore) host_.presentError("Orvellion", kRestartLine);
  } else if (writeFailures_ > failuresBefore && item->writeError) {
    host_.speak(*item->writeError);
    const bool changed =
        item->writeError->find("changed since Orvellion read it") != std::string::npos;
    if (changed && !host_.sheetAttached()) {
      std::weak_ptr<bool> alive = alive_;
      host_.presentError("Orvellion", *item->writeError, std::string(kReadAgain),
                         [this, alive, id] {
                           if (alive.lock()) readAgain(id);
                         });
    }
  }
  host_.refresh();
}

void ApplyCommands::readAgain(int id) {
  ReviewItem* item = host_.row(id);
  if (!item || item->status != ReviewItem::Status::ready) return;
  host_.renewRow(id);
  if (!host_.waitingForConnection()) host_.startProcessing();
  host_.refresh();
}

void ApplyCommands::restamp(std::int64_t entryId, bool putBack) {
  UndoJournal* journal = parts_.journal.journal();
  if (!parts_.reads || !journal) return;
  try {
    const std::optional<UndoJournal::Operation> op = journal->operation(entryId);
    if (!op) return;
    const std::optional<std::string> left =
        putBack ? std::optional<std::string>(op->beforeSHA) : op->afterSHA;
    if (!left) return;
    if (putBack) {
      parts_.reads->putBack(op->path, *left);
    } else {
      parts_.reads->restamp(op->path, *left);
    }
  } catch (...) {
    // The file keeps the stamp of its last read.
  }
}

bool ApplyCommands::inMusicLibrary(const std::string& path) {
  return host_.musicShowsAfterSync(path) &&
         WritePreflight::isAppleMusicManaged(PathParts::standardized(path));
}

void ApplyCommands::skipItem(int id) {
  ReviewItem* item = host_.row(id);
  if (!item) return;
  std::string word;
  switch (item->status) {
    case ReviewItem::Status::ready:
      word = "Skipped";
      break;
    case ReviewItem::Status::pending:
      if (!item->waitingFor || host_.identificationRunning()) return;
      word = "Skipped";
      break;
    case ReviewItem::Status::failed:
    case ReviewItem::Status::error:
      word = "Dismissed";
      break;
    default:
      return;
  }
  item->preSkipStatus = item->status;
  item->preSkipDetail = item->detail;
  item->status = ReviewItem::Status::skipped;
  item->detail.reset();
  host_.refresh();
  host_.speak(word + " " + announcedName(*item));
  retireUndoLine();
}

void ApplyCommands::unskipItem(int id) {
  ReviewItem* item = host_.row(id);
  if (!item || item->status != ReviewItem::Status::skipped) return;
  item->status = item->statusAfterUnskip();
  item->detail = item->preSkipDetail;
  item->preSkipStatus.reset();
  item->preSkipDetail.reset();
  host_.refresh();
  host_.speak("Restored " + announcedName(*item));
  if (item->status == ReviewItem::Status::pending && !host_.waitingForConnection() &&
      !host_.identificationRunning()) {
    host_.startProcessing();
  }
  retireUndoLine();
}

void ApplyCommands::returnToFailure(ReviewItem& item) {
  if (!item.failedReasonBeforeEdits) return;
  item.edits.reset();
  item.chosenCover.reset();
  item.detail = std::move(item.failedReasonBeforeEdits);
  item.failedReasonBeforeEdits.reset();
  item.status = ReviewItem::Status::failed;
  item.proposed = item.current;
  item.diff = TagDiff{};
}

void ApplyCommands::retireUndoLine() {
  host_.setDoneLead(std::nullopt);
  if (bulkApplying_) return;
  if (shownUndoLine_ && host_.statusText() == *shownUndoLine_) {
    shownUndoLine_.reset();
    if (host_.hadDoneLine()) {
      host_.showDoneSummary();
    } else {
      host_.setStatusText("");
    }
    return;
  }
  if (host_.doneLineShown()) host_.showDoneSummary();
}

void ApplyCommands::showLine(const std::string& line, bool asUndoLine) {
  host_.setStatusText(line);
  if (asUndoLine) {
    shownUndoLine_ = host_.statusText();
    host_.setDoneLead(shownUndoLine_);
  }
}

}  // namespace orv
