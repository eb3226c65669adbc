#pragma once

#include <functional>

namespace orv::test {

// Runs `body` in a forked child once `prepare` has set the child up (a mount
// namespace, powers given up, an alarm). Answers the body's result (0 for
// success), -1 when a signal ended the child (an alarm that went off), or
// `unavailable` when the child could not be set up (the caller skips its
// test). Nothing outside the child is changed.
int runInChild(const std::function<bool()>& prepare, int unavailable,
               const std::function<int()>& body);

}  // namespace orv::test
