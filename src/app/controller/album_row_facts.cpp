#include "controller/album_row_facts.h"

#include "albums/compilation_detection.h"

namespace orv::AlbumRowFacts {

bool landsOnOwnArtistsAlbum(const ReviewItem& item, const Candidate& candidate) {
  const auto& memo = item.ownAlbumMemo;
  bool own = false;
  if (memo && sameOptionalText(memo->album, item.proposed.album) &&
      sameOptionalText(memo->credit, candidate.artistCredit) &&
      memo->groups == candidate.releaseGroups) {
    own = memo->result;
  } else {
    own = CompilationDetection::landsOnOwnArtistsAlbum(item.proposed.album, candidate.releaseGroups,
                                                       candidate.artistCredit);
    item.ownAlbumMemo = ReviewItem::OwnAlbumMemo{item.proposed.album, candidate.releaseGroups,
                                                 candidate.artistCredit, own};
  }
  if (own) return true;
  const auto proposedAlbum = TagNormalization::trimmedNonEmpty(item.proposed.album);
  return item.keptOwnArtistsAlbum && proposedAlbum && *item.keptOwnArtistsAlbum == *proposedAlbum;
}

std::optional<std::string> menuAlbum(const ReviewItem& item, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= item.options.size()) return std::nullopt;
  const auto& option = item.options[static_cast<std::size_t>(index)];
  const bool automaticChoice = index == 0 && item.automaticProposal && item.verdict.candidate &&
                               item.verdict.candidate->recordingID == option.candidate.recordingID;
  if (automaticChoice) return item.automaticProposal->album;
  if (option.keptAlbum) return option.keptAlbum;
  return option.candidate.releaseGroupTitle;
}

}  // namespace orv::AlbumRowFacts
