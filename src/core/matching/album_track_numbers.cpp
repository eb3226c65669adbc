/*
 * Decides when a proposal's album justifies new track and disc numbers, and writes those for a
 * kept album. The MusicBrainz and Discogs routes both start from namedAlbum, which demands that
 * candidate and proposal agree on the album; fileCarries then separates a move to a new album from
 * a kept one. For a kept album the order is keptGroupToCheck, a fetch by the caller, keptAlbumFix,
 * then fillingKept. discogsPlace needs no fetch, because the candidate brings its place along.
 */
#include "matching/album_track_numbers.h"

#include <algorithm>

#include "textkeys/album_menu_keys.h"
#include "support/text.h"
#include "textkeys/album_disc_text.h"
#include "textkeys/album_recovery_keys.h"
#include "textkeys/ascii_text.h"
#include "textkeys/title_words.h"

namespace orv::AlbumTrackNumbers {

namespace {

// The proposed album, when the candidate's chosen album is exactly it.
std::optional<std::string> namedAlbum(const Candidate& candidate, const TagSet& proposed) {
  const auto album = TagNormalization::trimmedNonEmpty(proposed.album);
  const auto groupTitle = TagNormalization::trimmedNonEmpty(candidate.releaseGroupTitle);
  // A blank title on either side gives no album, so two missing titles do not count as agreement.
  if (!album || !groupTitle || !text::canonicallyEqual(*groupTitle, *album)) return std::nullopt;
  return album;
}

// The candidate's group when the proposal names it (conditions shared by both
// look-ups).
std::optional<std::string> namedGroup(const Candidate& candidate, const TagSet& proposed) {
  if (candidate.matchSource == Candidate::MatchSource::discogsText) return std::nullopt;
  const auto& id = candidate.releaseGroupID;
  // The prefix test also stops a Discogs group id on a candidate whose match source is something
  // else.
  if (!id || id->empty() || text::startsWith(*id, kDiscogsIDPrefix)) return std::nullopt;
  if (!namedAlbum(candidate, proposed)) return std::nullopt;
  return id;
}

// Whether the file already carries the album, whole or without a disc suffix
// that agrees with its disc fields.
bool fileCarries(const TagSet& current, const std::string& album) {
  if (AlbumMenu::readsAlike(current.album, album)) return true;
  const auto split = AlbumDiscText::fileSplit(current);
  return split && AlbumMenu::readsAlike(split->album, album);
}

bool hasStatus(const Entry& e, std::string_view status) {
  return e.status && AsciiText::equalsIgnoringCase(*e.status, status);
}

}  // namespace

std::optional<std::string> groupToLookUp(const Candidate& candidate, const TagSet& current,
                                         const TagSet& proposed) {
  auto group = namedGroup(candidate, proposed);
  // namedGroup gives a group only when namedAlbum has a value, so the dereference holds as long as
  // the group is tested first.
  if (!group || fileCarries(current, *namedAlbum(candidate, proposed))) return std::nullopt;
  return group;
}

std::optional<std::string> keptGroupToCheck(const Candidate& candidate, const TagSet& current,
                                            const TagSet& proposed) {
  auto group = namedGroup(candidate, proposed);
  // The exact opposite of the file test in groupToLookUp, which is why the two never both give a
  // group.
  if (!group || !fileCarries(current, *namedAlbum(candidate, proposed))) return std::nullopt;
  return group;
}

KeptAlbumFix keptAlbumFix(const std::vector<Entry>& entries, const std::string& releaseGroupID,
                          const std::string& recordingID, const std::optional<std::string>& title,
                          std::optional<double> fileDuration,
                          const std::optional<std::string>& albumFirstDate, const TagSet& current) {
  KeptAlbumFix fix;

  // The official entries of the song: its recording, or a recording of the
  // same or a like title.
  const std::string wanted = title ? AlbumRecovery::normalizeForMatch(*title) : std::string();
  std::vector<AlbumTrackPlace> matches;
  for (const Entry& e : entries) {
    if (e.releaseGroupID != releaseGroupID || !hasStatus(e, "Official") || e.isVideo) continue;
    // The recording id alone is enough. When the id is not among the entries, a title that
    // normalises the same or reads alike still finds the song.
    const bool same = e.recordingID == recordingID ||
                      (title && e.recordingTitle &&
                       (AlbumRecovery::normalizeForMatch(*e.recordingTitle) == wanted ||
                        ShazamPrimaryRules::titlesAlike(e.recordingTitle, title)));
    if (same) matches.push_back(e.place);
  }

  // The file's numbering stays when the album knows it for the song, and when
  // its album text carries the disc.
  const bool numberingKnown =
      current.trackNumber && std::any_of(matches.begin(), matches.end(), [&](const auto& p) {
        // A file with track 3 and no disc number fits track 3 on any disc; with disc 1 set, only
        // track 3 of disc 1 fits.
        return p.track == *current.trackNumber &&
               (!current.discNumber || p.disc == *current.discNumber);
      });
  // No official match means the album says nothing about the song, so the numbers stay. The
  // matches serve only for this decision: place receives the full entry list and chooses for
  // itself.
  if (!matches.empty() && !AlbumDiscText::fileSplit(current) && !numberingKnown) {
    fix.place = place(entries, releaseGroupID, recordingID, title, fileDuration);
  }

  const auto date = TagNormalization::trimmedNonEmpty(albumFirstDate);
  // A year in either field blocks the change, and the fetched date must itself contain a readable
  // year.
  if (!TagNormalization::year(current.releaseDate) && !current.year &&
      TagNormalization::year(date)) {
    fix.date = date;
  }
  return fix;
}

TagSet fillingKept(const TagSet& tags, const std::optional<AlbumTrackPlace>& place,
                   const std::optional<std::string>& date) {
  if (!place && !date) return tags;
  TagSet out = tags;
  if (place) {
    // All four values are replaced together, so the file's old numbers are not mixed with those of
    // the new place.
    out.trackNumber = place->track;
    out.trackTotal = place->trackTotal;
    out.discNumber = place->disc;
    out.discTotal = place->discTotal;
  }
  if (date) {
    out.releaseDate = date;
    // The year is taken from the same date, so the two fields cannot disagree.
    out.year = TagNormalization::year(date);
  }
  return TagNormalization::normalized(out);
}

std::optional<std::string> changeText(const TagSet& tags) {
  // After this test at least one number is present, which the dereferences below rely on.
  if (!tags.trackNumber && !tags.trackTotal) return std::nullopt;
  if (!tags.trackNumber) return "- of " + std::to_string(*tags.trackTotal);
  if (!tags.trackTotal) return std::to_string(*tags.trackNumber);
  return std::to_string(*tags.trackNumber) + " of " + std::to_string(*tags.trackTotal);
}

std::optional<AlbumTrackPlace> discogsPlace(const Candidate& candidate, const TagSet& current,
                                            const TagSet& proposed) {
  if (candidate.matchSource != Candidate::MatchSource::discogsText ||
      !candidate.discogsTrackPlace) {
    return std::nullopt;
  }
  // Calls namedAlbum directly, because namedGroup rejects every Discogs candidate.
  const auto album = namedAlbum(candidate, proposed);
  if (!album || fileCarries(current, *album)) return std::nullopt;
  return candidate.discogsTrackPlace;
}

}  // namespace orv::AlbumTrackNumbers
