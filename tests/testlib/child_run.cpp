/*
 * Forks, passes the body's result back as the child's exit code, and waits for the child.
 */
#include "testlib/child_run.h"

#include <sys/wait.h>
#include <unistd.h>

namespace orv::test {

int runInChild(const std::function<bool()>& prepare, int unavailable,
               const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid < 0) return unavailable;
  if (pid == 0) {
    if (!prepare()) ::_exit(unavailable);
    int result = 1;
    try {
      // An exception must not unwind into the caller's copied stack; it becomes 2.
      result = body();
    } catch (...) {
      result = 2;
    }
    ::_exit(result);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace orv::test
