// The vetting of a fetched cover against the release printings of the album
// the song keeps: find the album's releases, read their small fronts, decide.
#include "artwork/artwork_fetcher.h"
#include "artwork/artwork_merge.h"
#include "artwork/artwork_source.h"
#include "artwork/cover_look.h"
#include "artwork/printing_checks.h"
#include "support/numbers.h"
#include "support/text.h"
#include "support/trace_file.h"
#include "web/network_reach.h"

namespace orv {
namespace {

// Decides whether a fetched cover may change the covers already in a file, using the fronts of the
// album's releases as evidence. Cases that need no evidence return the fetched cover early;
// otherwise the release ids are found, their small fronts are read up to this limit, and a pure
// decision is made from what was gathered. One working object is passed through these steps, and
// any look-up without an answer sets its flag, which later steps do not clear. The decision then
// says what to return and whether the gap is put on the network record.
constexpr std::size_t printingsRead = 25;

// An empty result leaves the file's covers as they are. The mark is separate, since some verdicts
// hold even though a read went unanswered.
struct Decision {
  std::string verdict;
  std::optional<Artwork> result;
  bool marksRecord = false;
};

}  // namespace

// The working values of one vetting.
struct ArtworkFetcher::Vetting {
  // Both references point at the caller's objects, so this struct must not outlive the call to
  // vetted.
  const Artwork& fetched;
  const std::vector<Artwork>& fileCovers;
  std::string album;              // the row album, trimmed
  std::vector<Artwork> strays{};  // of the fetched cover in the file
  bool unanswered = false;        // a look-up or a read got no answer
  std::vector<Artwork> printings{};
  std::string detail = "no release group";
};

namespace {

// The order of the tests matters. With strays, one that looks like a printing is kept whatever
// else was unanswered, because further reads could not undo that match. Only a complete reading
// without such a match lets the fetched cover drop them.
Decision decide(const ArtworkFetcher::Result& fetched, const std::vector<Artwork>& strays,
                const std::vector<Artwork>& printings, bool unanswered,
                const std::vector<Artwork>& fileCovers) {
  const std::string unansweredRead = "keeps file cover, a printing read unanswered";
  if (!strays.empty()) {
    for (const Artwork& stray : strays) {
      for (const Artwork& printing : printings) {
        if (CoverLook::alike(stray, printing)) {
          return {"keeps file cover, a printing like the other picture", std::nullopt, false};
        }
      }
    }
    // With no printing to compare, the file cover stays; it is recorded as a gap only if something
    // went unanswered, not if the album simply has no front to read.
    if (printings.empty()) {
      return {unanswered ? unansweredRead : "keeps file cover, no printing read", std::nullopt,
              unanswered};
    }
    // Two printings read and a third unanswered is not enough to drop a stray: the third might
    // have been the one it resembles.
    if (unanswered) return {unansweredRead, std::nullopt, true};
    return {"drops another front cover", fetched.artwork, false};
  }
  if (ArtworkMerge::printingsUnsettled(printings, unanswered, fileCovers)) {
    return {"unanswered, asks again", std::nullopt, true};
  }
  if (ArtworkMerge::replacesOwnAlbumCover(fetched.artwork, printings, fileCovers)) {
    return {"replaces", fetched.artwork, false};
  }
  const auto kept = ArtworkMerge::keptPrintingBesideStray(fetched.artwork, printings, fileCovers);
  if (!kept) return {"keeps file cover", std::nullopt, false};
  // Narrowing the file to one printing also needs a complete reading, so an unanswered one keeps
  // the covers and marks the record.
  if (unanswered) return {unansweredRead, std::nullopt, true};
  return {"keeps own printing alone", kept, false};
}

void logVet(const std::string& album, const ArtworkFetcher::Result& fetched,
            const std::string& detail, const std::string& verdict) {
  const auto path = TraceFile::path(ArtworkFetcher::vettingTraceVariable);
  if (!path) return;
  const std::string first =
      std::string("first ") +
      (fetched.source == ArtworkFetcher::Source::archive ? "archive" : "fanart") + " " +
      numbers::format(static_cast<std::int64_t>(fetched.artwork.data.size())) + "B";
  TraceFile::appendLine(*path, {album, first, detail, verdict});
}

}  // namespace

std::optional<Artwork> ArtworkFetcher::vetted(const std::optional<Result>& fetched,
                                              const Candidate& candidate,
                                              const std::vector<Artwork>& fileCovers,
                                              const std::optional<std::string>& fileAlbum,
                                              const std::optional<std::string>& rowAlbum,
                                              const std::optional<std::string>& albumOwner,
                                              MusicBrainzAlbumBrowsing* releases) {
  if (!fetched) return std::nullopt;
  Vetting vetting{fetched->artwork, fileCovers, text::trim(rowAlbum.value_or(""))};
  // Strays are gathered only when the fetched cover would not simply replace the file's, so a
  // non-empty list also tells decide which question it is answering.
  if (!ArtworkMerge::replacesCover(fetched->artwork, fileCovers)) {
    vetting.strays = ArtworkMerge::strayCovers(fetched->artwork, fileCovers);
    // Nothing the fetched cover would change needs the printings.
    if (vetting.strays.empty()) return fetched->artwork;
  }
  // A row that proposes another album than the file's takes the cover as found.
  if (vetting.album.empty() || !ArtworkSource::albumNameRank(fileAlbum, vetting.album)) {
    return fetched->artwork;
  }

  // Nothing here means no group was found, and the trace detail keeps its default. An empty list
  // still goes to readPrintings, which reports zero releases.
  if (const auto ids = vettingReleaseIDs(vetting, candidate, albumOwner, releases)) {
    readPrintings(vetting, *ids);
  }
  Decision decision =
      decide(*fetched, vetting.strays, vetting.printings, vetting.unanswered, fileCovers);
  // The decision's mark is used rather than the raw unanswered flag, so a verdict settled despite
  // a gap leaves the record alone.
  if (decision.marksRecord) {
    if (auto record = NetworkReach::current()) record->setCoverNoAnswer();
  }
  logVet(vetting.album, *fetched, vetting.detail, decision.verdict);
  return decision.result;
}

std::optional<std::vector<std::string>> ArtworkFetcher::vettingReleaseIDs(
    Vetting& vetting, const Candidate& candidate, const std::optional<std::string>& albumOwner,
    MusicBrainzAlbumBrowsing* releases) {
  // The release ids of a group; a failed look-up reads nothing.
  auto frontIDs = [&](const std::string& groupID) -> std::vector<std::string> {
    try {
      return releases->releaseFrontIDs(groupID);
    } catch (...) {
      vetting.unanswered = true;
      return {};
    }
  };
  // The candidate's own groups are tried first, which spares the artist look-ups that ownersAlbum
  // makes.
  if (const auto group = ArtworkSource::albumGroup(vetting.album, candidate.releaseGroups)) {
    if (!releases) return std::vector<std::string>{};
    return frontIDs(group->id);
  }
  if (!releases) return std::nullopt;
  // The flag is passed by reference, so a failed artist or album look-up counts as unanswered even
  // though no group comes back.
  const auto album =
      ownersAlbum(candidate, vetting.album, albumOwner, *releases, vetting.unanswered);
  if (!album) return std::nullopt;
  return frontIDs(album->id);
}

void ArtworkFetcher::readPrintings(Vetting& vetting, const std::vector<std::string>& releaseIDs) {
  // The limit counts releases asked, not pictures obtained: with 40 ids, at most the first 25 are
  // tried, including those without a front.
  for (std::size_t i = 0; i < releaseIDs.size() && i < printingsRead; ++i) {
    auto printing = releaseFront(releaseIDs[i], vetting.unanswered);
    if (!printing) continue;
    vetting.printings.push_back(*printing);
    // Stops as soon as one printing settles the check, which saves the remaining requests.
    if (ArtworkMerge::printingCheckSettled(*printing, vetting.strays, vetting.fileCovers)) break;
  }
  // The first number is the full id count, before the limit. With 40 ids and a third picture that
  // settles the check, the detail says 40 releases and 3 read.
  vetting.detail = numbers::format(static_cast<std::int64_t>(releaseIDs.size())) +
                   " releases with a front, " +
                   numbers::format(static_cast<std::int64_t>(vetting.printings.size())) + " read";
}

}  // namespace orv
