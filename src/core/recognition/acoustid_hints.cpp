/*
 * Picks the usable recordings out of an answer and turns the best into hints. heard() filters the
 * results and sorts them; hints() looks at the first element alone, so it relies on that order and
 * needs the same file duration.
 */
#include "recognition/acoustid_hints.h"

#include <algorithm>
#include <cmath>

#include "support/text.h"

namespace orv::AcoustIDHints {

namespace {

// An unknown length on either side counts as disagreement. The limits are inclusive: for a file of
// 200 seconds, 193 and 207 agree and 207.5 does not.
bool lengthAgrees(const std::optional<double>& recording, double fileDuration) {
  return fileDuration > 0 && recording && *recording > 0 &&
         std::abs(*recording - fileDuration) <= lengthTolerance;
}

// The pointer leads into `result`, so it holds only as long as the answer does; null means no
// recording has a title.
const AcoustIDRecording* bestRecording(const AcoustIDResult& result, double fileDuration) {
  const AcoustIDRecording* firstTitled = nullptr;
  for (const AcoustIDRecording& recording : result.recordings) {
    if (!text::trimmedNonEmpty(recording.title)) continue;
    if (lengthAgrees(recording.duration, fileDuration)) return &recording;
    if (!firstTitled) firstTitled = &recording;
  }
  return firstTitled;
}

}  // namespace

std::vector<Heard> heard(const AcoustIDAnswer& answer, double fileDuration) {
  std::vector<Heard> out;
  for (const AcoustIDResult& result : answer.results) {
    if (!(result.score >= leadScore)) continue;
    const AcoustIDRecording* best = bestRecording(result, fileDuration);
    if (!best) continue;
    Heard h;
    h.score = result.score;
    h.recordingID = best->id;
    h.recordingDuration = best->duration;
    h.hint.title = best->title;
    h.hint.artist = best->artistCredit();
    out.push_back(std::move(h));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Heard& a, const Heard& b) { return a.score > b.score; });
  return out;
}

std::vector<ShazamHint> hints(const std::vector<Heard>& heard, double fileDuration) {
  if (heard.empty()) return {};
  const Heard& best = heard.front();
  // For a file of 200 seconds, score 0.93 with a recording of 203 gives two hints; with one of 215
  // it gives one.
  if (best.score >= strongScore && lengthAgrees(best.recordingDuration, fileDuration)) {
    return {best.hint, best.hint};
  }
  return {best.hint};
}

}  // namespace orv::AcoustIDHints
