#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/task_context.h"

namespace orv::ShazamPrimaryRules {

// Why an identification ended in a row that is not confident, for whoever
// wants to know (a debugging harness, say). The identification writes into it
// only when a box is bound to its task through reviewReason(); nothing in the
// application binds one, so no write happens and no result depends on it.
// The box is written by the one identification task it is bound around, one
// stage after the other; a reader looks at it after that task has ended.
struct ReasonBox {
  // "no-shazam", "no-options", a gate reason, "no-pick" or "not-confident".
  std::string reason;
  std::string pick;
  std::vector<std::string> sections;  // one text per usable hint
  std::string albumCut;
  // Recording ids kept by the song search because they credit the asked artist.
  std::vector<std::string> creditedCopies;
  std::string widerCopy;
};

// The task-local box of the running identification; absent unless bound with
// TaskLocal::Binding.
const TaskLocal<std::shared_ptr<ReasonBox>>& reviewReason();

// The box bound to the calling task, or null.
std::shared_ptr<ReasonBox> boundReasonBox();

}  // namespace orv::ShazamPrimaryRules
