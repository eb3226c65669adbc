#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/lookup_hit.h"
#include "musicbrainz/candidate.h"
#include "musicbrainz/musicbrainz_searching.h"

// The hits of one searched title turned into candidates of the same shape as
// the web service's: split by version of the title (live, remix, ...), one hit
// per album group of each version, split by playing-time run, one candidate
// per version and run. Each candidate's recording id records the search so that
// recording(_:hits:) rebuilds the same candidate later. Pure functions; text
// order is code-point order; nothing fails.
namespace orv::LookupFilesMapping {

// Hits offered as one recording.
struct Run {
  std::vector<Hit> hits;
  std::optional<double> low;  // the playing-time interval the run covers
  std::optional<double> high;
  bool withUnknown = false;  // the run takes in the hits without a length

  friend bool operator==(const Run&, const Run&) = default;
};

// One hit per album group: the first with the most song releases; by group.
std::vector<Hit> bestPerGroup(const std::vector<Hit>& hits);

// The version kinds of the title in text order joined by "+", then ":" and
// the mix label when one of them is "mix"; empty for a plain title.
std::string versionKey(std::string_view title);

// Without a range: runs of lengths at most 3 s apart, the one with the most
// releases taking the hits without a length. With a range: one run of the
// hits with a length inside it (moved to the front of their lengths) and the
// hits without a length.
std::vector<Run> runs(const std::vector<Hit>& hits, const std::optional<LengthRange>& lengthRange);

// The first length of the timed hit with the most releases (the smaller group
// among equals); absent when no hit has a length.
std::optional<std::int64_t> lengthOf(const std::vector<Hit>& hits);

// The album key of an album name: folded, "volume" and "vol." as "vol",
// punctuation as space, single-spaced.
std::string albumKey(std::string_view name);

// One candidate per version and run of the hits; with `onlyAlbum`, only runs
// with a hit on that album give one, its length taken from those hits.
std::vector<Candidate> candidates(const std::vector<Hit>& hits,
                                  const std::vector<std::string>& keys, const std::string& titleKey,
                                  const std::optional<LengthRange>& lengthRange,
                                  const std::optional<std::string>& onlyAlbum);

// The candidate of an id and its hits (at least one); `lengthFrom` gives the
// length when the id has none.
Candidate candidate(const RecordingID& id, const std::vector<Hit>& hits,
                    const std::vector<Hit>& lengthFrom);

// The candidate an id names, rebuilt from the hits of its version found again
// for it, one per album group; absent when none of them fits the id.
std::optional<Candidate> recording(const RecordingID& id, const std::vector<Hit>& hits);

}  // namespace orv::LookupFilesMapping
