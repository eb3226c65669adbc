/*
 * Sets the length window, asks the recogniser for hints and picks the hint later searches follow.
 * listen must run before chooseLead, which filters run.hints and derives the lead and sample hints
 * from the usable ones alone.
 */
#include "identification/hint_stages.h"

#include <algorithm>
#include <iterator>

#include "identification/lookup_answer.h"
#include "recognition/hint_rules.h"
#include "recognition/review_reason.h"

namespace orv::HintStages {

namespace {

constexpr int kMaxHints = 2;
constexpr double kWindowSeconds = 7.0;

}  // namespace

std::optional<LengthRange> searchWindow(double fileDuration) {
  if (!(fileDuration > 0)) return std::nullopt;
  // A 200 s file gives 193 to 207 s; a 4 s file gives 0 to 11 s.
  return LengthRange{.lower = std::max(0.0, fileDuration - kWindowSeconds),
                     .upper = fileDuration + kWindowSeconds};
}

std::vector<ShazamHint> usableHints(const std::vector<ShazamHint>& hints) {
  std::vector<ShazamHint> usable;
  std::copy_if(hints.begin(), hints.end(), std::back_inserter(usable),
               [](const ShazamHint& h) { return !h.isEmpty(); });
  return usable;
}

std::string hintText(const ShazamHint& hint) {
  return hint.artist.value_or("-") + " - " + hint.title.value_or("-") + " [" +
         hint.usableISRC().value_or("-") + "]";
}

void listen(IdentificationRun& run, const ShazamRecognizing& shazam) {
  run.window = searchWindow(run.fileDuration());
  // Cleared before the cancellation test, so a stopped run holds no hints from an earlier
  // listening.
  run.hints.clear();
  if (run.cancelled()) return;
  Listening listening =
      answerOr(Listening{{}, Hearing::none}, [&] { return shazam.listen(run.url); });
  // Drops hints from the end, so the recogniser's first two are kept.
  if (listening.hints.size() > kMaxHints) listening.hints.resize(kMaxHints);
  run.hints = std::move(listening.hints);
  run.hearing = listening.hearing;
}

bool chooseLead(IdentificationRun& run) {
  run.usableHints = usableHints(run.hints);
  const auto box = ShazamPrimaryRules::boundReasonBox();
  if (box) {
    box->sections.clear();
    std::transform(run.usableHints.begin(), run.usableHints.end(),
                   std::back_inserter(box->sections), hintText);
  }

  run.leadHint =
      ShazamPrimaryRules::leadSection(run.usableHints, run.current.title, run.current.artist);
  // Reset first, because a sample hint only has meaning beside the current lead hint.
  run.sampleHint.reset();
  if (run.leadHint) {
    run.sampleHint =
        ShazamPrimaryRules::fileArtistSection(run.usableHints, *run.leadHint, run.current.artist);
  }
  if (run.leadHint && !run.cancelled()) return true;

  if (box) {
    // "no-shazam" replaces a reason already in the box, while "no-options" only fills an empty
    // one. A cancelled run with a lead hint also ends up here.
    if (run.usableHints.empty()) {
      box->reason = "no-shazam";
    } else if (box->reason.empty()) {
      box->reason = "no-options";
    }
  }
  return false;
}

}  // namespace orv::HintStages
