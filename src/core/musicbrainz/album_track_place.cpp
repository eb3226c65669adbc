#include "musicbrainz/album_track_place.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include "textkeys/album_recovery_keys.h"
#include "textkeys/ascii_text.h"
#include "textkeys/candidate_text_keys.h"
#include "textkeys/title_words.h"
#include "textkeys/version_kinds.h"

namespace orv::AlbumTrackNumbers {

namespace {

using Entries = std::vector<Entry>;

template <typename Keep>
Entries filtered(const Entries& entries, Keep keep) {
  Entries out;
  for (const Entry& e : entries) {
    if (keep(e)) out.push_back(e);
  }
  return out;
}

bool hasStatus(const Entry& e, std::string_view status) {
  return e.status && AsciiText::equalsIgnoringCase(*e.status, status);
}

std::optional<std::int64_t> yearOf(const Entry& e) {
  return AsciiText::year(e.date);
}

// The smallest year among the entries, if any has one.
std::optional<std::int64_t> earliestYear(const Entries& entries) {
  std::optional<std::int64_t> earliest;
  for (const Entry& e : entries) {
    const auto year = yearOf(e);
    if (year && (!earliest || *year < *earliest)) earliest = year;
  }
  return earliest;
}

// Of several recordings that qualify, those nearest in length to the file.
Entries closest(const Entries& entries, std::optional<double> fileDuration) {
  std::set<std::string> recordings;
  for (const Entry& e : entries) recordings.insert(e.recordingID);
  if (recordings.size() < 2 || !fileDuration || !(*fileDuration > 0)) return entries;
  std::optional<double> nearest;
  for (const Entry& e : entries) {
    if (!e.recordingLength) continue;
    const double distance = std::fabs(*e.recordingLength - *fileDuration);
    if (!nearest || distance < *nearest) nearest = distance;
  }
  if (!nearest) return entries;
  return filtered(entries, [&](const Entry& e) {
    return e.recordingLength && std::fabs(*e.recordingLength - *fileDuration) == *nearest;
  });
}

}  // namespace

std::optional<AlbumTrackPlace> place(const Entries& entries, const std::string& releaseGroupID,
                                     const std::string& recordingID,
                                     const std::optional<std::string>& title,
                                     std::optional<double> fileDuration) {
  // 1. The group's entries, videos left out.
  const Entries group = filtered(entries, [&](const Entry& e) {
    return e.releaseGroupID && *e.releaseGroupID == releaseGroupID && !e.isVideo;
  });

  // 2. Official releases, dated ones when there are; pseudo-releases only when
  // nothing is official.
  Entries pool = filtered(
      group, [](const Entry& e) { return hasStatus(e, "Official") && yearOf(e).has_value(); });
  if (pool.empty()) pool = filtered(group, [](const Entry& e) { return hasStatus(e, "Official"); });
  if (pool.empty()) {
    pool = filtered(group, [](const Entry& e) { return hasStatus(e, "Pseudo-Release"); });
  }
  if (pool.empty()) return std::nullopt;

  // 3. The releases of the earliest year.
  const auto firstYear = earliestYear(pool);
  const Entries earliest =
      firstYear ? filtered(pool, [&](const Entry& e) { return yearOf(e) == firstYear; }) : pool;

  // 4. The searched recording on the earliest releases, else on any release
  // of the group, so that a place comes from a release that holds the
  // recording itself; only then recordings of the same title, and of the
  // same version: a demo, live take or remix of the title is another
  // recording, and its place is not the song's.
  const auto sameRecording = [&](const Entry& e) { return e.recordingID == recordingID; };
  Entries candidates = filtered(earliest, sameRecording);
  if (candidates.empty()) candidates = filtered(pool, sameRecording);
  const auto kinds = ShazamPrimaryRules::versionKinds(title);
  const auto titled = [&](auto sameTitle) {
    return closest(filtered(earliest,
                            [&](const Entry& e) {
                              return e.recordingTitle && sameTitle(*e.recordingTitle) &&
                                     ShazamPrimaryRules::versionKinds(e.recordingTitle) == kinds;
                            }),
                   fileDuration);
  };
  if (candidates.empty() && title) {
    const std::string wanted = AlbumRecovery::normalizeForMatch(*title);
    candidates =
        titled([&](const std::string& t) { return AlbumRecovery::normalizeForMatch(t) == wanted; });
  }
  if (candidates.empty() && title) {
    candidates =
        titled([&](const std::string& t) { return ShazamPrimaryRules::titlesAlike(t, title); });
  }
  if (candidates.empty()) return std::nullopt;

  // 5. Earliest release first; without dates, in disc and track order.
  if (const auto year = earliestYear(candidates)) {
    candidates = filtered(candidates, [&](const Entry& e) { return yearOf(e) == year; });
    std::stable_sort(candidates.begin(), candidates.end(), [](const Entry& a, const Entry& b) {
      return CandidateSelection::dateSortKey(a.date) < CandidateSelection::dateSortKey(b.date);
    });
  } else {
    std::stable_sort(candidates.begin(), candidates.end(), [](const Entry& a, const Entry& b) {
      if (a.place.disc != b.place.disc) return a.place.disc < b.place.disc;
      return a.place.track < b.place.track;
    });
  }

  // 6. The most common place; the earliest candidate among equals.
  std::optional<AlbumTrackPlace> best;
  std::size_t bestVotes = 0;
  for (const Entry& e : candidates) {
    const auto votes = static_cast<std::size_t>(
        std::count_if(candidates.begin(), candidates.end(),
                      [&](const Entry& other) { return other.place == e.place; }));
    if (votes > bestVotes) {
      best = e.place;
      bestVotes = votes;
    }
  }
  return best;
}

}  // namespace orv::AlbumTrackNumbers
