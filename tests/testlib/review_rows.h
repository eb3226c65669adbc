#pragma once

// The rows identification hands the later steps, built straight from a
// candidate for tests and benchmarks that stand in for identification.

#include <string>

#include "identification/identification_service.h"
#include "model/tag_diff.h"
#include "model/tag_set.h"

namespace orv::test {

// The row for a song matched to `candidate`: the proposal normalised, its
// difference from the file's tags, the candidate as the verdict and the only
// option, and the song's measured length.
inline IdentificationService::ReviewRow reviewRow(const std::string& url, const TagSet& current,
                                                  const TagSet& proposed,
                                                  const Candidate& candidate, double seconds,
                                                  bool confident = true) {
  IdentificationService::ReviewRow row;
  row.url = url;
  row.current = current;
  row.proposed = TagNormalization::normalized(proposed);
  row.diff = TagDiff::between(TagNormalization::normalized(current), row.proposed);
  row.verdict.candidate = candidate;
  row.verdict.isConfident = confident;
  row.verdict.adjustedScore = 0.95;
  row.fingerprint.duration = seconds;
  row.options = {{candidate, 0.95, std::nullopt}};
  return row;
}

}  // namespace orv::test
