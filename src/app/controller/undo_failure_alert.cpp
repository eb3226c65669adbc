/*
 * Builds the texts of the alert about songs that could not be undone. A single failure gives its
 * song to the title and its message to the body; otherwise the title counts the songs and the body
 * lists the first few messages. The explanation comes from ApplyPolicy.
 */
#include "controller/undo_failure_alert.h"

#include "controller/apply_policy.h"
#include "support/numbers.h"

namespace orv {

namespace {

// Among several songs each message names its own: one that ended in the
// song's path (now dropped) is led by the song's name.
std::string namingItsSong(const UndoFailureAlert::Failure& failure) {
  if (!failure.name) return failure.message;
  const std::string quoted = "\u201C" + *failure.name + "\u201D";
  // The quotation marks are part of the search, so a name that only occurs as an ordinary word in
  // the message is still put in front.
  if (failure.message.find(quoted) != std::string::npos) return failure.message;
  return quoted + ": " + failure.message;
}

}  // namespace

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
      alert.message += namingItsSong(failures[i]);
    }
    if (failures.size() > kNamed) {
      // With 7 failures five are listed and 2 are counted here.
      alert.message +=
          "\n\nAnd " + numbers::format(k - static_cast<std::int64_t>(kNamed)) + " more.";
    }
  }
  alert.extra = ApplyPolicy::setAsideInfo(k, earlier);
  // A title without a song adds nothing to the failure, so it is left out of the remembered line.
  alert.remembered = titledByApp ? alert.message : alert.title + ": " + alert.message;
  return alert;
}

}  // namespace orv
