#pragma once

#include <optional>
#include <string>
#include <vector>

#include "identification/identification_run.h"
#include "identification/identification_service.h"

// Stage 12 of the recognition-first identification: whether the pick is sure
// enough to be proposed without the user's choice. Entered with a lead hint,
// the pick (possibly absent), the album-cut copy, the live-on-file-album flag
// and the ranked options.
namespace orv::ConfidenceGate {

// Asks whether the pick's credited names the hint's artist lacks are known
// under the heard (lead) artist's name, then tries the gate on the pick: on
// the file's song with a live take on the file's album (only with the flag),
// on the heard song alone, and on the file's song when the hints disagree.
// When one passes and the verdict over the row recording (the album-cut copy
// when stage 11 placed one) is confident, answers the confident row: the
// automatic proposal, its difference, the menu with the winner first, the lead
// hint. Otherwise none, the credit aliases left in the run, and a bound reason
// box told why ("no-pick", the gate's first failure, or "not-confident").
std::optional<IdentificationService::ReviewRow> confidentRow(IdentificationRun& run);

// The alias a yes to `question` gives: the pick's credit with the question
// replaced by the lead artist's name when the credit holds it (as exact
// text), else that name alone.
std::string creditAlias(const std::optional<std::string>& pickCredit, const std::string& question,
                        const std::string& leadArtist);

}  // namespace orv::ConfidenceGate
