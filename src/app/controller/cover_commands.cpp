/*
 * Carries out the user's cover choices on review rows and keeps album covers aligned. A chosen
 * path goes through useCover, which reads a picture at once or a song's tags on a worker, and both
 * ways end in setChosenCover. Row changes finish in afterChange, while refused files go to the
 * error sheet and leave the row alone. Rows are found again by id after each wait, because the
 * list or this object may have changed or gone by then.
 */
#include "controller/cover_commands.h"

#include <QPointer>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <variant>

#include "artwork/artwork_merge.h"
#include "controller/chosen_picture_file.h"
#include "controller/cover_landing.h"
#include "controller/review_row_facts.h"
#include "model/tag_set.h"
#include "support/path_parts.h"

namespace orv {
namespace {

using Status = ReviewItem::Status;

std::string lowerExtension(const std::string& path) {
  std::string extension = PathParts::pathExtension(PathParts::fileName(path));
  // tolower needs a value in the unsigned char range; a negative char from a non-ASCII name would
  // be undefined behaviour.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// Audio files whose cover is taken, beyond the ones the list identifies.
const std::set<std::string>& otherAudioExtensions() {
  static const std::set<std::string> extensions{"aif", "aac",  "alac", "m4b", "mp4", "ogg",
                                                "oga", "opus", "wma",  "ape", "wv"};
  return extensions;
}

}  // namespace

// The installed callbacks hold a bare `this`, so the destructor has to take them out again, and
// the controller must outlive this object.
CoverCommands::CoverCommands(MatchReviewController& controller) : controller_(controller) {
  auto& commands = controller.commands();
  commands.chooseCover = [this](int id) { chooseCover(id); };
  commands.useCover = [this](int id, const std::string& path) { useCover(path, id); };
  commands.forgetChosenCover = [this](int id) { forgetChosenCover(id); };
  commands.keepOwnCover = [this](int id) { keepOwnCover(id); };
  commands.useAlbumCover = [this](int id) { useAlbumCover(id); };
  controller.hooks().alignAlbumCovers = [this] { return alignAlbumCovers(); };
}

CoverCommands::~CoverCommands() {
  auto& commands = controller_.commands();
  commands.chooseCover = nullptr;
  commands.useCover = nullptr;
  commands.forgetChosenCover = nullptr;
  commands.keepOwnCover = nullptr;
  commands.useAlbumCover = nullptr;
  controller_.hooks().alignAlbumCovers = nullptr;
  // Dropping the handles stops the song reads and waits for them.
}

// The failed case needs the file's tags because setChosenCover proposes the row's current tags
// unchanged.
bool CoverCommands::mayTakeChosenCover(const ReviewItem& item) {
  return item.status == Status::ready || (item.status == Status::failed && item.failedTagsRead);
}

// Picture extensions are checked first and win. An extension in none of the sets counts as a
// picture, so the picture reader decides whether to refuse it. "Take.WV" is lowered to "wv" and
// found among the other audio extensions.
bool CoverCommands::isSongFile(const std::string& path) {
  const std::string extension = lowerExtension(path);
  if (ChosenCover::pictureExtensions().count(extension) > 0) return false;
  return AudioFormats::supportedExtensions().count(extension) > 0 ||
         otherAudioExtensions().count(extension) > 0;
}

void CoverCommands::chooseCover(int id) {
  ReviewItem* item = controller_.item(id);
  // The row is tested before the panel opens, and useCover tests it again with the answer, as it
  // may have changed while the panel was up.
  if (!item || !mayTakeChosenCover(*item) || controller_.isClosed()) return;
  const auto& ports = controller_.ports();
  if (!ports.openPanel) return;
  if (ports.alerts && ports.alerts->sheetShown()) return;
  OpenPanelRequest request;
  request.message = "Choose a picture, or a song whose cover you want, for \u201C" +
                    ReviewRowFacts::songName(*item) + "\u201D.";
  request.prompt = panelPrompt;
  request.chooseFiles = true;
  request.chooseFolders = false;
  request.multiple = false;
  const auto& pictures = ChosenCover::pictureExtensions();
  request.extensions.assign(pictures.begin(), pictures.end());
  for (const auto& audio : AudioFormats::supportedExtensions()) request.extensions.push_back(audio);
  request.filterName = panelFilterName;
  request.startFolder = PathParts::parentFolder(item->url);
  // Guards against the controller being destroyed while the panel is open.
  QPointer<MatchReviewController> self(&controller_);
  ports.openPanel->choose(request, [self, id](std::vector<std::string> paths) {
    if (!self || paths.empty()) return;
    const std::string path = paths.front();
    // On the next turn, once the panel has gone.
    postToInterface([self, id, path] {
      // Goes through the installed command and not `this`: the destructor sets useCover to null,
      // so this check also covers a panel answered after these commands have ended.
      if (!self || self->isClosed() || !self->commands().useCover) return;
      self->commands().useCover(id, path);
    });
  });
}

void CoverCommands::useCover(const std::string& path, int id) {
  ReviewItem* item = controller_.item(id);
  if (!item || !mayTakeChosenCover(*item) || controller_.isClosed()) return;
  if (!isSongFile(path)) {
    auto outcome = ChosenPictureFile::read(path);
    // The outcome holds either a Failure or an Artwork, so after this test std::get cannot throw.
    if (auto* failure = std::get_if<ChosenCover::Failure>(&outcome)) {
      refuse(*failure);
      return;
    }
    setChosenCover(std::get<Artwork>(outcome), *item);
    return;
  }
  // Only a regular file's tags are read: opening a pipe would wait for a writer.
  std::error_code kindError;
  if (!std::filesystem::is_regular_file(path, kindError)) {
    refuse(ChosenCover::Failure::unreadable);
    return;
  }
  // Finished reads are dropped here, so the handles don't pile up over a long session.
  std::erase_if(songReads_, [](const auto& task) { return task->isFinished(); });
  QPointer<MatchReviewController> self(&controller_);
  std::weak_ptr<int> alive = alive_;
  // The engine is fetched while still on the interface thread, so the worker never has to reach
  // into the controller. The worker only reads tags; everything that touches the row is posted
  // back.
  songReads_.push_back(WorkerTask::start(
      [this, alive, self, id, path, engine = controller_.sharedTagEngine()](std::stop_token stop) {
        std::optional<TagSet> tags;
        try {
          tags = engine->read(path);
        } catch (...) {
          // An unreadable song is refused below.
        }
        // A read asked to stop posts nothing.
        if (stop.stop_requested()) return;
        postToInterface([this, alive, self, id, stop, tags = std::move(tags)] {
          // Checked before any member is used: the weak handle tells whether these commands still
          // exist, the rest whether the controller is still open and the read still wanted.
          if (!alive.lock() || !self || self->isClosed() || stop.stop_requested()) return;
          // Looked up again by id, since the row may have left the list or lost its right to a
          // cover during the read.
          ReviewItem* row = self->item(id);
          if (!row || !mayTakeChosenCover(*row)) return;
          if (!tags) {
            refuse(ChosenCover::Failure::unreadable);
            return;
          }
          auto cover = ChosenCover::songCover(tags->artworks);
          if (auto* failure = std::get_if<ChosenCover::Failure>(&cover)) {
            refuse(*failure);
            return;
          }
          setChosenCover(std::get<Artwork>(cover), *row);
        });
      }));
}

void CoverCommands::setChosenCover(const Artwork& cover, ReviewItem& item) {
  if (!mayTakeChosenCover(item)) return;
  // The file already shows the cover only when it has exactly one shown picture with the same
  // SHA-256; with two shown pictures, a match on one of them is not enough.
  const auto shown = ArtworkMerge::shownCovers(item.current.artworks);
  const bool fileShowsIt = shown.size() == 1 && shown.front().sha256Hex == cover.sha256Hex;
  // A failed row whose file already shows this cover has nothing to write, so it stays failed.
  if (fileShowsIt && item.status == Status::failed) return;
  // Parks the failure text, then makes the row ready with its current tags as the proposal and an
  // empty diff, leaving the cover as the only change. A row without a text gets "No matches
  // found", so that a parked reason exists to return to.
  if (!fileShowsIt && item.status == Status::failed) {
    item.failedReasonBeforeEdits = item.detail.value_or("No matches found");
    item.detail.reset();
    item.status = Status::ready;
    item.proposed = item.current;
    item.diff = TagDiff{};
  }
  item.chosenCover = cover;
  // A parked row left with neither a tag change nor a cover choice goes back to failure instead of
  // standing ready with nothing to write.
  if (item.failedReasonBeforeEdits && item.diff.isEmpty() && !item.choosesCover()) {
    returnToFailure(item);
  }
  afterChange();
}

void CoverCommands::forgetChosenCover(int id) {
  ReviewItem* item = controller_.item(id);
  if (!item || item->status != Status::ready || !item->chosenCover) return;
  item->chosenCover.reset();
  // Tag edits made since the failure keep the row ready: with a title changed, the diff is not
  // empty and only the cover is dropped.
  if (item->failedReasonBeforeEdits && item->diff.isEmpty()) returnToFailure(*item);
  afterChange();
}

// Applies only where a replacing cover is proposed; useAlbumCover clears the same flag again.
void CoverCommands::keepOwnCover(int id) {
  ReviewItem* item = controller_.item(id);
  if (!item || item->status != Status::ready || !item->replacesCover()) return;
  item->keepsOwnCover = true;
  afterChange();
}

void CoverCommands::useAlbumCover(int id) {
  ReviewItem* item = controller_.item(id);
  if (!item || item->status != Status::ready || !item->keepsOwnCover) return;
  item->keepsOwnCover = false;
  afterChange();
}

Artwork CoverCommands::albumCoverCopy(const Artwork& cover) {
  return albumCoverCopies().copyOf(cover);
}

// Passes the alignment bare pointers that are used only during this call, then marks each changed
// row. It asks for no refresh, which is left to the caller.
bool CoverCommands::alignAlbumCovers() {
  std::vector<ReviewItem*> items;
  items.reserve(controller_.items().size());
  for (const auto& item : controller_.items()) items.push_back(item.get());
  std::vector<int> changed;
  const bool any = AlbumCoverAlignment::alignAlbumCovers(items, controller_.state().bulkApplying,
                                                         albumCoverCopies(), &changed);
  for (int id : changed) controller_.markChanged(id);
  return any;
}

void CoverCommands::refuse(ChosenCover::Failure failure) {
  controller_.presentError(std::string(ChosenCover::alertText(failure)), alertTitle);
}

// An installed collaborator takes over the whole job; otherwise it is done here, and a row without
// a parked reason is left untouched.
void CoverCommands::returnToFailure(ReviewItem& item) {
  if (collaborators_.returnToFailure) return collaborators_.returnToFailure(item);
  if (!item.failedReasonBeforeEdits) return;
  item.edits.reset();
  item.chosenCover.reset();
  item.detail = std::move(item.failedReasonBeforeEdits);
  // Moving from an optional leaves it engaged, so without this reset the row would still look
  // parked.
  item.failedReasonBeforeEdits.reset();
  item.status = Status::failed;
  item.proposed = item.current;
  item.diff = TagDiff{};
}

// The refresh is requested before the Done line is reworded, and the undo line is retired only
// when a collaborator is installed for it.
void CoverCommands::afterChange() {
  controller_.refresh();
  CoverLanding::rewordDoneLineIfShown(controller_);
  if (collaborators_.retireUndoLine) collaborators_.retireUndoLine();
}

}  // namespace orv
