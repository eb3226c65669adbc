#include "controller/album_name_question.h"

#include <algorithm>

namespace orv {

bool AlbumNameQuestion::shouldAsk(const std::string& nameKey,
                                  const std::vector<AlbumHeading::Facts>& facts,
                                  const std::vector<std::string>& owners) {
  const std::set<std::string> distinct(owners.begin(), owners.end());
  if (distinct.size() < 2) return false;  // the name is not split
  if (std::any_of(facts.begin(), facts.end(),
                  [](const AlbumHeading::Facts& f) { return f.namedGroupID.has_value(); })) {
    return false;  // a release group ties the name already
  }
  if (asked_.count(nameKey) != 0 || unknown_.count(nameKey) != 0) return false;
  asked_.insert(nameKey);
  return true;
}

AlbumNameQuestion::Followup AlbumNameQuestion::answered(const std::string& nameKey,
                                                        std::optional<bool> known,
                                                        std::optional<UrlErrorCode> firstFailure,
                                                        bool pathSatisfied) {
  if (known) {
    if (*known) return Followup::nothing;
    unknown_.insert(nameKey);
    return Followup::regroup;
  }
  asked_.erase(nameKey);
  if (!firstFailure) return Followup::nothing;
  int& count = cutOffCounts_[nameKey];
  if (pathSatisfied) ++count;
  if (count > kRetriedCutOffs) return Followup::nothing;
  cutOff_.insert(nameKey);
  return Followup::waitForLink;
}

int AlbumNameQuestion::cutOffCount(const std::string& nameKey) const {
  auto found = cutOffCounts_.find(nameKey);
  return found == cutOffCounts_.end() ? 0 : found->second;
}

std::set<std::string> AlbumNameQuestion::takeCutOff() {
  std::set<std::string> taken;
  taken.swap(cutOff_);
  return taken;
}

}  // namespace orv
