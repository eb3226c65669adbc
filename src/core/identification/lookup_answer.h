#pragma once

#include <exception>
#include <utility>

namespace orv {

// Inside the identification a look-up that fails counts as one that answered
// nothing: runs `ask` and answers `empty` when it throws a std::exception. The
// error is dropped without a log line; retries live in the web clients.
template <class T, class Ask>
T answerOr(T empty, Ask&& ask) {
  try {
    return std::forward<Ask>(ask)();
  } catch (const std::exception&) {
    return empty;
  }
}

}  // namespace orv
