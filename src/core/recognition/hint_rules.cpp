/*
 * Weighs the hints heard in one song against the file's own tags. leadSection picks the hint to go
 * by; fileArtistBehindSample takes a lead hint and checks whether the file's artist was heard in
 * another one, and fileArtistSection then fetches that hint. No state is kept between calls, and
 * an absent result means that the rule does not apply.
 */
#include "recognition/hint_rules.h"

#include <algorithm>

#include "library/needs_tuning_analyzer.h"
#include "recognition/artist_comparisons.h"
#include "recognition/title_comparisons.h"
#include "support/text.h"

namespace orv::ShazamPrimaryRules {
namespace {

bool sameISRC(const ShazamHint& a, const ShazamHint& b) {
  // Two hints that both lack a usable ISRC do not match: a missing code is no evidence of the same
  // recording.
  const auto isrcA = a.usableISRC();
  const auto isrcB = b.usableISRC();
  return isrcA && isrcB && *isrcA == *isrcB;
}

bool sameHintSong(const ShazamHint& a, const ShazamHint& b) {
  return ShazamPrimaryRules::sameSong(a.title, a.artist, b.title, b.artist);
}

}  // namespace

std::optional<ShazamHint> leadSection(const std::vector<ShazamHint>& hints,
                                      const std::optional<std::string>& fileTitle,
                                      const std::optional<std::string>& fileArtist) {
  if (hints.empty()) return std::nullopt;
  if (hints.size() == 1) return hints[0];
  const ShazamHint& first = hints[0];
  const ShazamHint& second = hints[1];
  // A shared ISRC settles the matter before any title is compared, so two spellings of one
  // recording's title cannot hand the lead to the second hint.
  if (sameISRC(first, second)) return first;
  const bool secondLeads =
      !sameHintSong(first, second) &&
      !ShazamPrimaryRules::sameSong(fileTitle, fileArtist, first.title, first.artist) &&
      ShazamPrimaryRules::sameSong(fileTitle, fileArtist, second.title, second.artist);
  return secondLeads ? second : first;
}

bool sectionsAgree(const std::vector<ShazamHint>& hints) {
  // One hint alone does not count as agreement, so fileArtistBehindSample goes on to its name
  // tests for it as well.
  if (hints.size() < 2) return false;
  return sameISRC(hints[0], hints[1]) || sameHintSong(hints[0], hints[1]);
}

std::optional<std::string> fileArtistBehindSample(const std::vector<ShazamHint>& hints,
                                                  const ShazamHint& lead,
                                                  const std::optional<std::string>& fileArtist) {
  const std::optional<std::string> artist = text::trimmedNonEmpty(fileArtist);
  // The lead must not share a name with the file's artist; a match in the search below therefore
  // comes from a different hint.
  if (!artist || sectionsAgree(hints) || sharesCreditedName(lead.artist, artist)) {
    return std::nullopt;
  }
  const bool heard = std::any_of(hints.begin(), hints.end(), [&](const ShazamHint& h) {
    return sharesCreditedName(h.artist, artist);
  });
  return heard ? artist : std::nullopt;
}

std::optional<ShazamHint> fileArtistSection(const std::vector<ShazamHint>& hints,
                                            const ShazamHint& lead,
                                            const std::optional<std::string>& fileArtist) {
  const std::optional<std::string> name = fileArtistBehindSample(hints, lead, fileArtist);
  if (!name) return std::nullopt;
  const auto found = std::find_if(hints.begin(), hints.end(), [&](const ShazamHint& h) {
    return sharesCreditedName(h.artist, name);
  });
  // The same name test has just succeeded over the same hints, so a match exists; the check only
  // guards the dereference.
  if (found == hints.end()) return std::nullopt;
  return *found;
}

std::optional<std::string> fileArtistToAsk(const std::optional<std::string>& fileArtist,
                                           const ShazamHint& hint) {
  if (!fileArtist) return std::nullopt;
  // The whole trimmed credit is used when leadArtist finds no lead name in it.
  const std::string name = leadArtist(fileArtist).value_or(text::trim(*fileArtist));
  if (!hint.artist) return std::nullopt;
  const std::string nameKey = artistKey(name);
  const std::string hintKey = artistKey(hint.artist);
  if (nameKey.empty() || hintKey.empty()) return std::nullopt;
  if (holdsWholeName(nameKey, hintKey) || holdsWholeName(hintKey, nameKey)) return std::nullopt;
  return name;
}

std::optional<std::string> shazamLine(const std::optional<std::string>& heardTitle,
                                      const std::optional<std::string>& heardArtist,
                                      const std::optional<std::string>& fileTitle,
                                      const std::optional<std::string>& fileArtist) {
  const std::optional<std::string> title = text::trimmedNonEmpty(heardTitle);
  if (!title) return std::nullopt;
  const std::optional<std::string> artist = text::trimmedNonEmpty(heardArtist);
  if (!artist) return "AcoustID: " + *title;
  const std::optional<std::string> ownTitle = text::trimmedNonEmpty(fileTitle);
  const std::optional<std::string> ownArtist = text::trimmedNonEmpty(fileArtist);
  // A missing or placeholder tag cannot contradict the service, so the "different song" line needs
  // a real title and a real artist. The table holds lower-case names, hence the lowercasing:
  // "Unknown Artist" is found there as "unknown artist".
  const bool fileNamesASong = ownTitle && ownArtist &&
                              !NeedsTuningAnalyzer::isPlaceholderTitle(*ownTitle, "") &&
                              std::find(unknownArtistNames.begin(), unknownArtistNames.end(),
                                        text::lowercased(*ownArtist)) == unknownArtistNames.end();
  // Title and artist must both differ. The same title by another artist, or another title by the
  // same artist, still gets the plain line.
  if (fileNamesASong && !sameTitle(ownTitle, title) && !sharesArtist(ownArtist, artist)) {
    return "AcoustID heard a different song: " + *title + " - " + *artist;
  }
  return "AcoustID: " + *title + " - " + *artist;
}

}  // namespace orv::ShazamPrimaryRules
