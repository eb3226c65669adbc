#pragma once

#include <optional>
#include <string>
#include <vector>

#include "recognition/acoustid_answer.h"
#include "recognition/shazam_hint.h"

// How an AcoustID answer becomes the recogniser's hints.
//
// The recognition gate never passes a song heard in a single window: two
// agreeing hints stand for two stretches of the song heard alike. One
// fingerprint covers the whole opening two minutes, so its evidence maps onto
// that rule like this:
//
// - Only results whose score reaches `leadScore` are heard at all; of each,
//   the best recording is the first one with a title whose length lies within
//   `lengthTolerance` of the file's, else the first one with a title.
// - The best-scoring heard result whose score reaches `strongScore` and whose
//   recording's length lies within `lengthTolerance` seconds of the file's
//   measured length (the identification's search window) gives two equal
//   hints: as strong as two windows heard alike. The gate's other checks
//   (the candidate's title, credit, length and version) still judge it, so a
//   wrong answer whose tags or length disagree is still stopped.
// - Any other best result (weaker, no length, a length outside the window, or
//   a file whose length is not known) gives one hint: a lead for the
//   searches, never a confident row.
// - Nothing heard: no hints.
//
// A hint holds the recording's title and artist credit; the recording id and
// the score are for the log only.
namespace orv::AcoustIDHints {

inline constexpr double leadScore = 0.5;
inline constexpr double strongScore = 0.9;
inline constexpr double lengthTolerance = 7.0;

// One result heard, with its best recording.
struct Heard {
  double score = 0;
  std::optional<std::string> recordingID;
  std::optional<double> recordingDuration;
  ShazamHint hint;
};

// The heard results, best score first (equal scores keep the answer's order).
std::vector<Heard> heard(const AcoustIDAnswer& answer, double fileDuration);

// The hints for the heard results of a file of `fileDuration` seconds (0 or
// less: not measured): none, one, or two equal ones, as described above.
std::vector<ShazamHint> hints(const std::vector<Heard>& heard, double fileDuration);

}  // namespace orv::AcoustIDHints
