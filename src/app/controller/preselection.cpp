#include "controller/preselection.h"

#include "controller/apply_policy.h"
#include "recognition/artist_comparisons.h"
#include "textkeys/version_kinds.h"

namespace orv::Preselection {

bool preselects(const ReviewItem& item, bool flaggedNotMusic) {
  if (item.status != ReviewItem::Status::ready) return false;
  if (item.pickedIndex || item.hasUserChange() || item.consolidated) return false;
  if (item.options.empty() || flaggedNotMusic || item.verdict.isConfident) return false;

  const Candidate& first = item.options.front().candidate;
  if (!TagNormalization::trimmedNonEmpty(first.title)) return false;
  const std::optional<std::string>& optionTitle = first.title;
  const std::optional<std::string>& optionArtist = first.artistCredit;
  const auto optionKinds = ShazamPrimaryRules::versionKinds(optionTitle);

  const std::optional<std::string> heardTitle =
      item.shazamHint ? item.shazamHint->usableTitle() : std::nullopt;
  const std::optional<std::string> heardArtist =
      item.shazamHint ? item.shazamHint->artist : std::nullopt;

  const std::optional<std::string>& fileTitle = item.current.title;
  const std::optional<std::string>& fileArtist = item.current.artist;
  if (TagNormalization::trimmedNonEmpty(fileTitle) &&
      TagNormalization::trimmedNonEmpty(fileArtist)) {
    const bool sameSong =
        ShazamPrimaryRules::sameSong(optionTitle, optionArtist, fileTitle, fileArtist) ||
        ApplyPolicy::misspelledFileArtist(optionTitle, optionArtist, fileTitle, fileArtist,
                                          heardTitle, heardArtist);
    return sameSong && ShazamPrimaryRules::versionKinds(fileTitle) == optionKinds;
  }
  // A file without a title or an artist qualifies only by what was heard.
  return ShazamPrimaryRules::sameSong(optionTitle, optionArtist, heardTitle, heardArtist) &&
         ShazamPrimaryRules::versionKinds(heardTitle) == optionKinds;
}

}  // namespace orv::Preselection
