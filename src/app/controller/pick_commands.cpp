/*
 * Turns a pick or an override on a row into a new proposal, first from data already at hand and
 * then through one PickRefresh that fills in what needs a look-up. The commands set flags on the
 * ReviewItem; recomputeProposal reads them, rebuilds and settles the proposal, raises the row's
 * artworkFetchToken and hands the refresh its inputs. The refresh reaches the row through Host,
 * which gives it out only while that token still matches. Executor runs the look-ups on worker
 * threads and posts their answers to the interface thread, where rows are changed. A preselection
 * takes the same path, then polls the row until its cover search is over.
 */
#include "controller/pick_commands.h"

#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include "albums/album_artist_normalization.h"
#include "albums/candidate_tag_merge.h"
#include "albums/compilation_detection.h"
#include "controller/match_review_controller.h"
#include "controller/preselection.h"
#include "controller/proposal_rules.h"
#include "controller/review_row_facts.h"
#include "controller/review_row_labels.h"
#include "controller/worker_task.h"
#include "identification/identification_service.h"
#include "matching/album_choice.h"
#include "matching/album_date.h"
#include "matching/album_track_numbers.h"
#include "pipeline/genre_fill.h"
#include "support/path_parts.h"
#include "support/task_context.h"

namespace orv {

// The controller as the refresh tasks see it; held weakly by the tasks, so
// that nothing is written once the controller or these commands are gone.
class PickCommands::Host final : public PickRefreshHost {
 public:
  Host(MatchReviewController& controller, PickCommands& picks)
      : controller_(&controller), picks_(&picks) {}
  // A task that has locked its weak pointer can keep the host beyond the commands' end, so the
  // bare back pointer is cleared here and not left to the host's own destruction.
  void detach() { picks_ = nullptr; }

  // Finds the row anew by id on each call, so no task keeps a row pointer between look-ups. A
  // refresh started with generation 3 gets null once another pick has raised the token to 4, and
  // writes nothing more.
  ReviewItem* pickedItem(int itemID, int generation) override {
    if (!controller_ || !picks_ || controller_->isClosed()) return nullptr;
    ReviewItem* item = controller_->item(itemID);
    return item && item->artworkFetchToken == generation ? item : nullptr;
  }
  // False without a controller, in which case a cut-off is not counted against the pick.
  bool pathSatisfied() const override { return controller_ && controller_->state().pathSatisfied; }
  void settleProposal(ReviewItem& item) override { PickCommands::settleProposal(item); }
  void scheduleModelPush() override {
    if (controller_) controller_->scheduleModelPush();
  }
  void waitForConnection(std::function<void()> resumed) override {
    if (controller_) controller_->waitForConnection(std::move(resumed));
  }
  bool isAlreadyFullyTagged(const ReviewItem& item) const override {
    return ReviewRowFacts::isAlreadyFullyTagged(item);
  }
  // A missing hook counts as "no cover moved".
  bool alignAlbumCovers() override {
    return controller_ && controller_->hooks().alignAlbumCovers &&
           controller_->hooks().alignAlbumCovers();
  }
  void renewDoneLineIfShown() override {
    if (picks_) picks_->renewDoneLineIfShown();
  }

 private:
  // Becomes null by itself when the controller is destroyed; picks_ is a plain pointer and relies
  // on detach().
  QPointer<MatchReviewController> controller_;
  PickCommands* picks_;
};

// Look-ups on a pool of the picks' own threads, cancelled and waited for when
// the picks end; answers go to the interface thread.
class PickCommands::Executor final : public PickRefreshExecutor {
 public:
  Executor() {
    // At most 8 look-ups run at once and further ones queue; a thread idle for 5000 ms ends.
    pool_.setMaxThreadCount(8);
    pool_.setExpiryTimeout(5000);
  }
  // The stop request has to precede the wait: a look-up that heeds it ends early, while the
  // interface thread is blocked here until the pool is empty.
  ~Executor() override {
    stop_.request_stop();
    pool_.waitForDone();
  }
  // The look-up runs on a pool thread and returns the function that carries its answer; that
  // function alone is posted to the interface thread. The job copies the stop token and does not
  // touch the executor itself.
  void run(Lookup lookup) override {
    pool_.start([lookup = std::move(lookup), stop = stop_.get_token()] {
      std::function<void()> then;
      {
        CancellationScope scope(stop);
        then = lookup();
      }
      if (then) postToInterface(std::move(then));
    });
  }

 private:
  std::stop_source stop_;
  QThreadPool pool_;
};

// The installed lambdas hold a bare this, so the controller may call them only while these
// commands live.
PickCommands::PickCommands(MatchReviewController& controller)
    : controller_(controller),
      host_(std::make_shared<Host>(controller, *this)),
      executor_(std::make_shared<Executor>()) {
  auto& commands = controller.commands();
  commands.pickItem = [this](int id, int index) { pickItem(id, index); };
  commands.toggleAlbumOverride = [this](int id) { toggleAlbumOverride(id); };
  commands.toggleCompilationOverride = [this](int id) { toggleCompilationOverride(id); };
  auto& hooks = controller.hooks();
  hooks.preselects = [](const ReviewItem& item) { return preselects(item); };
  hooks.recomputeProposal = [this](ReviewItem& item, int index, bool byUser) {
    recomputeProposal(item, index, byUser);
  };
}

PickCommands::~PickCommands() {
  // Detached before the executor ends, since its destructor waits for look-ups whose answers are
  // posted and may run later. An executor that someone else still holds is merely released here.
  host_->detach();
  // Look-ups still running end here; their answers find no host.
  executor_.reset();
}

// A refresh holds its executor weakly. Replacing the last reference after a pick would leave that
// refresh unable to start its next look-up, hence the rule to set it before any pick.
void PickCommands::setExecutor(std::shared_ptr<PickRefreshExecutor> executor) {
  executor_ = std::move(executor);
}

// --- Commands.

void PickCommands::pickItem(int id, int index) {
  ReviewItem* item = controller_.item(id);
  if (!item || index < 0 || static_cast<std::size_t>(index) >= item->options.size()) return;
  // Clearing this flag also ends a waitForCover loop still running for the row. The two overrides
  // belonged to the earlier option, so a new pick starts without them.
  item->pickIsPreselected = false;
  item->forceStudioAlbum = false;
  item->compilationOverride.reset();
  recomputeProposal(*item, index, true);
}

namespace {

// The option an override applies to: the pick, else the first; none when the
// row has no such option.
std::optional<int> overrideIndex(const ReviewItem& item) {
  // A row without a pick gives 0, the first option; with an empty option list 0 is already out of
  // range and the result is none.
  const int index = item.pickedIndex.value_or(0);
  if (index < 0 || static_cast<std::size_t>(index) >= item.options.size()) return std::nullopt;
  return index;
}

}  // namespace

void PickCommands::toggleAlbumOverride(int id) {
  ReviewItem* item = controller_.item(id);
  if (!item) return;
  const auto index = overrideIndex(*item);
  if (!index) return;
  item->pickIsPreselected = false;
  // The flag flips even where it changes nothing: recomputeProposal ignores it for a kept-album
  // option and when no preferred studio release group is found.
  item->forceStudioAlbum = !item->forceStudioAlbum;
  recomputeProposal(*item, *index, true);
}

void PickCommands::toggleCompilationOverride(int id) {
  ReviewItem* item = controller_.item(id);
  if (!item) return;
  const auto index = overrideIndex(*item);
  if (!index) return;
  item->pickIsPreselected = false;
  // Goes by what the proposal shows, not by the earlier override: unset or false becomes true,
  // true becomes false. Toggling twice therefore leaves an override in place; pickItem is what
  // clears it.
  item->compilationOverride = item->proposed.compilation != true;
  recomputeProposal(*item, *index, true);
}

// --- Proposals.

void PickCommands::settleProposal(ReviewItem& item) {
  // Has to follow each change of item.proposed, because the difference would otherwise describe
  // the old proposal. Store genres and typed edits are passed in each time, so a rebuilt proposal
  // gets them again.
  auto settled = ProposalRules::settled(item.proposed, item.current, item.storeGenres, item.edits);
  item.proposed = std::move(settled.proposed);
  item.diff = std::move(settled.diff);
}

namespace {

// File icons do not count as a cover: a file that holds just an icon still lets the search accept
// a small one.
bool showsOwnPicture(const TagSet& tags) {
  for (const Artwork& art : tags.artworks) {
    if (art.hasImage && art.pictureType != Artwork::PictureType::fileIcon &&
        art.pictureType != Artwork::PictureType::otherFileIcon) {
      return true;
    }
  }
  return false;
}

// "/music/a.flac" gives "a.flac"; a path without a slash is returned whole.
std::string lastPathComponent(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Rebuilds from the file's current tags, not from the last proposal, so earlier refresh results do
// not leak into the new pick. An index out of range leaves the row untouched.
void PickCommands::recomputeProposal(ReviewItem& item, int index, bool byUser) {
  if (index < 0 || static_cast<std::size_t>(index) >= item.options.size()) return;
  // Kept because the flag is cleared on the next line, yet the choice of pickedIndex further down
  // depends on it.
  const bool wasConsolidated = item.consolidated;
  item.consolidated = false;
  item.albumArtistFixStaged = false;

  const CandidateSelection::ScoredCandidate option = item.options[index];
  Candidate picked = option.candidate;
  bool studioForced = false;
  if (item.forceStudioAlbum && !option.keptAlbum) {
    if (auto studio = CandidateSelection::preferredStudioReleaseGroup(picked.releaseGroups)) {
      picked = CandidateSelection::resolving(picked, *studio);
      studioForced = true;
    }
  }
  // studioForced says whether a studio album was really put in; forceStudioAlbum may be set
  // without that.
  const bool automatic = ReviewRowLabels::isAutomaticChoice(item, index, studioForced);
  item.pickedIndex = index;

  // The order of the cases matters: an automatic choice uses the verdict's candidate even when the
  // option is also a kept album.
  if (automatic && item.verdict.candidate) {
    item.proposed = ProposalRules::withCompilationOverride(
        IdentificationService::automaticProposal(item.current, *item.verdict.candidate,
                                                 item.compilationOverride.has_value()),
        item.compilationOverride, *item.verdict.candidate, item.current);
  } else if (option.keptAlbum) {
    item.proposed = ProposalRules::withCompilationOverride(
        CandidateToTagSet::merge(option.candidate, item.current, {}, false),
        item.compilationOverride, option.candidate, item.current);
  } else {
    item.proposed =
        ProposalRules::proposedTags(item.current, item.compilationOverride, picked, studioForced);
  }

  // A file filed under "Various Artists" that belongs to one artist's album.
  bool fixStaged = false;
  // While the list is being processed only the user's own pick asks for this fix, and a
  // compilation override set by the user rules it out.
  if ((byUser || !controller_.isProcessing()) && !item.compilationOverride &&
      collaborators_.misfiledAlbumArtistName &&
      CompilationDetection::isVariousArtistsName(item.current.albumArtist)) {
    if (auto name = collaborators_.misfiledAlbumArtistName(item)) {
      if (auto staged = AlbumArtistNormalization::stagedProposal(item.proposed, *name)) {
        item.proposed = std::move(*staged);
        fixStaged = true;
      }
    }
  }
  settleProposal(item);

  // An automatic choice with nothing altered is stored as no pick at all. The index is reset first
  // because reviewState has to judge the row without a pick; if it is not confident then, the
  // index goes back in.
  if (automatic && !item.forceStudioAlbum && !item.compilationOverride && !fixStaged &&
      !wasConsolidated) {
    item.pickedIndex.reset();
    if (ReviewRowFacts::reviewState(item) != ReviewMatchState::confident) item.pickedIndex = index;
  }

  const Candidate lookup = automatic && item.verdict.candidate ? *item.verdict.candidate : picked;
  // The groups to look up are worked out before the Discogs place below is written into the
  // proposal.
  const auto dateGroup = AlbumDate::groupToLookUp(lookup, item.current, item.proposed);
  const auto trackGroup = AlbumTrackNumbers::groupToLookUp(lookup, item.current, item.proposed);
  const bool keptCheck =
      AlbumTrackNumbers::keptGroupToCheck(lookup, item.current, item.proposed).has_value();
  // This place is at hand without a look-up. Settling again brings the difference in line with the
  // new numbers.
  if (auto place = AlbumTrackNumbers::discogsPlace(lookup, item.current, item.proposed)) {
    item.proposed.trackNumber = place->track;
    item.proposed.trackTotal = place->trackTotal;
    item.proposed.discNumber = place->disc;
    item.proposed.discTotal = place->discTotal;
    item.proposed = TagNormalization::normalized(item.proposed);
    settleProposal(item);
  }

  // With no cover service that may be asked, the pick's cover search is over
  // at once; the refresh then completes the tags alone.
  const bool coversAsked = controller_.pipeline().asksForCovers();
  // Set even when no cover is asked for, since the refresh clears it in finish() and waitForCover
  // waits on it.
  item.artworkFetchInFlight = true;
  item.artworkSearchEnded = !coversAsked;
  item.artworkSearchCutOff = false;
  item.artworkSearchUnasked = !coversAsked;
  item.pickWaitsForConnection = false;
  item.pickCutOffs = 0;
  item.detail.reset();
  // Retires every older refresh of this row. It must be raised before it is copied into
  // in.generation, or the new refresh would count as outdated itself.
  ++item.artworkFetchToken;

  PickRefresh::Inputs in{controller_.pipeline()};
  in.coverCandidate = picked;
  in.coverAsked = coversAsked;
  in.lookupCandidate = lookup;
  if (!studioForced) in.albumHint = item.current.album;
  if (option.keptAlbum || automatic) in.proposedAlbumHint = item.proposed.album;
  in.albumOwner = IdentificationService::albumOwner(item.current);
  in.allowSmallCover = !showsOwnPicture(item.current);
  in.current = item.current;
  in.rowAlbum = item.proposed.album;
  in.dateGroup = dateGroup;
  in.trackGroup = trackGroup;
  in.keptAlbumCheck = keptCheck;
  in.fileDuration = item.durationSeconds;
  // A genre already stored under this album's key is not asked for again, so going back to an
  // earlier pick can reuse it.
  if (GenreFill::wantsGenre(item.current)) {
    in.genreAlbum = TagNormalization::trimmedNonEmpty(item.proposed.album);
    in.genreAlbumKey = GenreFill::albumKey(in.genreAlbum);
    in.genreWanted = in.genreAlbumKey && !item.storeGenres.count(*in.genreAlbumKey);
  }
  in.generation = item.artworkFetchToken;
  in.itemID = item.id;
  in.fileName = lastPathComponent(item.url);

  // The inputs are complete by now and item is not used after this call. The list shows the
  // immediate proposal before any look-up answers.
  controller_.refresh();
  if (byUser) renewDoneLineIfShown();
  // With no cover to ask for and no step to run, the whole refresh finishes inside this call.
  PickRefresh::start(std::move(in), host_, executor_);
  if (byUser && collaborators_.retireUndoLine) collaborators_.retireUndoLine();
}

void PickCommands::renewDoneLineIfShown() {
  const auto& state = controller_.state();
  // The line is rewritten only if the label still shows exactly that text; another message stays.
  if (state.shownDoneLine && state.progressLabel == *state.shownDoneLine) {
    controller_.showDoneSummary();
  }
}

// --- Preselection.

bool PickCommands::preselects(const ReviewItem& item) {
  return Preselection::preselects(item, ReviewRowFacts::nonMusicVerdict(item).isFlagged());
}

void PickCommands::preselectFirstEntry(ReviewItem& item, std::stop_token stop,
                                       std::function<void()> done) {
  // recomputeProposal leaves this flag alone while the user's commands clear it, which is how
  // waitForCover notices that the user picked otherwise.
  item.pickIsPreselected = true;
  recomputeProposal(item, 0, false);
  waitForCover(item.id, std::move(stop), std::move(done));
}

// Checks at once and then about every 200 ms: a search that takes 500 ms is noticed at the check
// near 600 ms. The row is found by id each time, as it may have left the list.
void PickCommands::waitForCover(int id, std::stop_token stop, std::function<void()> done) {
  ReviewItem* item = controller_.item(id);
  if (!stop.stop_requested() && item && item->pickIsPreselected && item->artworkFetchInFlight) {
    // guard_ as the context drops the timer when these commands end; done is then not called.
    QTimer::singleShot(200, &guard_, [this, id, stop, done = std::move(done)]() mutable {
      waitForCover(id, stop, std::move(done));
    });
    return;
  }
  renewDoneLineIfShown();
  if (done) done();
}

}  // namespace orv
