#include "controller/review_changes.h"

#include "artwork/artwork_merge.h"
#include "artwork/cover_look.h"
#include "controller/review_row_facts.h"
#include "matching/album_track_numbers.h"
#include "pipeline/connection_wait.h"
#include "support/text.h"

namespace orv::ReviewChanges {

using Status = ReviewItem::Status;
using Field = TagDiff::Field;

namespace {

constexpr std::string_view kCoverArt = ReviewFieldChange::coverArtLabel;

std::optional<std::string> number(const std::optional<std::int64_t>& value) {
  if (!value) return std::nullopt;
  return std::to_string(*value);
}

std::string yesNo(const std::optional<bool>& flag) {
  return flag == true ? "Yes" : "No";
}

}  // namespace

std::string displayValue(const std::optional<std::string>& value) {
  if (value && !text::trimBlanks(*value).empty()) return *value;
  return std::string(ReviewFieldChange::none);
}

std::string sizeText(const Artwork& picture) {
  if (!picture.pixelWidth || !picture.pixelHeight) return {};
  return std::to_string(*picture.pixelWidth) + "\u00D7" + std::to_string(*picture.pixelHeight) +
         " ";
}

std::vector<ReviewFieldChange> reviewChanges(const ReviewItem& item) {
  std::vector<ReviewFieldChange> out;
  const TagSet& was = item.current;
  const TagSet& will = item.proposed;
  const TagDiff& diff = item.diff;
  auto tag = [&](std::string_view label, const std::optional<std::string>& before,
                 const std::optional<std::string>& after) {
    out.emplace_back(item.id, std::string(label), displayValue(before), displayValue(after), false,
                     false);
  };
  if (diff.contains(Field::title)) tag("Title", was.title, will.title);
  if (diff.contains(Field::artist)) tag("Artist", was.artist, will.artist);
  if (diff.contains(Field::album)) tag("Album", was.album, will.album);
  if (diff.contains(Field::albumArtist)) tag("Album Artist", was.albumArtist, will.albumArtist);
  if (diff.contains(Field::year)) tag("Year", number(was.year), number(will.year));
  if (diff.contains(Field::genre)) tag("Genre", was.genre, will.genre);
  if (diff.contains(Field::compilation)) {
    tag("Compilation", yesNo(was.compilation), yesNo(will.compilation));
  }
  if (diff.contains(Field::trackNumber) || diff.contains(Field::trackTotal)) {
    tag("Track", AlbumTrackNumbers::changeText(was), AlbumTrackNumbers::changeText(will));
  }
  if (diff.contains(Field::discNumber))
    tag("Disc #", number(was.discNumber), number(will.discNumber));
  if (diff.contains(Field::discTotal)) {
    tag("Disc total", number(was.discTotal), number(will.discTotal));
  }

  const std::vector<Artwork>& filePictures = was.artworks;
  const bool fileShows = ReviewRowFacts::showsPicture(filePictures);
  auto cover = [&](std::string before, std::string after, bool gain, bool duplicate) {
    out.emplace_back(item.id, std::string(kCoverArt), std::move(before), std::move(after), gain,
                     duplicate);
  };
  if (item.addsArtwork() && item.isBacked()) {
    const auto& found = item.artwork;
    cover(std::string(ReviewFieldChange::none),
          found && found->pixelWidth && found->pixelHeight
              ? "adds " + std::to_string(*found->pixelWidth) + "\u00D7" +
                    std::to_string(*found->pixelHeight) + " front cover"
              : "adds a front cover",
          true, false);
  }
  if (item.alignsAlbumCover() && item.albumCover) {
    const auto shown = ArtworkMerge::shownCovers(filePictures);
    std::string before(ReviewFieldChange::none);
    if (!shown.empty()) {
      before = CoverLook::looksDifferent(shown.front(), *item.albumCover) ? "another picture"
                                                                          : "another copy";
    }
    cover(before, "the album's " + sizeText(*item.albumCover) + "cover", true, false);
  } else if (item.replacesCover()) {
    const auto replacing = item.replacingCover();
    const std::string size = replacing ? sizeText(*replacing) : std::string();
    if (item.dropsStrayCovers()) {
      cover("another album's picture too", "only this album's " + size + "cover", true, false);
    } else {
      cover("a different picture", "this album's " + size + "front cover", true, false);
    }
  }
  if (item.choosesCover() && item.chosenCover) {
    cover(fileShows ? "the file's own picture" : std::string(ReviewFieldChange::none),
          "your " + sizeText(*item.chosenCover) + "picture", true, false);
  }
  if (auto repeated = ArtworkMerge::duplicateChange(item.picturesKept())) {
    cover(repeated->oldText, repeated->newText, false, true);
  }
  return out;
}

std::optional<std::string> reviewEmptyDiffNote(const ReviewItem& item) {
  if (item.status != Status::ready) return reviewEmptyDiffNote(item, ReviewMatchState::neutral);
  return reviewEmptyDiffNote(item, ReviewRowFacts::reviewState(item));
}

std::optional<std::string> reviewEmptyDiffNote(const ReviewItem& item, ReviewMatchState state) {
  switch (item.status) {
    case Status::pending:
      if (item.waitingFor == ConnectionWait::Kind::offline) return "Waiting for the internet";
      if (item.waitingFor == ConnectionWait::Kind::unreachable) {
        return "Waiting to reach the music database";
      }
      return "Identifying\u2026";
    case Status::processing:
      return "Identifying\u2026";
    case Status::ready:
      break;
    default:
      return std::nullopt;
  }
  if (state == ReviewMatchState::possiblyNonMusic) return std::nullopt;
  const auto search = ReviewRowFacts::coverSearchFacts(item);
  return ReviewMatchState::emptyDiffNote(
      {.confirmed = ReviewRowFacts::confirmsAlreadyTagged(item),
       .diffIsEmpty = item.diff.isEmpty(),
       .addsArtwork = item.showsArtworkChange(),
       .hasCover = search.hasCover,
       .hasOptions = search.hasOptions,
       .coverSearchPending = ReviewMatchState::coverSearchPending(search),
       .coverSearchCutOff = item.artworkSearchCutOff,
       .coverSearchUnasked = item.artworkSearchUnasked});
}

}  // namespace orv::ReviewChanges
