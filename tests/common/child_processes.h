// Runs a piece of a test in several processes at once, for tests of what two writers to one
// company file may and may not do to each other.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace test_support {

// Forks `count` children that start together (they wait on a pipe the parent closes), runs
// body(child) in each and ends the child with its result; an exception ends it with 3. The
// children share no connection with the parent: close the parent's before calling. Returns
// each child's exit code, -1 for one that did not end normally.
inline std::vector<int> RunInChildProcesses(int count, const std::function<int(int child)>& body) {
  int start[2];
  if (::pipe(start) != 0) return std::vector<int>(count, -1);
  std::vector<pid_t> children;
  for (int child = 0; child < count; ++child) {
    const pid_t pid = ::fork();
    if (pid < 0) break;
    if (pid == 0) {
      ::close(start[1]);
      char go;
      (void)!::read(start[0], &go, 1);  // returns when the parent closes its end
      int status = 3;
      try {
        status = body(child);
      } catch (...) {
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);
  std::vector<int> codes(count, -1);
  for (std::size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    if (::waitpid(children[i], &status, 0) == children[i] && WIFEXITED(status))
      codes[i] = WEXITSTATUS(status);
  }
  return codes;
}

}  // namespace test_support
