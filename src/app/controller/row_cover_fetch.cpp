/*
 * Searches for one row's cover in two steps: inputs copies what the search needs out of the row,
 * and fetch works from that copy and the pipeline without touching the ReviewItem. fetch has the
 * found cover vetted against the file's own pictures, then returns it with a summary of the
 * network record.
 */
#include "controller/row_cover_fetch.h"

#include "artwork/artwork_fetcher.h"
#include "artwork/cover_look.h"
#include "identification/identification_service.h"

namespace orv {

RowCoverFetch::Inputs RowCoverFetch::inputs(const ReviewItem& item, const Candidate& candidate) {
  Inputs in;
  in.candidate = candidate;
  in.albumHint = item.current.album;
  in.proposedAlbum = item.proposed.album;
  in.albumOwner = IdentificationService::albumOwner(item.current);
  in.allowSmallCover = true;
  // Icons do not count as a picture here, so a file holding just an icon still accepts a small
  // cover.
  for (const auto& picture : item.current.artworks) {
    if (picture.hasImage && picture.pictureType != Artwork::PictureType::fileIcon &&
        picture.pictureType != Artwork::PictureType::otherFileIcon) {
      in.allowSmallCover = false;
    }
  }
  in.fileCovers = item.current.artworks;
  return in;
}

std::pair<std::optional<Artwork>, RowCoverFetch::Reach> RowCoverFetch::fetch(
    const MatchPipeline& pipeline, const Inputs& in) {
  // Held outside the binding's scope, so it can still be read once the binding has ended.
  auto record = std::make_shared<NetworkReach::Box>();
  std::optional<Artwork> cover;
  {
    NetworkReach::Binding binding(record);
    const auto& parts = pipeline.parts();
    if (parts.artworkFetcher) {
      auto* releases = parts.albumBrowser.get();
      const auto found = parts.artworkFetcher->artwork(in.candidate, in.albumHint, in.proposedAlbum,
                                                       in.albumOwner, in.allowSmallCover, releases);
      cover = parts.artworkFetcher->vetted(found, in.candidate, in.fileCovers, in.albumHint,
                                           in.proposedAlbum, in.albumOwner, releases);
      if (cover) CoverLook::warm({*cover});
    }
  }
  Reach reach;
  reach.failed = record->firstFailure().has_value();
  reach.answered = record->gotAnswer();
  reach.coverNoAnswer = record->coverNoAnswer();
  return {std::move(cover), reach};
}

}  // namespace orv
