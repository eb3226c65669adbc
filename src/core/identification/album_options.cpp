// Album options added to a review row after its album check.

#include <algorithm>

#include "identification/identification_service.h"
#include "support/text.h"
#include "textkeys/album_menu_keys.h"

namespace orv {

namespace {

// The title repeats the known name: the same folded key (not empty), or the
// same text lower-cased.
bool repeats(const std::string& title, const std::string& known) {
  // Titles that fold to nothing would all share the empty key, so they are compared only by their
  // lower-cased text.
  const std::string key = AlbumMenu::fold(known);
  if (!key.empty() && key == AlbumMenu::fold(title)) return true;
  return text::lowercased(known) == text::lowercased(title);
}

}  // namespace

// Collects the album names the row already shows, from its options, their kept albums and the
// row's own kept album, then appends each addition that repeats none of them. Existing options
// keep their order and are never replaced.
std::vector<CandidateSelection::ScoredCandidate> IdentificationService::appendingAlbumOptions(
    const std::vector<CandidateSelection::ScoredCandidate>& additions,
    const std::vector<CandidateSelection::ScoredCandidate>& options,
    const std::optional<std::string>& keptAlbum) {
  std::vector<CandidateSelection::ScoredCandidate> result = options;
  if (additions.empty()) return result;

  std::vector<std::string> known;
  for (const auto& option : options) {
    if (option.candidate.releaseGroupTitle) known.push_back(*option.candidate.releaseGroupTitle);
  }
  for (const auto& option : options) {
    if (option.keptAlbum) known.push_back(*option.keptAlbum);
  }
  if (auto kept = text::trimmedNonEmpty(keptAlbum)) known.push_back(std::move(*kept));

  for (const auto& addition : additions) {
    const std::optional<std::string>& title = addition.candidate.releaseGroupTitle;
    // An addition without an album title offers no album to choose, so it is dropped.
    if (!title) continue;
    if (std::any_of(known.begin(), known.end(),
                    [&](const std::string& name) { return repeats(*title, name); })) {
      continue;
    }
    // Recording the title also filters the additions against each other: "X", "x", "Y" on an empty
    // row appends "X" and "Y".
    known.push_back(*title);
    result.push_back(addition);
  }
  return result;
}

}  // namespace orv
