/*
 * Decides when a split album name is worth asking about and what follows from the answer.
 * shouldAsk marks a key as asked before the question runs, and answered either leaves that mark or
 * takes it back.
 */
#include "controller/album_name_question.h"

#include <algorithm>

namespace orv {

bool AlbumNameQuestion::shouldAsk(const std::string& nameKey,
                                  const std::vector<AlbumHeading::Facts>& facts,
                                  const std::vector<std::string>& owners) {
  // Owners come one per row, so repeats are removed first: {a, a, b} is split, {a, a} is not.
  const std::set<std::string> distinct(owners.begin(), owners.end());
  if (distinct.size() < 2) return false;  // the name is not split
  if (std::any_of(facts.begin(), facts.end(),
                  [](const AlbumHeading::Facts& f) { return f.namedGroupID.has_value(); })) {
    return false;  // a release group ties the name already
  }
  if (m_.asked.count(nameKey) != 0 || m_.unknown.count(nameKey) != 0) return false;
  m_.asked.insert(nameKey);
  return true;
}

AlbumNameQuestion::Followup AlbumNameQuestion::answered(const std::string& nameKey,
                                                        std::optional<bool> known,
                                                        std::optional<UrlErrorCode> firstFailure,
                                                        bool pathSatisfied) {
  if (known) {
    // The key stays in asked after a yes, which keeps it from being asked again.
    if (*known) return Followup::nothing;
    m_.unknown.insert(nameKey);
    return Followup::regroup;
  }
  m_.asked.erase(nameKey);
  if (!firstFailure) return Followup::nothing;
  int& count = m_.cutOffCounts[nameKey];
  if (pathSatisfied) ++count;
  // With a limit of 2, the first and second counted cut-offs park the key and the third does not.
  // Cut-offs without a satisfied path use up none of these.
  if (count > kRetriedCutOffs) return Followup::nothing;
  m_.cutOff.insert(nameKey);
  return Followup::waitForLink;
}

}  // namespace orv
