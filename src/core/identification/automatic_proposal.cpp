// The automatic proposal of a confident row and the album rules around it.

#include <algorithm>

#include "albums/candidate_tag_merge.h"
#include "albums/compilation_detection.h"
#include "identification/identification_service.h"
#include "matching/album_choice.h"
#include "support/text.h"
#include "textkeys/album_disc_text.h"
#include "textkeys/album_menu_keys.h"
#include "textkeys/artwork_text_keys.h"
#include "textkeys/ascii_text.h"

namespace orv {

namespace {

// An absent album is not a placeholder here, so the caller has to test for absence separately.
bool isPlaceholder(const std::optional<std::string>& trimmed) {
  return trimmed && CandidateToTagSet::isPlaceholderAlbum(*trimmed);
}

// The primary type decides whenever it is set; the general type is read only in its absence. A
// group with primary type "Album" and general type "Single" is therefore no single.
bool isSingle(const ReleaseGroupRef& group) {
  const std::optional<std::string>& kind = group.primaryType ? group.primaryType : group.type;
  return kind && AsciiText::equalsIgnoringCase(*kind, "Single");
}

// Beside the artist's own plain EP, the file's album names a rank-2 album or a
// single of the winner: that lesser group is no reason to keep the file's
// album.
bool namesLesserGroup(const std::optional<std::string>& fileAlbum, const Candidate& winner,
                      const std::optional<ReleaseGroupRef>& chosen) {
  if (!chosen || !CandidateSelection::isOwnPlainEP(*chosen)) return false;
  for (const ReleaseGroupRef& group :
       CandidateSelection::groupsNamed(fileAlbum, winner.releaseGroups)) {
    const int rank = CandidateSelection::releaseGroupRank(group);
    // Rank 3 alone is not enough: a rank 3 group typed "EP" is passed over and the loop goes on to
    // the next named group.
    if (rank == 2 || (rank == 3 && isSingle(group))) return true;
  }
  return false;
}

// The file's album (a placeholder counting) is the chosen group's title, also
// once its agreeing disc suffix is left out.
bool namesChosenGroup(const TagSet& current, const std::optional<std::string>& fileAlbum,
                      const std::optional<ReleaseGroupRef>& chosen) {
  if (!fileAlbum || !chosen) return false;
  const std::optional<std::string> title = text::trimmedNonEmpty(chosen->title);
  if (!title) return false;
  if (AsciiText::equalsIgnoringCase(*fileAlbum, *title)) return true;
  // Reached only when the whole text differs. If the split of "Blue (Disc 2)" gives the album
  // "Blue", a chosen title "blue" matches here.
  const std::optional<AlbumDiscText::Split> split = AlbumDiscText::fileSplit(current);
  return split && AsciiText::equalsIgnoringCase(split->album, *title);
}

bool creditIsVariousArtists(const Candidate& winner) {
  return ArtworkSource::artistFoldKey(winner.artistCredit) ==
         CompilationDetection::kVariousArtistsKey;
}

// Marks a compilation in every case but names an album artist only in two: a Various Artists
// credit, or a file whose own album artist is blank. Otherwise the decision leaves the name empty,
// so it brings no replacement for the file's album artist.
CompilationDetection::Decision variousArtistsDecision(const TagSet& current,
                                                      const Candidate& winner) {
  CompilationDetection::Decision decision;
  decision.isCompilation = true;
  if (creditIsVariousArtists(winner)) {
    decision.albumArtist = std::string(CompilationDetection::kVariousArtists);
  } else if (!text::trimmedNonEmpty(current.albumArtist)) {
    // The first listed artist is preferred to the joined credit: with the credit "A feat. B" and
    // the artists A and B this gives "A". The credit is used only when the list is empty, and a
    // blank text gives no name.
    decision.albumArtist = text::trimmedNonEmpty(
        winner.artists.empty() ? winner.artistCredit : std::optional(winner.artists.front()));
  }
  return decision;
}

}  // namespace

std::optional<std::string> IdentificationService::albumOwner(const TagSet& current) {
  if (auto owner = text::trimmedNonEmpty(current.albumArtist)) return owner;
  return text::trimmedNonEmpty(current.artist);
}

// True when the file's album belongs to one of the winner's later credited artists. With the
// artists A and B, a file whose album artist is B answers true and one whose album artist is A
// answers false. A blank album artist lets the track artist stand as owner.
bool IdentificationService::onFeaturedArtistsAlbum(const TagSet& current, const Candidate& winner) {
  if (winner.artists.size() < 2) return false;
  const std::optional<std::string> album = text::trimmedNonEmpty(current.album);
  if (!album || ArtworkSource::isCompilationCollection(album)) return false;
  const std::optional<std::string> owner = albumOwner(current);
  if (!owner) return false;
  const std::string ownerKey = ArtworkSource::artistFoldKey(owner);
  // An empty key identifies nobody and would equal the key of any credited name that also folds to
  // nothing, so it is rejected before the search.
  if (ownerKey.empty() || ownerKey == ArtworkSource::artistFoldKey(winner.artists.front())) {
    return false;
  }
  return std::any_of(
      winner.artists.begin() + 1, winner.artists.end(),
      [&](const std::string& name) { return ArtworkSource::artistFoldKey(name) == ownerKey; });
}

// Works in a fixed order: choose the release group, decide whether its album replaces the file's,
// decide on the compilation marking, merge, then perhaps drop the mark. An override by the user
// skips both compilation steps but leaves the album decision as it is.
TagSet IdentificationService::automaticProposal(const TagSet& current, const Candidate& winner,
                                                bool compilationOverridden) {
  const std::optional<ReleaseGroupRef> chosen =
      CandidateSelection::bestReleaseGroup(winner.releaseGroups, current.album);
  const std::optional<std::string> fileAlbum = text::trimmedNonEmpty(current.album);
  const bool missing = !fileAlbum || isPlaceholder(fileAlbum);

  // Stays false when the file has no real album, so neither of the branches below that ask for it
  // can then apply.
  bool unnamed = false;
  if (!missing) {
    std::vector<ReleaseGroupRef> firstEditions;
    // Groups known only as later editions do not count as naming the file's album. A file album
    // that matches nothing but such a group is therefore still unnamed.
    std::copy_if(winner.releaseGroups.begin(), winner.releaseGroups.end(),
                 std::back_inserter(firstEditions),
                 [](const ReleaseGroupRef& g) { return g.isLaterEditionOnly != true; });
    unnamed = CandidateSelection::groupsLooselyNamed(fileAlbum, firstEditions).empty();
  }

  // The first matching branch wins, so the order matters. An unnamed album of a featured artist is
  // kept even when the chosen group is a plain album; placed second, that test would lose to the
  // plain-album rule. An unnamed album otherwise gives way only to a studio or soundtrack album.
  bool overwrite = false;
  if (unnamed && onFeaturedArtistsAlbum(current, winner)) {
    overwrite = false;
  } else if (chosen && chosen->isPlainAlbum()) {
    overwrite = true;
  } else if (namesLesserGroup(fileAlbum, winner, chosen)) {
    overwrite = true;
  } else if (unnamed && chosen) {
    overwrite = CandidateSelection::isStudioOrSoundtrackAlbum(*chosen);
  }

  // The compilation rules describe the chosen group, so they may apply only if the proposal ends
  // up on that group: the file had no album, its album is replaced, or it already names the group.
  const bool landsOnChosen = missing || overwrite || namesChosenGroup(current, fileAlbum, chosen);
  CompilationDetection::Decision decision;
  // A various-artists compilation group is enough by itself. Any other compilation group also
  // needs the winner's credit to be Various Artists, which leaves one artist's own collection
  // unmarked here.
  if (landsOnChosen && !compilationOverridden &&
      (CompilationDetection::isVariousArtistsCompilation(chosen) ||
       (CompilationDetection::isCompilationReleaseGroup(chosen) &&
        creditIsVariousArtists(winner)))) {
    decision = variousArtistsDecision(current, winner);
  }

  TagSet proposal = CandidateToTagSet::merge(winner, current, decision, overwrite);
  // Has to follow the merge, because the test reads the album the proposal finally holds.
  if (!compilationOverridden &&
      CompilationDetection::clearsFileMark(proposal.album, chosen, winner.artistCredit)) {
    proposal.compilation.reset();
  }
  return proposal;
}

// Gives the file's trimmed album only when it is a real alternative to the proposed one. A file
// album "Foo" beside a proposed "Bar" gives "Foo" if none of the name comparisons relates them; a
// blank or placeholder name on the file's side, or a blank proposal, gives none.
std::optional<std::string> IdentificationService::albumToKeep(
    const TagSet& current, const std::optional<std::string>& proposedAlbum) {
  const std::optional<std::string> album = text::trimmedNonEmpty(current.album);
  if (!album || CandidateToTagSet::isPlaceholderAlbum(*album)) return std::nullopt;
  const std::optional<std::string> proposed = text::trimmedNonEmpty(proposedAlbum);
  if (!proposed) return std::nullopt;
  if (AlbumMenu::readsAlike(current.album, proposed)) return std::nullopt;
  const std::optional<AlbumDiscText::Split> split = AlbumDiscText::fileSplit(current);
  // Compares once more without the disc suffix, so a file album that differs from the proposal
  // only by its disc is not offered as a separate choice.
  if (split && AlbumMenu::readsAlike(split->album, proposed)) return std::nullopt;
  if (ArtworkSource::albumNameRank(album, proposed)) return std::nullopt;
  return album;
}

}  // namespace orv
