// Killed processes: the steps run in a child process that is killed with SIGKILL, in turn at a
// random moment and at a chosen one: at a commit within a posting, a run, a year change or a
// long job (an import, its undo, the year change through its job; the child kills itself from
// the connection's commit hook, so the transactions of the step before that commit are stored
// and the one committing is not). The books are checked on what the child left, and a new
// child resumes after the last step the killed one finished. The step the kill interrupted is
// whole or absent, and a repeated run posts each period once. The jobs the children finished
// count in this process's job counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reliability/books_driver.h"

namespace books {

struct KillRound {
  int kills = 0;                   // children killed
  int chosenKills = 0;             // of them at a chosen commit
  std::optional<Failure> failure;  // the books broken after a kill or at the end
  // The steps as the children did them: a resume step where a new child started; the step a
  // kill interrupted is done again when the child did not report it finished.
  std::vector<Step> done;
};

// Runs the steps on a fresh copy of the template at `work`, killing the child `kills` times,
// after random delays of up to `maxDelayMs` drawn from `seed` and at chosen commits in turn;
// the last child runs to the end.
KillRound RunWithKills(const std::string& templatePath, const std::string& work,
                       const std::vector<Step>& steps, std::uint64_t seed, int kills,
                       int maxDelayMs = 400);

}  // namespace books
