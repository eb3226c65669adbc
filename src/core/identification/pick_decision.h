#pragma once

#include "identification/identification_run.h"
#include "musicbrainz/candidate.h"

// How the stages of a run settle a candidate as the pick: the verdict over it
// alone, with the file's length, title tag and album tag. With one candidate
// nothing is ranked: the album tag only decides which of its albums the pick
// is filed under.
namespace orv::PickDecision {

// The candidate resolved to the album chosen among its release groups with
// the file's album tag as the hint (unchanged without release groups).
Candidate decided(const IdentificationRun& run, const Candidate& candidate);

// A copy of the heard song as the pick: its passing-pick form (a sure
// recognition match), decided.
Candidate passing(const IdentificationRun& run, const Candidate& copy);

}  // namespace orv::PickDecision
