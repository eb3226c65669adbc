/*
 * Holds the one task-local key through which a reason box is bound and looked up.
 */
#include "recognition/review_reason.h"

namespace orv::ShazamPrimaryRules {

const TaskLocal<std::shared_ptr<ReasonBox>>& reviewReason() {
  static const TaskLocal<std::shared_ptr<ReasonBox>> local;
  return local;
}

std::shared_ptr<ReasonBox> boundReasonBox() {
  return reviewReason().get().value_or(nullptr);
}

}  // namespace orv::ShazamPrimaryRules
