#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "controller/album_cover_alignment.h"
#include "controller/ports/alerts.h"
#include "controller/ports/clipboard.h"
#include "controller/ports/file_reveal.h"
#include "controller/ports/keep_awake.h"
#include "controller/ports/open_panel.h"
#include "controller/ports/screens.h"
#include "controller/ports/timers.h"
#include "controller/review_display_cache.h"
#include "controller/review_item.h"
#include "controller/worker_task.h"
#include "library/library_scanner.h"
#include "model/tag_engine.h"
#include "pipeline/connection_wait.h"
#include "pipeline/match_pipeline.h"
#include "review/review_display.h"
#include "support/settings_store.h"
#include "undo/undo_journal.h"
#include "views/announcer.h"
#include "views/link_opener.h"
#include "views/review_model.h"

namespace orv {

class ReviewActions;

// The controller of the review window: it owns the list of songs, the review
// model the views read, the match pipeline, the tag engine and the undo
// journal, and carries out the commands of the list. One per main window,
// living on the interface thread; everything it holds is touched there only.
//
// This class is the core: the items, the coalesced model pushes, the status
// line and progress, announcements, the error sheet, adding songs, the
// identification runs and the connection waits. The other command groups
// (apply and undo, picks and edits, albums, covers, the Music commands) are
// small classes of their own that take the controller by reference: they use
// its public state and methods, install their operations in `hooks()` where
// the core calls them, and their commands in `commands()` where the view's
// callbacks reach them.
//
// Lifetime: every timer, posted result and worker callback holds the
// controller weakly (a QPointer) and checks the run id, so nothing of the
// controller runs after it is gone, after close(), or after the list was
// cleared. Destroying the controller stops its workers and waits for them.
class MatchReviewController : public QObject {
  Q_OBJECT

 public:
  using Item = ReviewItem;
  using ItemPtr = std::shared_ptr<ReviewItem>;
  using Status = ReviewItem::Status;

  // What the controller asks of the window and the desktop. Every port must
  // outlive the controller; a null port does nothing (tests leave out what
  // they do not watch). `timers` is required.
  struct Ports {
    OpenPanel* openPanel = nullptr;
    Alerts* alerts = nullptr;
    Clipboard* clipboard = nullptr;
    FileReveal* fileReveal = nullptr;
    LinkOpener* links = nullptr;
    KeepAwake* keepAwake = nullptr;
    Screens* screens = nullptr;
    Announcer* announcer = nullptr;
    Timers* timers = nullptr;
  };

  struct Dependencies {
    // The user's settings (hosts, contact, keys); none: an empty in-memory store.
    std::shared_ptr<SettingsStore> settings;
    // Builds the look-up stack once, at creation; none: composed from the
    // settings (see pipelineSettings()).
    std::function<MatchPipeline(const std::shared_ptr<SettingsStore>&)> makePipeline;
    // Reads tags outside the pipeline (waiting songs, scans); none: the file tag engine.
    std::shared_ptr<const TagEngine> tagEngine;
    // The undo journal, or none with the reason it could not be opened.
    std::shared_ptr<UndoJournal> journal;
    std::optional<std::string> journalError;
    // The user's home folder, shown as "~" in remembered problem lines; none:
    // $HOME.
    std::optional<std::string> homeFolder;
  };

  // A status text holder that is never shown itself: syncProgressToModel()
  // copies it into the model.
  struct ProgressBar {
    bool hidden = true;
    bool indeterminate = false;
    double value = 0;
    double maximum = 0;
  };

  // Operations of the other command groups that the core calls. Each group
  // installs its own when it is made; an empty hook does nothing (and answers
  // nothing, false or 0).
  struct Hooks {
    // Albums: rebuild the groups of the rows whose album-name key is this.
    std::function<void(const std::string& nameKey)> regroup;
    // Albums: stage misfiled album-artist fixes after a run; answers how many.
    std::function<int()> stageAlbumArtistFixes;
    // Albums: the background album-check pass.
    std::function<void()> startAlbumRecoveryBackfill;
    // Albums: whether consolidating the album group `key`, given its rows in
    // list order, would change a proposal (the rows' consolidateWouldChange).
    std::function<bool(const std::string& key, const std::vector<ReviewItem*>& rows)>
        consolidationWouldChange;
    // Albums: the album artist a misfiled various-artists fix stages for the
    // row (kept by a recomputed proposal), or none.
    std::function<std::optional<std::string>(const ReviewItem&)> misfiledAlbumArtistName;
    // Covers: the background cover pass.
    std::function<void()> startArtworkBackfill;
    // Picks: whether a ready row's first option is preselected, and the
    // proposal recomputed for an option.
    std::function<bool(const ReviewItem&)> preselects;
    std::function<void(ReviewItem&, int pickedIndex, bool byUser)> recomputeProposal;
    // Covers: give every album group its one front cover (before counts and
    // pushes); true when a row's album cover changed.
    std::function<bool()> alignAlbumCovers;
    // Music: whether a change written to the file shows in the Music
    // library after a sync (never where no Music application exists).
    std::function<bool(const std::string& path)> musicShowsAfterSync;
    // Undo: the Undo button's help and the journal's warning-strip line.
    std::function<std::string()> undoHelpLine;
    std::function<std::optional<std::string>()> journalProblemLine;
    // Undo: whether the tags of the file's last read were read before an
    // undo put the file back (they show content it no longer holds).
    std::function<bool(const std::string& path)> readBeforePutBack;
  };

  // The commands of the review window that belong to other groups; the
  // view's callbacks call them through the controller, so they may be set
  // before or after wire(). An empty command does nothing.
  struct Commands {
    std::function<void()> undoLast;
    std::function<void()> syncToAppleMusic;
    std::function<void()> applyAll;
    std::function<void(int id)> applyRow;
    std::function<void(int id)> skipItem;
    std::function<void(int id)> unskipItem;
    std::function<void(int id, int index)> pickItem;
    std::function<void(int id)> toggleAlbumOverride;
    std::function<void(int id)> toggleCompilationOverride;
    std::function<void(std::optional<std::string> key, std::optional<std::vector<int>> only)>
        applyGroup;
    std::function<void(const std::string& key)> consolidate;
    std::function<void(int id)> openInMusic;
    std::function<void(int id)> editTags;
    std::function<void(int id)> chooseCover;
    std::function<void(int id, const std::string& picturePath)> useCover;
    std::function<void(int id)> forgetChosenCover;
    std::function<void(int id)> keepOwnCover;
    std::function<void(int id)> useAlbumCover;
    std::function<void(int id)> fetchDefaultArtworkIfNeeded;
  };

  // Shared state of the command groups, read and written on the interface
  // thread. Pass flags (coverPassActive, albumPassActive, coverPassWaits,
  // albumPassWaits) are cleared through clearPassFlag() so that the Done line
  // follows.
  struct State {
    std::string bulkBatchID;  // "batch-" + an upper-case UUID
    std::vector<std::string> sessionProblems;
    bool isSyncing = false;
    std::vector<std::vector<std::int64_t>> appliedOpIDs;  // undo steps, oldest first
    int earlierStepCount = 0;
    std::optional<ConnectionWait::Kind> connectionWait;
    int offlineRetrySkips = 0;
    bool connectionCameBackDuringRun = false;
    int processingRunID = 0;
    double processingStartedAt = 0;  // Timers::now() at the run's start
    bool pathSatisfied = true;
    bool coverPassWaits = false;
    bool albumPassWaits = false;
    bool coverPassActive = false;
    bool albumPassActive = false;
    // Passes stopped for the connection in a row while the network path was
    // satisfied, no cover fetch getting through in between; at the limit the
    // cover services count as not answering and the pass gives them up.
    int coverPassStops = 0;
    bool coverServicesGivenUp = false;
    std::set<std::string> albumNamesCutOff;
    std::map<std::string, int> albumNameCutOffCounts;
    int cutOffRetrySkips = 0;
    // The background passes, set by the groups that run them; a new run, Clear
    // and close() cancel them.
    std::shared_ptr<WorkerTask> artFillTask;
    std::shared_ptr<WorkerTask> albumRecoveryTask;
    bool isPreparingScan = false;
    ProgressBar progressBar;
    std::string progressLabel;
    std::optional<std::string> lastSpokenStatus;
    bool fanartLeftForBrowser = false;
    int writeFailures = 0;
    std::optional<std::string> doneLead;
    std::optional<std::string> shownDoneLine;
    std::optional<std::string> shownUndoLine;
    bool bulkApplying = false;
    std::vector<std::int64_t> bulkOpIDs;
    std::set<std::string> albumNamesUnknown;
    std::set<std::string> albumNamesAsked;
    std::optional<std::string> shownWaitingLine;
  };

  enum class PassFlag { coverPassActive, albumPassActive, coverPassWaits, albumPassWaits };

  MatchReviewController(Dependencies dependencies, Ports ports, QObject* parent = nullptr);
  ~MatchReviewController() override;

  // --- Parts and state ---
  const Ports& ports() const { return ports_; }
  ReviewModel& model() { return model_; }
  const ReviewModel& model() const { return model_; }
  SettingsStore& settings() { return *settings_; }
  const std::shared_ptr<SettingsStore>& sharedSettings() const { return settings_; }
  MatchPipeline& pipeline() { return *pipeline_; }
  const TagEngine& tagEngine() const { return *tagEngine_; }
  const std::shared_ptr<const TagEngine>& sharedTagEngine() const { return tagEngine_; }
  // The undo journal while its database is open: none once it failed for
  // good (the apply commands close it then) or the window closed.
  UndoJournal* journal() const {
    return journal_ && journal_->db().handle() ? journal_.get() : nullptr;
  }
  const std::optional<std::string>& journalError() const { return journalError_; }
  State& state() { return state_; }
  const State& state() const { return state_; }
  Hooks& hooks() { return hooks_; }
  Commands& commands() { return commands_; }
  // The settings the application's pipeline is composed from: the MusicBrainz
  // host and contact (default: the support address), the cover and store
  // hosts, the user's settings.
  static MatchPipeline::Settings pipelineSettings(const std::shared_ptr<SettingsStore>& settings);
  // Setting names.
  static constexpr const char* musicBrainzHostSetting = "OrvellionMusicBrainzBaseURL";
  static constexpr const char* contactSetting = "OrvellionContact";
  static constexpr const char* supportAddressSetting = "OrvellionSupportAddress";
  static constexpr const char* defaultSupportAddress = "support@orvellion.app";
  static std::string supportAddress(const SettingsStore& settings);

  // --- Items ---
  const std::vector<ItemPtr>& items() const { return items_; }
  // The item of a row id, or null. Its row is built again at the next push,
  // as whoever asks for an item may change it.
  ReviewItem* item(int id) const;
  // The item of a file, compared as standardised paths, or null; marked as
  // `item()` marks it.
  ReviewItem* itemFor(const std::string& path) const;
  // The row of an item changed through `items()` is built again at the next
  // push; so is every row after `markAllChanged()`.
  void markChanged(int id) const { displayCache_.markChanged(id); }
  void markAllChanged() const { displayCache_.markAllChanged(); }
  int nextItemID() const { return nextItemID_; }
  // Appends a pending item for a standardised path with the next id.
  ReviewItem& appendItem(const std::string& path);
  // Puts a new pending item with the next id in the place of the item `id`
  // (same file); null when there is no such item.
  ReviewItem* replaceWithNewItem(int id);
  std::size_t countItems(Status status) const;
  // The path as the list compares files: absolute, "." and ".." resolved.
  static std::string standardised(const std::string& path);

  // --- Model pushes and status ---
  // One coalesced full update 0.15 s later (after item state changes).
  void refresh();
  // One coalesced model push 0.12 s later (background cover, album and pick tasks).
  void scheduleModelPush();
  // Pushes the whole state into the model now.
  void updateReviewModel();
  void syncProgressToModel();
  // Shows a busy indeterminate state with a text.
  void setSyncBusy(const std::string& text);
  void setStatus(const std::string& text);
  const std::string& statusText() const { return state_.progressLabel; }
  void speak(const std::string& text);
  void announceSettledStatus(const std::optional<std::string>& text);
  void fitMinimumToScreen();
  // Clears one pass flag; when it was set, rewrites a still-shown Done line and
  // syncs the progress state into the model.
  void clearPassFlag(PassFlag flag);
  // The rows as the list shows them (every album group given its one cover first).
  ReviewDisplayList makeDisplays() const;
  // The copies of album covers to write, by the chosen cover's SHA-256: the
  // list's one store of them, emptied when the list is cleared.
  AlbumCoverCopies& albumCoverCopies() const { return albumCovers_; }

  // The one error sheet of the review commands. The problem line is
  // remembered for support messages with the home folder shown as "~".
  void presentError(const std::string& message, const std::string& title,
                    const std::optional<std::string>& extra = std::nullopt,
                    const std::optional<std::string>& secondButton = std::nullopt,
                    std::function<void()> onSecond = nullptr);
  void rememberProblem(const std::string& line);
  // The desktop did not show a song's file in a file manager, or did not
  // open a web address in a browser: an error sheet that shows the path or
  // the address, with a button that copies it.
  void tellFileDidNotOpen(const std::string& path);
  void tellLinkDidNotOpen(const std::string& link);
  // Their sheet: the message, then `text` with a button that copies it
  // (`copy`).
  void tellNotOpened(const std::string& message, const std::string& title, const std::string& text,
                     const std::string& copyButton, std::function<void()> copy);

  // Sets the view's 25 callbacks; each holds the controller weakly.
  void wire(ReviewActions& actions);
  // The tab the list starts on: "To review" when some row needs review
  // outside the failed and possibly-non-music states, else "All".
  bool startsOnToReview() const;

  // The window closes: stops every run, timer, scan and pass, and closes the
  // journal's database. Nothing of the controller runs afterwards.
  void close();
  bool isClosed() const { return closed_; }

  // --- Adding songs ---
  void openFiles();
  void scanFolder();
  void runScan(const std::string& folder);
  // Adds songs and folders, and tells in one message what was not added and
  // why. Each file is a path, or the text of a file: link that names no file
  // of this computer (a dropped or given link, told as not added).
  void enqueue(const std::vector<std::string>& paths);
  static std::vector<std::string> expandAudioFiles(const std::vector<std::string>& paths);
  static bool isSupportedAudioPath(const std::string& path);
  void clearList();
  bool isScanning() const { return scanTask_ != nullptr; }
  // The most new files one scan adds.
  static constexpr std::size_t scanBatchLimit = 500;

  // --- Runs ---
  void startProcessing();
  void markProcessing(const std::string& url, std::size_t index, std::size_t total);
  void applyOutcome(const std::string& url, const MatchOutcome& outcome);
  void finishProcessing();
  bool isProcessing() const { return processingTask_ != nullptr; }
  // Keeps the machine awake until the task ends.
  void keepAwake(const std::shared_ptr<WorkerTask>& task);
  void showDoneSummary();
  int identifiedCount() const;
  // Rebuilds the album groups of the rows with this album-name key: the
  // albums group's hook when one is installed, else one group per owner.
  void regroup(const std::string& nameKey);

  // --- Hearing ---
  // The user saved a recognition key: every ready row identified without
  // hearing (no key, a refused key, a service that did not answer) that the
  // user has not worked on (picked, edited, given a cover or an album choice,
  // consolidated; a flagged misfiled album artist is not the user's) is
  // looked up again in a new row of its own, and the status line says so.
  // With none to look up, a still-shown Done line is rewritten for the key
  // now in use. Answers how many.
  int lookUpAgainWithHearing();
  // Whether the recognition service refused the key as it is set now.
  bool hearingKeyRefused() const;
  // Whether the cover service refused the user's personal key as it is
  // stored now (it is then not sent again).
  bool coverKeyRefused() const;
  // The user saved a personal key of the cover service: later cover searches
  // ask with it, and the Done line is written anew when shown.
  void coverKeySaved();

  // --- Connection waits ---
  // The network path became usable or not.
  void connectionChanged(bool satisfied);
  void scheduleConnectionRetry(double seconds);
  void endConnectionWait();
  void showWaitingLine();
  void recountWaitingLine();
  void readWaitingTags();
  // A look-up outside a run was cut off: resume cut-off look-ups later.
  void noteLookupsCutOff();
  // Parks a pick's look-up until the cut-off look-ups resume (or the list is
  // cleared); `resume` runs on the interface thread.
  void waitForConnection(std::function<void()> resume);
  void resumeCutOffLookups();
  bool hasConnectionRetry() const { return connectionRetryTask_ != nullptr; }
  bool hasCutOffRetry() const { return cutOffRetryTask_ != nullptr; }

  // The delays of the coalesced pushes and the waits (seconds).
  static constexpr double refreshDelay = 0.15;
  static constexpr double modelPushDelay = 0.12;
  static constexpr double retryAfterComeback = 2.0;
  static constexpr double retryDelay = 30.0;
  static constexpr int offlineSkipLimit = 4;
  static constexpr const char* keepAwakeReason = "Identifying songs";

 private:
  void retire(std::shared_ptr<WorkerTask> task);
  void finishScan(const std::string& folderName, const LibraryScanner::Result& result,
                  const WorkerTask* task);
  bool passFlagValue(PassFlag flag) const;
  void indexItem(const ItemPtr& item);

  Ports ports_;
  std::shared_ptr<SettingsStore> settings_;
  std::optional<MatchPipeline> pipeline_;
  std::shared_ptr<const TagEngine> tagEngine_;
  std::shared_ptr<UndoJournal> journal_;
  std::optional<std::string> journalError_;
  std::string homeFolder_;
  ReviewModel model_;
  State state_;
  Hooks hooks_;
  Commands commands_;

  mutable AlbumCoverCopies albumCovers_;
  // The rows of the last push; only the items marked since are built again.
  mutable ReviewDisplayCache displayCache_;
  std::vector<ItemPtr> items_;
  std::unordered_map<int, ItemPtr> byID_;
  std::unordered_map<std::string, ItemPtr> byPath_;
  int nextItemID_ = 0;

  std::unique_ptr<TimerHandle> refreshTimer_;
  std::unique_ptr<TimerHandle> modelPushTimer_;
  std::unique_ptr<TimerHandle> connectionRetryTask_;
  std::unique_ptr<TimerHandle> cutOffRetryTask_;
  std::shared_ptr<WorkerTask> processingTask_;
  std::shared_ptr<WorkerTask> waitingTagsTask_;
  std::shared_ptr<WorkerTask> scanTask_;
  std::vector<std::function<void()>> pickWaiters_;
  std::set<std::shared_ptr<WorkerTask>> keepAwakeWork_;
  bool keepAwakeActive_ = false;
  // Cancelled tasks still winding down; dropped once they end.
  std::vector<std::shared_ptr<WorkerTask>> retired_;
  bool closed_ = false;
  // The refused service hosts have been told: once is enough.
  bool refusedAddressTold_ = false;
};

}  // namespace orv
