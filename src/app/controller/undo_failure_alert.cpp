#include "controller/undo_failure_alert.h"

#include <algorithm>

#include "controller/apply_policy.h"
#include "support/numbers.h"

namespace orv {

UndoFailureAlert UndoFailureAlert::make(const std::vector<Failure>& failures,
                                        std::int64_t earlier) {
  UndoFailureAlert alert;
  const auto k = static_cast<std::int64_t>(failures.size());
  bool titledByApp = false;
  if (failures.size() == 1) {
    const Failure& only = failures.front();
    if (only.name) {
      alert.title = "Couldn\u2019t undo \u201C" + *only.name + "\u201D";
    } else {
      alert.title = "Orvellion";
      titledByApp = true;
    }
    alert.message = only.message;
  } else {
    alert.title = "Couldn\u2019t undo " + numbers::format(k) + " songs";
    for (std::size_t i = 0; i < failures.size() && i < kNamed; ++i) {
      if (i > 0) alert.message += "\n\n";
      alert.message += failures[i].message;
    }
    if (failures.size() > kNamed) {
      alert.message +=
          "\n\nAnd " + numbers::format(k - static_cast<std::int64_t>(kNamed)) + " more.";
    }
  }
  const auto waiting = static_cast<std::int64_t>(std::count_if(
      failures.begin(), failures.end(), [](const Failure& f) { return f.waitsForDisk; }));
  alert.offersLeaveAsIs = waiting < k;
  if (waiting == 0) {
    alert.extra = ApplyPolicy::setAsideInfo(k, earlier);
  } else if (alert.offersLeaveAsIs) {
    // The step stays for the files that wait, whatever is left.
    alert.extra = ApplyPolicy::setAsideOthersInfo(k - waiting, waiting);
  }
  alert.remembered = titledByApp ? alert.message : alert.title + ": " + alert.message;
  return alert;
}

}  // namespace orv
