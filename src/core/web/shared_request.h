#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "support/task_context.h"
#include "web/network_reach.h"
#include "web/shared_asks.h"
#include "web/url_error.h"

namespace orv {

// What one shared request produced, handed from the caller that made it to
// every caller that waited for the same key.
template <class Answer>
struct SharedRequestOutcome {
  Answer result{};
  bool answered = false;                        // a service answered during the request
  std::optional<UrlErrorCode> failure;          // the first transfer failure the request met
  std::optional<UrlErrorCode> databaseFailure;  // the same, when the music database failed
  bool stopped = false;                         // the asker was cancelled when the request ended
};

// One request for `key` serves every caller that comes while it is under way.
//
// The first caller runs `send()` with a fresh network record bound, so that
// what this request alone met (an answer, a failure) can be copied into the
// own record of every caller, the asker's included. `shareable(result)` says
// whether the waiting callers may take the result; when it says no, or the
// asker was cancelled, they take turns asking themselves. A waiting caller
// that is cancelled gets `whenCancelled`, marked stopped, at once.
template <class Answer, class Send, class Shareable>
SharedRequestOutcome<Answer> askShared(SharedAsks<SharedRequestOutcome<Answer>>& table,
                                       const std::string& key, Send&& send, Shareable&& shareable,
                                       Answer whenCancelled) {
  using Outcome = SharedRequestOutcome<Answer>;
  using Kind = typename SharedAsks<Outcome>::Turn::Kind;
  Outcome outcome;
  for (;;) {
    auto turn = table.turn(key);
    if (turn.kind == Kind::again) continue;
    if (turn.kind == Kind::answered) {
      outcome = std::move(*turn.answer);
      break;
    }
    if (turn.kind == Kind::cancelled) {
      outcome = Outcome{std::move(whenCancelled), false, std::nullopt, std::nullopt, true};
      break;
    }
    auto fresh = std::make_shared<NetworkReach::Box>();
    {
      NetworkReach::Binding binding(fresh);
      outcome.result = send();
    }
    outcome.answered = fresh->gotAnswer();
    outcome.failure = fresh->firstFailure();
    outcome.databaseFailure = fresh->firstDatabaseFailure();
    outcome.stopped = TaskContext::isCancelled();
    table.finish(key, outcome, outcome.stopped || !shareable(outcome.result));
    break;
  }
  if (auto record = NetworkReach::current()) {
    if (outcome.answered) record->setGotAnswer();
    if (outcome.databaseFailure) {
      record->noteFailure(*outcome.databaseFailure, NetworkReach::Service::musicDatabase);
    }
    if (outcome.failure) record->noteFailure(*outcome.failure);
  }
  return outcome;
}

}  // namespace orv
