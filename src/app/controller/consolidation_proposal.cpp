/*
 * Works out the tags a consolidated row is offered and words the sheet and status line around it.
 * albumConsistent comes first and removes release numbers that belong to another album;
 * consolidated then lays the group's shared values over that result and normalises it.
 */
#include "controller/consolidation_proposal.h"

#include "textkeys/album_menu_keys.h"

namespace orv::ConsolidationProposal {

TagSet albumConsistent(const TagSet& proposed, const std::string& groupTitle,
                       const std::optional<TagSet>& automaticProposal, const TagSet& current,
                       bool landsOnAnotherAlbum) {
  // Both conditions are needed: an equal name alone does not show that the match is the same
  // album.
  if (!landsOnAnotherAlbum && AlbumMenu::readsAlike(proposed.album, groupTitle)) return proposed;
  // Only the date, numbers and totals come from the base; title, artist and the other fields stay
  // as proposed. A field empty in the base is emptied in the result too, rather than keeping the
  // other album's value.
  const TagSet& base = automaticProposal ? *automaticProposal : current;
  TagSet result = proposed;
  result.releaseDate = base.releaseDate;
  result.year = base.year;
  result.trackNumber = base.trackNumber;
  result.trackTotal = base.trackTotal;
  result.discNumber = base.discNumber;
  result.discTotal = base.discTotal;
  return result;
}

TagSet consolidated(const TagSet& albumConsistent, const std::string& groupTitle,
                    const CompilationDetection::Decision& decision,
                    std::optional<std::int64_t> groupDiscTotal, DiscTotalUse use) {
  TagSet result = albumConsistent;
  result.album = groupTitle;
  // A missing or blank album artist leaves the row's own in place.
  if (auto artist = TagNormalization::trimmedNonEmpty(decision.albumArtist)) {
    result.albumArtist = *artist;
  }
  if (decision.isCompilation) result.compilation = true;
  // A group total of 1 is left out under skipSingleDisc but set under always; a total of 2 is set
  // under both.
  if (groupDiscTotal && !(use == DiscTotalUse::skipSingleDisc && *groupDiscTotal == 1)) {
    result.discTotal = *groupDiscTotal;
  }
  return TagNormalization::normalized(result);
}

std::string sheetMessage(std::size_t files, const std::string& title) {
  return "Consolidate " + std::to_string(files) + " files into \u201C" + title + "\u201D?";
}

// Names only what the decision and setsDiscTotal bring; with none of them it reads "Sets one album
// name across all 12 files." for 12 files.
std::string sheetDetails(std::size_t files, const CompilationDetection::Decision& decision,
                         bool setsDiscTotal) {
  std::string text = "Sets one album name";
  if (decision.albumArtist) text += ", album artist \u201C" + *decision.albumArtist + "\u201D";
  if (decision.isCompilation) text += ", the compilation flag";
  if (setsDiscTotal) text += ", and a consistent disc total";
  text += " across all " + std::to_string(files) +
          " files.  You'll review every change in the list before "
          "applying - nothing is written yet, and each change is undoable.";
  return text;
}

std::string stagedLine(std::size_t files, const std::string& title) {
  return "Consolidated " + std::to_string(files) + " files into \u201C" + title +
         "\u201D - review, then Apply.";
}

}  // namespace orv::ConsolidationProposal
