#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/tag_set.h"

namespace orv {

// The rules that decide whether a file's tags look broken enough to put the
// file on the scan's worklist. No state.
namespace NeedsTuningAnalyzer {

enum class Reason {
  missingTitle,
  missingArtist,
  missingAlbum,
  placeholderTitle,
  placeholderArtist,
  placeholderAlbum,
  noArtwork,
  placeholderVariousArtistsAlbumArtist,
};

// The text value of a reason: its case name.
const char* rawValue(Reason reason);
// The reason whose text value is `raw`; any other text gives none.
std::optional<Reason> reasonFromRaw(std::string_view raw);

// What is wrong with one file's tags, at most one reason per rule, in rule
// order (title, artist, album, cover, various-artists album artist). Empty
// when nothing is wrong. The file name plays no part.
std::vector<Reason> reasons(const TagSet& tags, std::string_view filename);

// True for "unknown", "untitled", "Track 07", "Audio Track", "01" and the
// like (any letter case). Callers pass the title trimmed. The file name plays
// no part.
bool isPlaceholderTitle(std::string_view title, std::string_view filename);

}  // namespace NeedsTuningAnalyzer
}  // namespace orv
