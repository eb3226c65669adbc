#pragma once

namespace orv {

// A component that remembers the answers of web services for the life of a
// run; the match pipeline asks it to forget them when the review list is
// cleared.
class AnswerMemory {
 public:
  virtual ~AnswerMemory() = default;
  // Empties every remembered answer. Never fails.
  virtual void forgetAnswers() = 0;
};

}  // namespace orv
