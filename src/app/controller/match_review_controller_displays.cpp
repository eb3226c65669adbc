// The rows the list shows, one per item.

#include "controller/match_review_controller.h"
#include "support/path_parts.h"

namespace orv {

namespace {

ReviewMatchState stateOf(const ReviewItem& item) {
  if (item.status == ReviewItem::Status::failed) return ReviewMatchState::failed;
  if (item.status == ReviewItem::Status::ready) {
    return item.verdict.isConfident ? ReviewMatchState::confident : ReviewMatchState::pickMatch;
  }
  return ReviewMatchState::neutral;
}

ReviewDisplay plainDisplay(const ReviewItem& item) {
  const TagSet& shown = item.status == ReviewItem::Status::ready ? item.proposed : item.current;
  std::string title = shown.title.value_or(PathParts::fileName(item.url));
  std::string artist = shown.artist.value_or(std::string(ReviewDisplay::unknownArtist));
  ReviewDisplay display{
      .id = item.id,
      .title = title,
      .artist = artist,
      .album = shown.album,
      .year = shown.year ? std::optional<std::string>(std::to_string(*shown.year)) : std::nullopt,
      .state = stateOf(item),
      .monogram = ReviewDisplay::monogramFor(artist, title),
      .needsReview = item.status == ReviewItem::Status::ready && !item.verdict.isConfident,
      .statusLine = item.detail,
      .groupKey = item.groupKey,
      .groupTitle = item.groupTitle,
      .failedTagsRead = item.failedTagsRead,
  };
  return display;
}

}  // namespace

std::vector<ReviewDisplay> MatchReviewController::makeDisplays() const {
  std::vector<ReviewDisplay> rows;
  rows.reserve(items_.size());
  for (const auto& item : items_) rows.push_back(plainDisplay(*item));
  return rows;
}

}  // namespace orv
