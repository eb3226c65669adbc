/*
 * Builds the input of the review tests in two steps: identified compares current and proposed tags
 * into an identification row, and displayOf turns that row into a ReviewDisplay. The smaller
 * helpers supply tag sets and match options for the first step and texts and changes for the
 * second. The state is passed in separately from the verdict, so a test can combine the two
 * freely.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "albums/album_headings.h"
#include "identification/identification_service.h"
#include "review/review_display.h"
#include "support/numbers.h"
#include "support/text.h"

// Review rows as the controller makes them from identification rows, reduced
// to what the review vocabulary reads: the shown texts, the changes of the
// proposal, the match menu and the album group.
namespace orv::test {

// "/music/loose/kit ember - ember.mp3" gives "kit ember - ember". Without a slash, npos + 1 wraps
// to 0 and the search starts at the beginning; without a dot, npos keeps the whole name.
inline std::string fileStem(const std::string& url) {
  std::string name = url.substr(url.find_last_of('/') + 1);
  return name.substr(0, name.find_last_of('.'));
}

// Only a missing text becomes the placeholder; a text that is present but empty stays empty.
inline std::string shown(const std::optional<std::string>& text) {
  return text ? *text : std::string(ReviewFieldChange::none);
}

inline std::string shown(const std::optional<std::int64_t>& number) {
  return number ? numbers::format(*number) : std::string(ReviewFieldChange::none);
}

inline std::vector<ReviewFieldChange> changesOf(const IdentificationService::ReviewRow& row) {
  const TagSet& a = row.current;
  const TagSet& b = row.proposed;
  std::vector<ReviewFieldChange> out;
  auto add = [&](TagDiff::Field field, const char* label, std::string from, std::string to) {
    // The diff decides whether a field is listed. It was made from normalized tags, while the
    // texts shown are the tags as given, so two texts that look different may still yield no
    // change.
    if (row.diff.contains(field)) out.emplace_back(label, from, to, false, false);
  };
  using F = TagDiff::Field;
  add(F::title, "Title", shown(a.title), shown(b.title));
  add(F::artist, "Artist", shown(a.artist), shown(b.artist));
  add(F::album, "Album", shown(a.album), shown(b.album));
  add(F::albumArtist, "Album Artist", shown(a.albumArtist), shown(b.albumArtist));
  add(F::year, "Year", shown(a.year), shown(b.year));
  add(F::genre, "Genre", shown(a.genre), shown(b.genre));
  // A missing flag is shown as "No", the same as a false one.
  add(F::compilation, "Compilation", a.compilation.value_or(false) ? "Yes" : "No",
      b.compilation.value_or(false) ? "Yes" : "No");
  add(F::trackNumber, "Track", shown(a.trackNumber), shown(b.trackNumber));
  add(F::discNumber, "Disc #", shown(a.discNumber), shown(b.discNumber));
  add(F::discTotal, "Disc total", shown(a.discTotal), shown(b.discTotal));
  return out;
}

// A row of the song `row` identified, in the given state.
inline ReviewDisplay displayOf(std::int64_t id, const IdentificationService::ReviewRow& row,
                               ReviewMatchState state) {
  const TagSet& p = row.proposed;
  const TagSet& c = row.current;
  // Title and artist fall back from the proposed tag to the current one and then to the file name
  // or the unknown artist. The year has no such fallback: a current year that is not proposed
  // stays out. The initializers must keep the order in which the fields are declared.
  ReviewDisplay d{
      .id = id,
      .title = p.title.value_or(c.title.value_or(fileStem(row.url))),
      .artist = p.artist.value_or(c.artist.value_or(std::string(ReviewDisplay::unknownArtist))),
      .album = p.album ? p.album : c.album,
      .year = p.year ? std::optional(numbers::format(*p.year)) : std::nullopt,
      .state = state};
  d.monogram = ReviewDisplay::monogramFor(d.artist, d.title);
  d.changes = changesOf(row);
  for (std::size_t i = 0; i < row.options.size(); ++i) {
    const Candidate& option = row.options[i].candidate;
    // A candidate's id is its position among the options, so the first one has id 0.
    d.candidates.push_back({static_cast<std::int64_t>(i),
                            option.title.value_or("") + " - " + option.artistCredit.value_or("")});
  }
  d.needsReview = !row.verdict.isConfident;
  // Relies on the changes filled in above; a row without changes cannot be applied.
  d.canApply = !d.changes.empty();
  d.autoMatchConfident = row.verdict.isConfident;
  // Without an album all the group fields stay unset. Otherwise the key joins the lowercased album
  // and its owner, so differences in letter case do not split an album. A compilation uses one
  // fixed owner, which keeps songs by different artists together. The group title and artist keep
  // their case for display.
  if (d.album) {
    const std::string owner = p.compilation.value_or(false)
                                  ? std::string(AlbumHeading::kVariousArtistsOwner)
                                  : text::lowercased(p.albumArtist.value_or(d.artist));
    d.groupKey = text::lowercased(*d.album) + AlbumHeading::kKeySeparator + owner;
    d.groupTitle = *d.album;
    d.groupArtist = p.albumArtist ? p.albumArtist : std::optional(d.artist);
  }
  return d;
}

// Passing {} for a text leaves that tag missing, which is not the same as an empty string.
inline TagSet tags(std::optional<std::string> title, std::optional<std::string> artist,
                   std::optional<std::string> album, std::optional<std::int64_t> year = {}) {
  TagSet t;
  t.title = std::move(title);
  t.artist = std::move(artist);
  t.album = std::move(album);
  t.year = year;
  return t;
}

inline CandidateSelection::ScoredCandidate option(std::string title, std::string credit) {
  CandidateSelection::ScoredCandidate scored;
  scored.candidate.title = std::move(title);
  scored.candidate.artistCredit = std::move(credit);
  scored.candidate.score = 0.9;
  scored.adjustedScore = 0.9;
  return scored;
}

// An identification row proposing `proposed` over `current`.
inline IdentificationService::ReviewRow identified(
    std::string url, TagSet current, TagSet proposed, bool confident,
    std::vector<CandidateSelection::ScoredCandidate> options = {}) {
  IdentificationService::ReviewRow row;
  row.url = std::move(url);
  // The diff must be made before current and proposed are moved into the row, as their contents
  // are gone afterwards.
  row.diff = TagDiff::between(TagNormalization::normalized(current),
                              TagNormalization::normalized(proposed));
  row.current = std::move(current);
  row.proposed = std::move(proposed);
  row.options = std::move(options);
  row.verdict.isConfident = confident;
  // Tests row.options because the parameter has been moved from. The first option becomes the
  // verdict's candidate, so the order of the options matters.
  if (!row.options.empty()) row.verdict.candidate = row.options.front().candidate;
  return row;
}

}  // namespace orv::test
