#pragma once

#include <functional>
#include <optional>

#include "identification/identification_run.h"
#include "identification/identification_service.h"
#include "recognition/shazam_recognizer.h"

namespace orv {

// The recognition-first identification of one file, as stage groups that
// hand one IdentificationRun on:
//
//   0, 1    hints and the lead hint          HintStages (no lead: no-lead fallback)
//   2, 3    ISRC pool, pool verdict, early   IsrcPoolStages
//           pick, the first title search
//   4, 5    title copies, alias question,    titleSearch   (only after the search of 3)
//           completion, the pick
//   6..11   album stages                     albumStages
//   12..15  gate and the last row            finalStages   (no row: no-lead fallback)
//   -       file-name searches               noLeadFallback
//
// Groups 0 to 3 are fixed; the later groups are this record's members (all
// four set), so that a test can stand in for one of them and watch what it
// receives. Each
// group follows the rules on IdentificationRun (cancellation before each
// look-up, look-up failures as empty answers, nothing thrown).
struct ShazamPrimaryStages {
  using Row = IdentificationService::ReviewRow;

  // Stages 4 and 5: entered with the lead hint, the search title and the first
  // title search's answer in `titleHits`; leave the pick (the pool candidate
  // when the completed copies merge into none).
  std::function<void(IdentificationRun&)> titleSearch;
  // Stages 6 to 11: entered with the pick (possibly absent), the title hits
  // and copies (empty when no title search was made) and the sorted ISRC
  // pool; leave the revised pick, the live-on-file-album flag, the album-cut
  // copy and the options.
  std::function<void(IdentificationRun&)> albumStages;
  // Stages 12 to 15: the confident row, or the last row that proposes
  // nothing; none when no option is left, which hands the song to the no-lead
  // fallback.
  std::function<std::optional<Row>(IdentificationRun&)> finalStages;
  // The no-lead fallback: entered without a lead hint (or cancelled at stage
  // 1) and when the final stages leave no option; answers the run's row.
  std::function<Row(IdentificationRun&)> noLeadFallback;

  // The system's own stage groups.
  static const ShazamPrimaryStages& standard();

  // Runs all stages on `run` (its arguments set) and answers its one row.
  Row row(IdentificationRun& run, const ShazamRecognizing& shazam) const;
};

}  // namespace orv
