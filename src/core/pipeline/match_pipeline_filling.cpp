// The album date, track place, kept-album and genre steps of one file's
// look-up, and the pipeline's three filling traces.

#include <exception>

#include "identification/album_track_filling.h"
#include "matching/album_date.h"
#include "matching/candidate_to_tag_set.h"
#include "pipeline/genre_fill.h"
#include "pipeline/match_pipeline.h"
#include "support/numbers.h"
#include "support/orvellion_error.h"
#include "support/task_context.h"
#include "support/trace_file.h"

namespace orv {

namespace {

// Appends one line to the trace named by `variable`, when it is set. Each
// line goes out in one appending write, so the lines of three files finishing
// at once, and of the review controller, never interleave or overwrite each
// other.
void trace(const char* variable, const std::vector<std::string>& fields) {
  // The caller has built the fields by now whether or not a trace is set, so building them must
  // have no side effects.
  if (auto path = TraceFile::path(variable)) TraceFile::appendLine(*path, fields);
}

// The dash keeps a missing value's column in the trace line, so later fields do not shift.
std::string orDash(const std::optional<std::string>& text) {
  return text ? *text : "-";
}

// Track 3 of 12 on disc 1 of 2 reads "3/12 disc 1/2"; no place reads "-".
std::string placeText(const std::optional<AlbumTrackPlace>& place) {
  if (!place) return "-";
  return numbers::format(place->track) + "/" + numbers::format(place->trackTotal) + " disc " +
         numbers::format(place->disc) + "/" + numbers::format(place->discTotal);
}

std::string fileName(const std::string& url) {
  return MatchRun::fileName(url);
}

}  // namespace

// The row must hold a candidate, which is dereferenced untested here and in the steps below.
// Without a group to look up, the row comes back untouched and untraced; without a date, it comes
// back untouched but traced.
MatchPipeline::ReviewRow MatchPipeline::withAlbumDate(ReviewRow row) const {
  // This refers into the row itself, so the row's candidate is replaced only after the last use of
  // the old one.
  const Candidate& candidate = *row.verdict.candidate;
  const std::optional<std::string> group =
      AlbumDate::groupToLookUp(candidate, row.current, row.proposed);
  if (!group) return row;

  std::optional<std::string> date;
  if (parts_.albumBrowser && !TaskContext::isCancelled()) {
    try {
      date = parts_.albumBrowser->firstReleaseDate(*group);
    } catch (...) {
      // No date: the row stays as it is.
    }
  }
  if (date) {
    Candidate filled = AlbumDate::filling(candidate, *group, *date);
    // The proposal changes only when a moved date comes back; the options and the verdict's
    // candidate take the date either way.
    if (auto moved = CandidateToTagSet::movedAlbumDate(filled, row.current, row.proposed.album)) {
      TagSet proposed = row.proposed;
      proposed.releaseDate = moved;
      // The year is taken from the same moved date, so the two tags cannot disagree.
      proposed.year = TagNormalization::year(moved);
      row.proposed = TagNormalization::normalized(proposed);
    }
    for (auto& option : row.options) {
      option.candidate = AlbumDate::filling(option.candidate, *group, *date);
    }
    // The diff must follow the change of the proposal, or it would describe the old one.
    row.diff = TagDiff::between(row.current, row.proposed);
    row.verdict.candidate = std::move(filled);
    row.keptOwnArtistsAlbum.reset();
  }
  trace(albumDateTraceVariable,
        {fileName(row.url), orDash(row.proposed.album), *group, orDash(date)});
  return row;
}

// The place is looked up first and filled in only if found; the trace line is written in both
// cases, with "-" for a place not found.
MatchPipeline::ReviewRow MatchPipeline::withTrackPlace(ReviewRow row) const {
  const std::optional<std::string> group =
      AlbumTrackNumbers::groupToLookUp(*row.verdict.candidate, row.current, row.proposed);
  if (!group) return row;
  const std::optional<AlbumTrackPlace> place =
      albumTrackPlace(*group, *row.verdict.candidate, row.fingerprint.duration);
  if (place) row = AlbumTrackNumbers::filling(row, *place);
  trace(trackPlaceTraceVariable,
        {fileName(row.url), orDash(row.proposed.album), *group, placeText(place)});
  return row;
}

MatchPipeline::ReviewRow MatchPipeline::withKeptAlbumFix(ReviewRow row) const {
  const auto fix =
      keptAlbumFix(*row.verdict.candidate, row.current, row.proposed, row.fingerprint.duration);
  // A fix with neither place nor date counts as none, which leaves the diff and the kept album
  // alone.
  if (!fix || (!fix->place && !fix->date)) return row;
  row.proposed = AlbumTrackNumbers::fillingKept(row.proposed, fix->place, fix->date);
  row.diff = TagDiff::between(row.current, row.proposed);
  row.keptOwnArtistsAlbum.reset();
  return row;
}

// The store is asked only when the file wants a genre and the proposal names an album that is not
// blank. An absent answer is still passed on to the filling.
MatchPipeline::ReviewRow MatchPipeline::withGenre(ReviewRow row) const {
  if (!parts_.artworkFetcher || !GenreFill::wantsGenre(row.current)) return row;
  const std::optional<std::string> album = TagNormalization::trimmedNonEmpty(row.proposed.album);
  if (!album) return row;
  const std::optional<std::string> genre =
      parts_.artworkFetcher->storeGenre(*row.verdict.candidate, *album);
  return GenreFill::filling(row, genre, *album);
}

// Works in two stages: the album's editions are fetched, then a first date is sought if the file
// has no year. Failing to get the editions ends the fix, while failing to get the date does not.
std::optional<AlbumTrackNumbers::KeptAlbumFix> MatchPipeline::keptAlbumFix(
    const Candidate& candidate, const TagSet& current, const TagSet& proposed,
    std::optional<double> fileDuration) const {
  MusicBrainzAlbumBrowsing* browser = parts_.albumBrowser.get();
  if (!browser || TaskContext::isCancelled()) return std::nullopt;
  const std::optional<std::string> group =
      AlbumTrackNumbers::keptGroupToCheck(candidate, current, proposed);
  if (!group) return std::nullopt;
  const std::optional<std::string> title = TagNormalization::trimmedNonEmpty(candidate.title);
  if (!title) return std::nullopt;

  std::vector<AlbumTrackNumbers::Entry> editions;
  try {
    editions = browser->albumEditions(*group, *title, fileDuration);
  } catch (...) {
    return std::nullopt;
  }

  // The album's first date matters only to a file without any year.
  std::optional<std::string> firstDate;
  // Dates the candidate already carries are tried before the network. A file with a year of 1999
  // skips all of this, and the fix is worked out with no first date.
  if (!TagNormalization::year(current.releaseDate) && !current.year) {
    for (const ReleaseGroupRef& candidateGroup : candidate.releaseGroups) {
      if (candidateGroup.id != *group) continue;
      firstDate = candidateGroup.firstReleaseDate;
      break;
    }
    // The candidate's own release date stands in only when its release belongs to this very group.
    if (!firstDate && candidate.releaseGroupID == *group) {
      firstDate = TagNormalization::trimmedNonEmpty(candidate.releaseDate);
    }
    // Cancellation is tested again because the editions request may have taken a while.
    if (!firstDate && !TaskContext::isCancelled()) {
      try {
        firstDate = browser->firstReleaseDate(*group);
      } catch (...) {
        // No date.
      }
    }
  }
  return AlbumTrackNumbers::keptAlbumFix(editions, *group, candidate.recordingID, title,
                                         fileDuration, firstDate, current);
}

std::optional<AlbumTrackPlace> MatchPipeline::albumTrackPlace(
    const std::string& releaseGroupID, const Candidate& candidate,
    std::optional<double> fileDuration) const {
  MusicBrainzAlbumBrowsing* browser = parts_.albumBrowser.get();
  if (!browser || TaskContext::isCancelled()) return std::nullopt;
  const std::optional<std::string> title = TagNormalization::trimmedNonEmpty(candidate.title);
  if (!title) return std::nullopt;
  // Gathered before the request so that success and failure both log the same four leading fields.
  // Success adds the place; failure adds "-" and the error text.
  std::vector<std::string> fields = {releaseGroupID, candidate.recordingID, *title,
                                     orDash(candidate.releaseGroupTitle)};
  try {
    std::optional<AlbumTrackPlace> place =
        browser->albumTrackPlace(releaseGroupID, candidate.recordingID, *title, fileDuration);
    fields.push_back(placeText(place));
    trace(trackLookupTraceVariable, fields);
    return place;
  } catch (...) {
    // The error goes to the trace only; the caller sees the same empty result as for a place not
    // found.
    fields.push_back("-");
    fields.push_back("ERROR " + failureText(std::current_exception()));
    trace(trackLookupTraceVariable, fields);
    return std::nullopt;
  }
}

}  // namespace orv
