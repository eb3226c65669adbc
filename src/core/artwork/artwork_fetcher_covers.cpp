// The cover choice of the artwork fetcher: which album's cover a proposal
// wants, and the cover of one release group from its sources in turn.
#include <algorithm>

#include "artwork/artwork_fetcher.h"
#include "artwork/artwork_source.h"
#include "matching/album_choice.h"
#include "support/text.h"
#include "web/network_reach.h"

namespace orv {
namespace {

// Archive fronts at least this large are taken without reading printings.
constexpr std::int64_t largeFrontPixels = 500;

// Notes the missing answer on the current record; when there is no current record, the note is
// dropped.
void markCoverNoAnswer() {
  if (auto record = NetworkReach::current()) record->setCoverNoAnswer();
}

bool isVariousArtists(const std::optional<std::string>& name) {
  return ArtworkSource::artistFoldKey(name) == "various artists";
}

}  // namespace

// A small picture passes only when the caller allows it. A miss and a failure both come out as
// nothing here, so groupCover has to mark a failure before its answer reaches this point.
std::optional<ArtworkFetcher::Result> ArtworkFetcher::usable(const ImageFetch& fetch,
                                                             bool allowSmallCover) {
  if (fetch.kind == ImageFetch::Kind::hit) return fetch.result;
  if (fetch.kind == ImageFetch::Kind::small && allowSmallCover) return fetch.result;
  return std::nullopt;
}

// Settles which release group is asked for a cover. The best group for the hint serves when no
// album is proposed or when it matches the proposal; otherwise artworkForKeptAlbum looks for the
// proposed album itself.
std::optional<ArtworkFetcher::Result> ArtworkFetcher::artwork(
    const Candidate& candidate, const std::optional<std::string>& albumHint,
    const std::optional<std::string>& proposedAlbum, const std::optional<std::string>& albumOwner,
    bool allowSmallCover, MusicBrainzAlbumBrowsing* releases) {
  // No service may be asked: nothing is, not even the album questions.
  if (!asksForCovers()) return std::nullopt;
  const auto best = CandidateSelection::bestReleaseGroup(candidate.releaseGroups, albumHint);
  if (const auto album = text::trimmedNonEmpty(proposedAlbum)) {
    std::vector<ReleaseGroupRef> chosen;
    if (best) chosen.push_back(*best);
    // Only the best group is offered for this match, so a proposal naming another of the
    // candidate's groups also takes the kept-album path, which searches the whole list.
    if (!ArtworkSource::albumGroup(*album, chosen)) {
      return artworkForKeptAlbum(candidate, *album, albumOwner, allowSmallCover, releases);
    }
  }
  if (!best) return std::nullopt;
  return usable(groupCover(best->id, releases), allowSmallCover);
}

ArtworkFetcher::ImageFetch ArtworkFetcher::groupCover(const std::string& mbid,
                                                      MusicBrainzAlbumBrowsing* releases) {
  using Kind = ImageFetch::Kind;
  const ImageFetch fanart = fanartCover(mbid);
  if (fanart.kind == Kind::hit) return fanart;

  const ImageFetch archive = archiveCover(mbid);
  ImageFetch answer = archive;
  // The longer side decides: a front of 500 by 480 counts as large, while one of 499 by 499 goes
  // on to biggerPrinting.
  const bool large =
      archive.kind == Kind::hit &&
      std::max(archive.result->pixelWidth, archive.result->pixelHeight) >= largeFrontPixels;
  if (!large && (archive.kind == Kind::hit || archive.kind == Kind::small)) {
    // Without a bigger printing the archive's own answer stands, so a small front stays small and
    // usable may still turn it down.
    if (auto bigger = biggerPrinting(*archive.result, mbid, releases)) {
      answer = ImageFetch{Kind::hit, std::move(bigger)};
    }
  }
  // A hit settles the group even if a source failed. A miss or a small front beside a failed
  // source may hide a better cover, so the gap is recorded.
  if (answer.kind != Kind::hit && (fanart.kind == Kind::failed || archive.kind == Kind::failed)) {
    markCoverNoAnswer();
  }
  return answer;
}

std::optional<ArtworkFetcher::Result> ArtworkFetcher::artworkForKeptAlbum(
    const Candidate& candidate, const std::string& album,
    const std::optional<std::string>& albumOwner, bool allowSmallCover,
    MusicBrainzAlbumBrowsing* releases) {
  if (const auto group = ArtworkSource::albumGroup(album, candidate.releaseGroups)) {
    return usable(groupCover(group->id, releases), allowSmallCover);
  }
  if (!releases) return std::nullopt;
  bool failed = false;
  const auto ref = ownersAlbum(candidate, album, albumOwner, *releases, failed);
  // The flag tells a look-up that threw from an album that was not found; both give an empty ref,
  // but only the first is recorded.
  if (failed) markCoverNoAnswer();
  if (!ref) return std::nullopt;
  return usable(groupCover(ref->id, releases), allowSmallCover);
}

std::optional<AlbumRef> ArtworkFetcher::ownersAlbum(const Candidate& candidate,
                                                    const std::string& album,
                                                    const std::optional<std::string>& albumOwner,
                                                    MusicBrainzAlbumBrowsing& releases,
                                                    bool& failed) {
  // Various Artists owns no albums of its own: the candidate's artist is asked.
  std::optional<std::string> owner = text::trimmedNonEmpty(albumOwner);
  if (!owner || isVariousArtists(owner)) {
    owner = text::trimmedNonEmpty(candidate.artists.empty()
                                      ? candidate.artistCredit
                                      : std::optional<std::string>(candidate.artists.front()));
  }
  // The test is repeated because the candidate's own artist can be missing or Various Artists too.
  if (!owner || isVariousArtists(owner)) return std::nullopt;
  std::vector<AlbumRef> albums;
  try {
    // An artist without an id counts as an answer and leaves the flag alone; an exception from
    // either look-up sets it.
    const auto artistID = releases.artistMBIDOrLead(*owner);
    if (!artistID) return std::nullopt;
    albums = releases.albumReleaseGroups(*artistID);
  } catch (...) {
    failed = true;
    return std::nullopt;
  }
  return ArtworkSource::albumRef(album, albums);
}

}  // namespace orv
