#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/tag_set.h"
#include "musicbrainz/album_track_place.h"
#include "musicbrainz/candidate.h"

// Track and disc numbers for a proposal. Two situations are kept apart: a
// proposal that moves the song to an album the file does not carry
// (groupToLookUp names the group whose place the caller looks up; the
// review-row filling writes it in), and one that keeps the file's own album
// (keptGroupToCheck names the group whose entries and first date the caller
// fetches; keptAlbumFix decides what to change and fillingKept writes it).
// Every function is pure; an absent group means no look-up.
namespace orv::AlbumTrackNumbers {

// The candidate's group when the proposal names it as an album the file does
// not already carry (neither whole nor without a disc suffix that agrees with
// the file's disc fields). Never a Discogs group.
std::optional<std::string> groupToLookUp(const Candidate& candidate, const TagSet& current,
                                         const TagSet& proposed);

// The candidate's group when the proposal names it and the file already
// carries that album. For one candidate and one pair of tag sets at most one
// of groupToLookUp and keptGroupToCheck gives a group.
std::optional<std::string> keptGroupToCheck(const Candidate& candidate, const TagSet& current,
                                            const TagSet& proposed);

// What to change on a kept album: the place, unless the file's numbering is
// one the album knows for the song or the album text carries the disc; the
// group's first date, only for a file without any year.
struct KeptAlbumFix {
  std::optional<AlbumTrackPlace> place;
  std::optional<std::string> date;

  friend bool operator==(const KeptAlbumFix&, const KeptAlbumFix&) = default;
};
KeptAlbumFix keptAlbumFix(const std::vector<Entry>& entries, const std::string& releaseGroupID,
                          const std::string& recordingID, const std::optional<std::string>& title,
                          std::optional<double> fileDuration,
                          const std::optional<std::string>& albumFirstDate, const TagSet& current);

// The tags with the place's numbers and the date (with its year) filled in,
// normalised; unchanged when there is neither.
TagSet fillingKept(const TagSet& tags, const std::optional<AlbumTrackPlace>& place,
                   const std::optional<std::string>& date);

// The track position as the review list words it: "3 of 12", "- of 12", "3";
// absent without number and total.
std::optional<std::string> changeText(const TagSet& tags);

// The place a Discogs candidate carries, under the same album conditions as
// groupToLookUp.
std::optional<AlbumTrackPlace> discogsPlace(const Candidate& candidate, const TagSet& current,
                                            const TagSet& proposed);

}  // namespace orv::AlbumTrackNumbers
