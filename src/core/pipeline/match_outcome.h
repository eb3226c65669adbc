#pragma once

#include <exception>
#include <optional>
#include <string>
#include <variant>

#include "identification/identification_service.h"
#include "model/artwork.h"
#include "model/tag_set.h"
#include "pipeline/connection_wait.h"
#include "web/url_error.h"

namespace orv {

// The song was looked up: the row as identified and filled, the cover to
// propose, and whether no cover is proposed because a cover search got no
// answer from the cover services.
struct IdentifiedOutcome {
  IdentificationService::ReviewRow row;
  std::optional<Artwork> artwork;
  bool coverUnanswered = false;
  friend bool operator==(const IdentifiedOutcome&, const IdentifiedOutcome&) = default;
};

// The look-up failed: the sentence shown to the user, and the file's tags when
// they were read.
struct FailedOutcome {
  std::string reason;
  std::optional<TagSet> current;
  friend bool operator==(const FailedOutcome&, const FailedOutcome&) = default;
};

// The network let the file down: nothing could be looked up.
struct WaitingOutcome {
  ConnectionWait::Kind kind = ConnectionWait::Kind::unreachable;
  TagSet current;
  friend bool operator==(const WaitingOutcome&, const WaitingOutcome&) = default;
};

// The result of looking one file up.
struct MatchOutcome {
  using Identified = IdentifiedOutcome;
  using Failed = FailedOutcome;
  using Waiting = WaitingOutcome;

  std::variant<Identified, Failed, Waiting> value;

  const Identified* identified() const { return std::get_if<Identified>(&value); }
  const Failed* failed() const { return std::get_if<Failed>(&value); }
  const Waiting* waiting() const { return std::get_if<Waiting>(&value); }

  friend bool operator==(const MatchOutcome&, const MatchOutcome&) = default;
};

// What the look-up of one file hands to the run: the outcome and the facts of
// the file's network record.
struct ProcessedFile {
  MatchOutcome outcome;
  // Some web service answered during the look-up.
  bool reached = false;
  // The first transfer failure of the music database during the look-up.
  // Failures of the cover and store services are left out: they cost a cover
  // or a genre, never the match, and must not make the run retry, hold or
  // stop songs that the database answered.
  std::optional<UrlErrorCode> failure;

  friend bool operator==(const ProcessedFile&, const ProcessedFile&) = default;
};

// The sentence a failure shows the user: the user sentence of an
// OrvellionError, else the exception's own description.
std::string failureText(std::exception_ptr failure);

}  // namespace orv
