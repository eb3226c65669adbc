// The last steps of one file's look-up: the song artist's own album and the
// cover.

#include <algorithm>

#include "albums/compilation_detection.h"
#include "artwork/artwork_source.h"
#include "pipeline/match_pipeline.h"

namespace orv {

std::optional<std::string> MatchPipeline::keptOwnArtistsAlbum(const ReviewRow& row,
                                                              MusicBrainzAlbumBrowsing& browser) {
  if (!row.verdict.isConfident || !row.verdict.candidate) return std::nullopt;
  const Candidate& candidate = *row.verdict.candidate;
  const std::optional<std::string> album = TagNormalization::trimmedNonEmpty(row.proposed.album);
  if (!album) return std::nullopt;
  // The proposal must leave the file's album as it is, to the letter.
  const std::optional<std::string> fileAlbum = TagNormalization::trimmedNonEmpty(row.current.album);
  if (!fileAlbum || *fileAlbum != *album) return std::nullopt;
  // One of the matched recording's own albums needs no question.
  if (ArtworkSource::albumGroup(album, candidate.releaseGroups)) return std::nullopt;
  const std::optional<std::string> owner = IdentificationService::albumOwner(row.current);
  if (!owner) return std::nullopt;

  std::vector<AlbumRef> ownerAlbums;
  try {
    const std::optional<std::string> artist = browser.artistMBIDOrLead(*owner);
    if (!artist) return std::nullopt;
    ownerAlbums = browser.albumReleaseGroups(*artist);
  } catch (...) {
    return std::nullopt;
  }
  if (!CompilationDetection::keptAlbumIsOwnArtists(album, owner, candidate.artists,
                                                   candidate.artistCredit, ownerAlbums)) {
    return std::nullopt;
  }
  return album;
}

bool MatchPipeline::asksForCovers() const {
  return parts_.artworkFetcher && parts_.artworkFetcher->asksForCovers();
}

std::optional<Artwork> MatchPipeline::cover(const ReviewRow& row) const {
  if (!parts_.artworkFetcher) return std::nullopt;
  const Candidate& candidate = *row.verdict.candidate;
  const std::vector<Artwork>& fileCovers = row.current.artworks;
  const std::optional<std::string> owner = IdentificationService::albumOwner(row.current);
  // A small cover is better than none, not better than a real picture of any
  // type the file already shows.
  const bool allowSmallCover = std::none_of(fileCovers.begin(), fileCovers.end(),
                                            [](const Artwork& a) { return a.isUsableCover(); });
  MusicBrainzAlbumBrowsing* releases = parts_.albumBrowser.get();
  const std::optional<ArtworkFetcher::Result> fetched = parts_.artworkFetcher->artwork(
      candidate, row.current.album, row.proposed.album, owner, allowSmallCover, releases);
  return parts_.artworkFetcher->vetted(fetched, candidate, fileCovers, row.current.album,
                                       row.proposed.album, owner, releases);
}

}  // namespace orv
