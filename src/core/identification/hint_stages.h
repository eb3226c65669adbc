#pragma once

#include <optional>
#include <string>
#include <vector>

#include "identification/identification_run.h"
#include "musicbrainz/musicbrainz_searching.h"
#include "recognition/shazam_hint.h"
#include "recognition/shazam_recognizer.h"

// Stages 0 and 1 of the recognition-first identification: the search window
// and the hints the recogniser heard, then the hint the search follows.
namespace orv::HintStages {

// Stage 0: sets the run's window and asks the run's recogniser (the one the
// service holds) for up to two hints, and keeps how the listening went. A
// failed request, and one made in a cancelled task (which is not made), count
// as no hints, not listened to.
void listen(IdentificationRun& run, const ShazamRecognizing& shazam);

// Stage 1: sets the usable hints, the lead hint and the sample hint, and
// writes the hint texts into a bound reason box. True when the run goes on to
// the ISRC pool: there is a lead hint and the task is not cancelled. False
// sends the song to the no-lead fallback (the bound box then reads
// "no-shazam" without usable hints, else "no-options" unless it already holds
// a reason).
bool chooseLead(IdentificationRun& run);

// The file length +/- 7 s, the lower end not below 0; none for a length that
// is not above 0 (or not a number).
std::optional<LengthRange> searchWindow(double fileDuration);

// The hints with a non-blank ISRC or, failing that, a non-blank title, in
// order (the hints that are not empty).
std::vector<ShazamHint> usableHints(const std::vector<ShazamHint>& hints);

// "Artist - Title [ISRC]" as the reason box lists a hint: "-" for an absent
// artist or title and for an absent or blank ISRC; artist and title as heard,
// the ISRC trimmed.
std::string hintText(const ShazamHint& hint);

}  // namespace orv::HintStages
