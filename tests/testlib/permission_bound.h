#pragma once

#include <functional>

namespace orv::test {

// The exit status of a child that could not give up its powers: the caller
// skips its test.
inline constexpr int kPowersKept = 77;

// Runs `body` in a child process that the permission bits of files and
// folders bind even when the tests run as the superuser: the child gives up
// the powers that override them. Answers the body's result (0 for success),
// or kPowersKept. Nothing outside the child is changed.
int runBoundByPermissions(const std::function<int()>& body);

}  // namespace orv::test
