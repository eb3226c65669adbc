#include "shell/review_controller_link.h"

#include <QDateTime>
#include <QLocale>

#include "adapters/qt_edit_tags_sheet.h"
#include "adapters/qt_keep_awake.h"
#include "adapters/qt_song_run_box.h"
#include "adapters/qt_window_ports.h"
#include "controller/album_commands.h"
#include "controller/apply_command_group.h"
#include "controller/cover_commands.h"
#include "controller/cover_pass.h"
#include "controller/music_commands.h"
#include "controller/pick_commands.h"
#include "controller/selected_cover_fetch.h"
#include "controller/tag_edit_commands.h"
#include "musicbridge/music_bridge.h"
#include "shell/main_window.h"
#include "views/desktop_ports.h"
#include "views/review_host.h"

namespace orv {

ReviewControllerLink::ReviewControllerLink(MainWindow& window,
                                           MatchReviewController::Dependencies dependencies,
                                           MatchReviewController::Ports ports,
                                           std::shared_ptr<StampedTagReads> reads) {
  if (!ports.alerts) ports.alerts = (alerts_ = std::make_unique<QtAlerts>(window)).get();
  if (!ports.openPanel)
    ports.openPanel = (openPanel_ = std::make_unique<QtOpenPanel>(window)).get();
  if (!ports.clipboard) ports.clipboard = (clipboard_ = std::make_unique<QtClipboard>()).get();
  if (!ports.fileReveal) ports.fileReveal = (fileReveal_ = std::make_unique<QtFileReveal>()).get();
  if (!ports.keepAwake) ports.keepAwake = (keepAwake_ = std::make_unique<QtKeepAwake>()).get();
  if (!ports.screens) ports.screens = (screens_ = std::make_unique<QtScreens>(window)).get();
  if (!ports.announcer) {
    // Announcements are raised on a hidden status element of the window.
    auto* status = new QWidget(&window);
    status->hide();
    ports.announcer = (announcer_ = std::make_unique<StatusAnnouncer>(*status)).get();
  }
  if (!ports.links) ports.links = (links_ = std::make_unique<DesktopLinkOpener>()).get();
  controller_ = std::make_unique<MatchReviewController>(std::move(dependencies), ports);

  // The command groups plug into the controller and lend each other what
  // they share.
  ApplyCommandGroup::Parts applyParts;
  applyParts.reads = std::move(reads);
  applyParts.makeBox = QtSongRunBox::factory(&window);
  applyParts.formatTime = [](JournalTime time) {
    const QDateTime when = QDateTime::fromSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count());
    const QLocale locale;
    return (locale.toString(when.date(), QLocale::LongFormat) + ", " +
            locale.toString(when.time(), QLocale::ShortFormat))
        .toStdString();
  };
  apply_ = std::make_unique<ApplyCommandGroup>(*controller_, std::move(applyParts));
  picks_ = std::make_unique<PickCommands>(*controller_);
  albums_ = std::make_unique<AlbumCommands>(*controller_);
  albums_->settleProposal = &PickCommands::settleProposal;
  picks_->collaborators().misfiledAlbumArtistName = [albums =
                                                         albums_.get()](const ReviewItem& item) {
    return albums->misfiledAlbumArtistName(item);
  };
  editSheet_ = std::make_unique<QtEditTagsSheet>(&window);
  edits_ = std::make_unique<TagEditCommands>(*controller_, *picks_, *editSheet_);

  // Covers: the user's choices, the pass after a run (preselection first) and
  // the cover of a selected row.
  covers_ = std::make_unique<CoverCommands>(*controller_);
  coverPass_ = std::make_unique<CoverPass>(*controller_);
  coverPass_->collaborators().preselectFirstEntry =
      [picks = picks_.get()](ReviewItem& item, std::stop_token stop, std::function<void()> done) {
        picks->preselectFirstEntry(item, std::move(stop), std::move(done));
      };
  selectedCover_ = std::make_unique<SelectedCoverFetch>(*controller_);

  // A pick, a typed edit or a cover choice takes a stale apply or undo line
  // out of the status label; a formerly failed row whose change is gone goes
  // back to its failure as the apply commands send it back.
  ApplyCommands* applying = &apply_->commands();
  auto retireUndoLine = [applying] { applying->retireUndoLine(); };
  auto returnToFailure = [applying](ReviewItem& item) { applying->returnToFailure(item); };
  picks_->collaborators().retireUndoLine = retireUndoLine;
  edits_->collaborators().retireUndoLine = retireUndoLine;
  edits_->collaborators().returnToFailure = returnToFailure;
  covers_->collaborators().retireUndoLine = retireUndoLine;
  covers_->collaborators().returnToFailure = returnToFailure;

  // No music player's library is reachable on Linux: its commands stay hidden.
  music_ = std::make_unique<MusicCommands>(*controller_, std::make_shared<LinuxMusicBridge>());

  host_ = new ReviewHost(controller_->model(), ReviewHostPorts{ports.announcer, ports.links});
  host_->setMusicCommandsShown(music_->available());
  controller_->wire(host_->actions());
  QObject::connect(host_, &ReviewHost::linkDidNotOpen, controller_.get(),
                   [c = controller_.get()](const QString& link) {
                     if (!c->isClosed()) c->tellLinkDidNotOpen(link.toStdString());
                   });
  window.setCentralWidget(host_);
  host_->setFocus();
  QObject::connect(&window, &MainWindow::closing, controller_.get(),
                   [c = controller_.get()] { c->close(); });
}

ReviewControllerLink::~ReviewControllerLink() {
  if (!controller_->isClosed()) controller_->close();
  selectedCover_.reset();
  coverPass_.reset();
  covers_.reset();
  music_.reset();
  edits_.reset();
  editSheet_.reset();
  albums_.reset();
  picks_.reset();
  apply_.reset();
}

void ReviewControllerLink::enqueue(const std::vector<std::string>& paths) {
  controller_->enqueue(paths);
}

bool ReviewControllerLink::canUndo() const {
  return controller_->journal() != nullptr && !controller_->state().appliedOpIDs.empty();
}

void ReviewControllerLink::undoLast() {
  if (controller_->commands().undoLast) controller_->commands().undoLast();
}

void ReviewControllerLink::hearingKeySaved() {
  controller_->lookUpAgainWithHearing();
}

bool ReviewControllerLink::hearingKeyRefused() const {
  return controller_->hearingKeyRefused();
}

void ReviewControllerLink::coverKeySaved() {
  controller_->coverKeySaved();
}

bool ReviewControllerLink::coverKeyRefused() const {
  return controller_->coverKeyRefused();
}

SupportContact::Diagnostics ReviewControllerLink::listDiagnostics() const {
  SupportContact::Diagnostics d;
  d.songsInList = static_cast<long>(controller_->items().size());
  for (const ReviewDisplay& row : controller_->makeDisplays()) {
    const bool failed =
        row.state == ReviewMatchState::failed || row.state == ReviewMatchState::possiblyNonMusic;
    if (row.needsReview && !failed) ++d.toReview;
    if (row.state == ReviewMatchState::confident && !row.isAlreadyTagged) ++d.confident;
    if (failed) ++d.failed;
    if (row.isAlreadyTagged && !row.isApplied) ++d.alreadyTagged;
  }
  d.applied = static_cast<long>(controller_->countItems(MatchReviewController::Status::applied));
  d.undoAvailable = controller_->journal() != nullptr;
  d.problems = controller_->state().sessionProblems;
  for (const auto& item : controller_->items()) {
    if (item->writeError)
      d.problems.push_back(*item->writeError);
    else if (item->status == MatchReviewController::Status::error && item->detail)
      d.problems.push_back(*item->detail);
  }
  return d;
}

}  // namespace orv
