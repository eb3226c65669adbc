#pragma once

#include <optional>

#include "support/orvellion_error.h"

namespace orv {

// The answer of the write preflight: write, write but tell the user, or leave
// the file alone.
class PreflightDecision {
 public:
  enum class Kind { warn, refuse, proceed };

  static PreflightDecision warn(OrvellionError error);
  static PreflightDecision refuse(OrvellionError error);
  static PreflightDecision proceed();

  Kind kind() const { return kind_; }
  // What the user is told (warn) or why the file is left alone (refuse);
  // absent for proceed.
  const std::optional<OrvellionError>& error() const { return error_; }

  friend bool operator==(const PreflightDecision& a, const PreflightDecision& b) {
    return a.kind_ == b.kind_ && a.error_ == b.error_;
  }

 private:
  PreflightDecision(Kind kind, std::optional<OrvellionError> error)
      : kind_(kind), error_(std::move(error)) {}

  Kind kind_;
  std::optional<OrvellionError> error_;
};

}  // namespace orv
