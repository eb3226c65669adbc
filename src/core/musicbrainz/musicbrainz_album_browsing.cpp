#include "musicbrainz/musicbrainz_album_browsing.h"

#include "support/regex.h"

namespace orv {

namespace {

// Where a joined credit's lead artist ends: a featuring word, "&", "and" or
// "/" between blanks, or a comma ("\s+(?:featuring|feat|ft)\b|\s+(?:&|and|/)\s+|
// \s*,\s*" without regard to case). No search starts inside a run of white
// space, since a match from there is also one from the run's start, which
// comes first: a long run of blanks is read once, not once a character.
const Regex& leadSeparator() {
  static const Regex pattern(
      R"((?<!\s)(?:\s++(?:featuring|feat|ft)\b|\s++(?:&|and|/)\s+|\s*+,\s*))",
      Regex::Options{.caseInsensitive = true});
  return pattern;
}

// Trims blanks and tabs only: a line break stays part of the lead.
std::string trimmedOfSpacesAndTabs(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string> MusicBrainzAlbumBrowsing::artistMBIDOrLead(const std::string& name) {
  if (auto id = artistMBID(name)) return id;
  const auto separator = leadSeparator().firstMatch(name);
  if (!separator) return std::nullopt;
  const std::string lead = trimmedOfSpacesAndTabs(name.substr(0, separator->position()));
  if (lead.empty()) return std::nullopt;
  return artistMBID(lead);
}

}  // namespace orv
