/*
 * Settles how a row's cover search ends and keeps the Done line and the model in step with it. A
 * result is written only to a listed row with neither a pick nor a cover, so a late answer cannot
 * replace either. The cover pass comes in through endCoverPassSearch, which may hand a row back
 * instead of landing it.
 */
#include "controller/cover_landing.h"

namespace orv::CoverLanding {

using PassFlag = MatchReviewController::PassFlag;

namespace {

// Returns a reference into the state, so the caller tests and writes the same field.
bool& flagField(MatchReviewController::State& state, PassFlag flag) {
  switch (flag) {
    case PassFlag::coverPassActive:
      return state.coverPassActive;
    case PassFlag::albumPassActive:
      return state.albumPassActive;
    case PassFlag::coverPassWaits:
      return state.coverPassWaits;
    case PassFlag::albumPassWaits:
      break;
  }
  return state.albumPassWaits;
}

// Gives up a search after this many counted cut-offs.
constexpr int cutOffLimit = 3;

}  // namespace

void setPassFlag(MatchReviewController& controller, PassFlag flag, bool value) {
  if (!value) {
    controller.clearPassFlag(flag);
    return;
  }
  bool& field = flagField(controller.state(), flag);
  if (field) return;
  // Set before the rewording, so that the Done line is worded from the new value.
  field = true;
  rewordDoneLineIfShown(controller);
  controller.syncProgressToModel();
}

void rewordDoneLineIfShown(MatchReviewController& controller) {
  const auto& state = controller.state();
  // Comparing the text keeps a newer status message from being overwritten by the Done line.
  if (state.shownDoneLine && state.progressLabel == *state.shownDoneLine) {
    controller.showDoneSummary();
  }
}

bool isListed(const MatchReviewController& controller, const ReviewItem& item) {
  // Comparing addresses, not just ids, also rules out a row replaced under the same id. The id is
  // read from `item`, so the object must still be alive.
  return controller.item(item.id) == &item;
}

int countCutOff(MatchReviewController& controller, ReviewItem& item) {
  if (controller.state().pathSatisfied) item.coverCutOffs += 1;
  return item.coverCutOffs;
}

namespace {

void land(MatchReviewController& controller, ReviewItem& item, const std::optional<Artwork>& art,
          bool cutOff, bool unasked) {
  if (!isListed(controller, item) || item.pickedIndex || item.artwork) return;
  item.coverAsksAgain = false;
  item.artwork = art;
  item.artworkSearchEnded = true;
  item.artworkSearchCutOff = cutOff;
  item.artworkSearchUnasked = unasked;
  if (controller.hooks().alignAlbumCovers) controller.hooks().alignAlbumCovers();
  // The Done line counts covers and fully tagged songs; writing it again
  // with unchanged counts gives the same text.
  rewordDoneLineIfShown(controller);
  controller.scheduleModelPush();
}

}  // namespace

void endCoverSearch(MatchReviewController& controller, ReviewItem& item,
                    const std::optional<Artwork>& art, bool cutOff) {
  land(controller, item, art, cutOff, false);
}

void endUnaskedCoverSearch(MatchReviewController& controller, ReviewItem& item) {
  land(controller, item, std::nullopt, false, true);
}

bool endCoverPassSearch(MatchReviewController& controller, ReviewItem& item,
                        const std::optional<Artwork>& art, bool cutOff) {
  if (cutOff && !art && isListed(controller, item) && !item.pickedIndex && !item.artwork) {
    // Online, the first and second cut-offs reopen the row and the third lands it without a cover.
    // Offline the count stands still, so a row at 2 is handed back again.
    if (countCutOff(controller, item) < cutOffLimit) {
      // Lets CoverPass::nextTarget choose the row again; the caller adds its id to the skip set,
      // or the same pass would take it straight back.
      item.artworkFetchStarted = false;
      return true;
    }
  }
  endCoverSearch(controller, item, art, cutOff);
  return false;
}

}  // namespace orv::CoverLanding
