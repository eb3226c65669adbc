/*
 * Connects the review controller to Music for syncing, opening and adding songs. Exchanges with
 * Music run on worker tasks through offMain, and their answers come back to the interface thread,
 * where liveness is checked before the controller is touched. A sync reads the library, builds a
 * work list, pushes artwork batch by batch, then the details, and ends in finishSync. Opening
 * tries to reveal the song and may offer to add it when the library lacks it. MusicCopyMemory,
 * kept in the settings, ties these together: what adding remembers, opening and syncing look up
 * later.
 */
#include "controller/music_commands.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "controller/match_review_controller.h"
#include "musicbridge/music_copies.h"
#include "musicbridge/music_copy_fields.h"
#include "musicbridge/music_copy_memory.h"
#include "musicbridge/music_pushes.h"
#include "musicbridge/music_reach.h"
#include "musicbridge/music_sync_plan.h"
#include "review/review_status_text.h"

namespace orv {

namespace {

// The error_code form answers false instead of throwing when the path cannot be examined; a
// directory also gives false.
bool fileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// Answers without the dot: "a/song.mp3" gives "mp3", and a name without an extension gives an
// empty string.
std::string extensionOf(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  return extension;
}

// What Add to Music found: Music's answer and the fields the file holds
// (read only when the answer is a copy to remember).
struct AddedFile {
  MusicAdded added;
  std::vector<std::string> heldFields;
};

}  // namespace

// One sync from the library index on: the work list in batches, the
// remembered copies and the library index for the details step.
struct MusicCommands::SyncRun {
  std::vector<MusicCopies::Copy> work;
  // Each batch is a half-open range of positions in work: start is included, end is not.
  std::vector<MusicSyncPlan::Batch> batches;
  // Left empty when no remembered copy qualifies, and then the details step is skipped.
  std::vector<MusicCopies::Copy> copies;
  // Keyed by the track's library ID, with its path as the value.
  std::map<std::string, std::string> index;
  // Summed over the batches, for the progress line and the closing line.
  std::int64_t updatedCovers = 0;
};

// The hook is set even when Music is unavailable, because its answer takes availability into
// account. The two commands are set only when it is available. A null bridge is replaced by a
// LinuxMusicBridge.
MusicCommands::MusicCommands(MatchReviewController& controller, std::shared_ptr<MusicBridge> bridge,
                             std::string temporaryBase)
    : controller_(controller),
      controllerAlive_(&controller),
      bridge_(bridge ? std::move(bridge) : std::make_shared<LinuxMusicBridge>()),
      temporaryBase_(std::move(temporaryBase)) {
  controller_.hooks().musicShowsAfterSync = [this](const std::string& path) {
    return musicShowsAfterSync(path);
  };
  if (!available()) return;
  auto& commands = controller_.commands();
  commands.syncToAppleMusic = [this] { syncToAppleMusic(); };
  commands.openInMusic = [this](int id) { openInMusic(id); };
}

// The hook and commands capture this object, so they are emptied first, provided the controller
// still exists to hold them.
MusicCommands::~MusicCommands() {
  if (controllerAlive_) controller_.hooks().musicShowsAfterSync = nullptr;
  if (controllerAlive_ && available()) {
    controller_.commands().syncToAppleMusic = nullptr;
    controller_.commands().openInMusic = nullptr;
  }
  // Given up before the tasks are joined, so that answers still queued for the interface thread no
  // longer count this object as alive.
  life_.reset();
  tasks_.clear();  // stops and joins the exchanges still running
}

bool MusicCommands::musicShowsAfterSync(const std::string& path) const {
  return MusicCopyMemory(controller_.settings()).musicShowsAfterSync(path, available());
}

// Finished tasks stay in the list until this or offMain clears them out, so they are removed
// before the list is judged.
bool MusicCommands::busy() {
  std::erase_if(tasks_, [](const auto& task) { return task->isFinished(); });
  return !tasks_.empty();
}

// Runs work on a worker and then on the interface thread. The task holds its own share of the
// bridge and a copy of the base path, so it does not reach into this object. A callback that does
// must check liveness itself.
template <typename Result>
void MusicCommands::offMain(std::function<Result(AppleMusicSync&)> work,
                            std::function<void(Result)> then) {
  std::erase_if(tasks_, [](const auto& task) { return task->isFinished(); });
  tasks_.push_back(
      WorkerTask::start([bridge = bridge_, base = temporaryBase_, work = std::move(work),
                         then = std::move(then)](std::stop_token) mutable {
        AppleMusicSync music(*bridge, base);
        // The result is computed while the closure is being built, so work runs here on the
        // worker; only the call of then is posted.
        postToInterface(
            [then = std::move(then), result = work(music)]() mutable { then(std::move(result)); });
      }));
}

MusicCommands::Liveness MusicCommands::liveness() {
  return Liveness{life_, controllerAlive_};
}

// The permission is asked for off the interface thread first, because the message depends on it.
// The follow-up runs after the message has been presented, and not at all if either side has gone.
void MusicCommands::presentMusicFailure(const std::string& again, std::function<void()> then) {
  offMain<MusicReach::Permission>(
      [](AppleMusicSync& music) { return music.permission(); },
      [this, alive = liveness(), again, then](MusicReach::Permission permission) {
        if (!alive()) return;
        controller_.presentError(MusicReach::failedMessage(permission, again), "Orvellion");
        if (then) then();
      });
}

// --- Sync to Music ---

void MusicCommands::syncToAppleMusic() {
  // isSyncing keeps a second sync out and stays set across all the worker steps until finishSync,
  // so each new way out of a sync has to end there.
  if (!available() || controller_.isClosed() || controller_.state().isSyncing) return;
  controller_.state().isSyncing = true;
  controller_.setSyncBusy(readingLibrary);
  using Tracks = std::optional<std::vector<MusicLibraryTrack>>;
  offMain<Tracks>([](AppleMusicSync& music) { return music.libraryTracks(); },
                  [this, alive = liveness()](Tracks tracks) {
                    if (alive()) syncWithLibrary(tracks);
                  });
}

void MusicCommands::syncWithLibrary(const std::optional<std::vector<MusicLibraryTrack>>& tracks) {
  // An absent list means that the library could not be read, which differs from a library with no
  // tracks.
  if (!tracks) {
    presentMusicFailure(syncAgain, [this] { finishSync(""); });
    return;
  }
  auto run = std::make_shared<SyncRun>();
  run->index = MusicSyncPlan::libraryIndex(*tracks);
  std::set<std::string> libraryIDs;
  for (const auto& [id, path] : run->index) libraryIDs.insert(id);
  // Remembered copies are matched against the IDs the library holds now and the files still on
  // disk, so the stored list is not used as it stands.
  run->copies = MusicCopies::syncPairs(MusicCopyMemory(controller_.settings()).storedCopies(),
                                       libraryIDs, fileExists);
  run->work = MusicSyncPlan::workList(*tracks, run->copies);
  if (run->work.empty()) {
    controller_.presentError(nothingToSyncText, nothingToSyncTitle);
    finishSync("");
    return;
  }
  run->batches = MusicSyncPlan::batches(run->work.size());
  auto& bar = controller_.state().progressBar;
  // The bar counts tracks, not batches, so its maximum is the length of the work list.
  bar.indeterminate = false;
  bar.value = 0;
  bar.maximum = static_cast<double>(run->work.size());
  controller_.syncProgressToModel();
  syncBatch(std::move(run), 0);
}

// Pushes one batch and calls itself from the answer, so batches go strictly one after another and
// the bar moves between them. Ranges of 0-20, 20-40 and 40-45 would take three pushes; the fourth
// call finds no batch left and goes on to the details or the end.
void MusicCommands::syncBatch(std::shared_ptr<SyncRun> run, std::size_t batch) {
  if (batch == run->batches.size()) {
    if (run->copies.empty()) {
      finishSync(ReviewStatusText::synced(run->updatedCovers, 0));
    } else {
      syncDetails(std::move(run));
    }
    return;
  }
  const auto [start, end] = run->batches[batch];
  // The worker gets its own copy of the pairs, so run is read and changed only on the interface
  // thread.
  std::vector<MusicCopies::Copy> pairs(run->work.begin() + static_cast<std::ptrdiff_t>(start),
                                       run->work.begin() + static_cast<std::ptrdiff_t>(end));
  offMain<std::int64_t>(
      [pairs = std::move(pairs), engine = controller_.sharedTagEngine()](AppleMusicSync& music) {
        return MusicPushes::pushArtFromDisk(pairs, *engine, music);
      },
      [this, alive = liveness(), run, batch, end](std::int64_t updated) {
        if (!alive()) return;
        run->updatedCovers += updated;
        auto total = static_cast<std::int64_t>(run->work.size());
        // The end of the range is also the number of tracks done so far, since batches follow in
        // order.
        controller_.state().progressBar.value = static_cast<double>(end);
        controller_.state().progressLabel = MusicSyncPlan::artworkProgressLine(
            static_cast<std::int64_t>(end), total, run->updatedCovers);
        controller_.syncProgressToModel();
        syncBatch(run, batch + 1);
      });
}

// Works from a snapshot of the carried fields; the new ones are stored only once the push has
// answered.
void MusicCommands::syncDetails(std::shared_ptr<SyncRun> run) {
  auto carried = MusicCopies::carriedMap(MusicCopyMemory(controller_.settings()).storedCarried());
  offMain<MusicPushes::DetailsPushed>(
      [copies = run->copies, index = run->index, carried = std::move(carried),
       engine = controller_.sharedTagEngine()](AppleMusicSync& music) {
        return MusicPushes::pushDetailsFromDisk(copies, index, carried, *engine, music);
      },
      [this, alive = liveness(), run](MusicPushes::DetailsPushed pushed) {
        if (!alive()) return;
        MusicCopyMemory(controller_.settings()).rememberCarried(pushed.carried);
        finishSync(ReviewStatusText::synced(run->updatedCovers, pushed.detailed));
      });
}

// Common end of a sync, with an empty line when there is nothing to report. isSyncing is cleared
// last, so it is still set while the model takes over the final label and the hidden bar.
void MusicCommands::finishSync(const std::string& line) {
  auto& bar = controller_.state().progressBar;
  bar.indeterminate = false;
  bar.hidden = true;
  controller_.state().progressLabel = line;
  controller_.syncProgressToModel();
  controller_.state().isSyncing = false;
}

// --- Open in Music and Add to Music ---

void MusicCommands::openInMusic(int id) {
  if (!available() || controller_.isClosed()) return;
  const ReviewItem* item = controller_.item(id);
  if (!item) return;
  // Path and title are copied because the row may be gone by the time Music answers.
  const std::string path = item->url;
  const std::string title = MusicReach::songTitle(item->current.title, path);
  if (!fileExists(path)) {
    controller_.presentError("Orvellion can't find “" + title +
                                 "” where it was.  The file may have been moved or renamed.",
                             "Orvellion");
    return;
  }
  // The remembered ID gives Music a second way to find the song when its library holds a copy
  // under another path.
  const auto rememberedID = MusicCopyMemory(controller_.settings()).persistentID(path);
  offMain<MusicRevealResult>(
      [path, rememberedID](AppleMusicSync& music) { return music.reveal(path, rememberedID); },
      [this, alive = liveness(), path, title, rememberedID](MusicRevealResult result) {
        if (alive()) revealed(path, title, rememberedID, result);
      });
}

void MusicCommands::revealed(const std::string& path, const std::string& title,
                             const std::optional<std::string>& rememberedID,
                             MusicRevealResult result) {
  // Only notInLibrary goes on past the switch; the other results are dealt with inside it.
  switch (result) {
    case MusicRevealResult::revealed:
      return;
    case MusicRevealResult::unreachable:
      presentMusicFailure(openAgain);
      return;
    case MusicRevealResult::notInLibrary:
      break;
  }
  // Music holds no track by the file nor by the remembered ID any more.
  if (rememberedID) MusicCopyMemory(controller_.settings()).rememberMusicCopy(path, std::nullopt);
  const Alerts* alerts = controller_.ports().alerts;
  // With another sheet on screen neither a message nor the offer appears, though the stale ID has
  // already been forgotten.
  if (alerts && alerts->sheetShown()) return;
  // A message for this file type takes the place of the offer to add it.
  if (auto message = MusicReach::notInLibraryMessage(title, extensionOf(path))) {
    controller_.presentError(*message, "Orvellion");
    return;
  }
  offerAdd(path, title);
}

void MusicCommands::offerAdd(const std::string& path, const std::string& title) {
  Alerts* alerts = controller_.ports().alerts;
  if (!alerts) return;
  AlertRequest request;
  request.style = AlertRequest::Style::informational;
  request.title = "“" + title + "” isn't in your Music library";
  request.informative = "Add it to your Music library to open it there.";
  request.buttons = {"Add to Music", "Cancel"};
  request.escapeButton = 1;
  // Buttons are numbered in the order listed, so 0 is the add button and 1, which Escape also
  // gives, does nothing.
  alerts->present(request, [this, alive = liveness(), path, title](int button) {
    if (alive() && button == 0) addToMusic(path, title);
  });
}

void MusicCommands::addToMusic(const std::string& path, const std::string& title) {
  if (!available()) return;
  offMain<AddedFile>(
      [path, engine = controller_.sharedTagEngine()](AppleMusicSync& music) {
        AddedFile found{music.addAndReveal(path), {}};
        const MusicAdded& added = found.added;
        // Counts as a copy only when Music revealed the track, gave both an ID and a path, and
        // that path differs from the file's own. A track that Music plays from the same file has
        // no second set of tags to keep up.
        const bool copied = added.result == MusicRevealResult::revealed &&
                            !added.persistentID.empty() && !added.musicPath.empty() &&
                            MusicCopies::pathKey(path) != MusicCopies::pathKey(added.musicPath);
        if (copied) {
          // Read here because this part still runs on the worker, where a slow disk does not hold
          // up the interface.
          try {
            found.heldFields = MusicCopies::heldFields(engine->read(path));
          } catch (...) {
            // An unreadable file is remembered without carried fields.
          }
        }
        return found;
      },
      [this, alive = liveness(), settings = controller_.sharedSettings(), path,
       title](AddedFile found) {
        // This branch comes before the liveness check, so it uses the shared settings captured
        // with the callback and touches nothing of this object.
        if (found.added.result == MusicRevealResult::revealed) {
          // The copy is remembered whatever became of the window.
          MusicCopyMemory memory(*settings);
          // The held fields are stored only when the copy itself was accepted into the memory.
          if (memory.rememberAdded(path, found.added)) {
            memory.rememberCarried({{path, found.heldFields}});
          }
          return;
        }
        if (!alive()) return;
        // Here notInLibrary means that Music answered but did not take the file; any other failure
        // goes through the permission question.
        if (found.added.result == MusicRevealResult::notInLibrary) {
          controller_.presentError(MusicReach::notAddedMessage(title, extensionOf(path)),
                                   "Orvellion");
        } else {
          presentMusicFailure(openAgain);
        }
      });
}

}  // namespace orv
