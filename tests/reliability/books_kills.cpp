#include "reliability/books_kills.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "framework/persistent_collection_cache.h"
#include "reliability/books_company.h"
#include "reliability/books_jobs.h"

namespace books {

namespace {

// Where a child kills itself: at the n-th commit from the start of the step on.
struct KillPoint {
  std::size_t step = 0;
  int commit = 0;  // 0: no chosen point
};

int g_commits_to_kill = 0;

int KillAtCommit(void*) {
  if (--g_commits_to_kill == 0) ::raise(SIGKILL);
  return 0;
}

// The moments a chosen kill aims at in turn: a posting, a run, a year change, a long job (an
// import, its undo, the year change through its job).
bool IsAimedAt(Action action, int turn) {
  switch (turn % 4) {
    case 0:
      return action == Action::kAcquisition || action == Action::kCreditMemo ||
             action == Action::kRetirement || action == Action::kTransfer ||
             action == Action::kManualDepreciation || action == Action::kCancellation;
    case 1:
      return action == Action::kRun;
    case 2:
      return action == Action::kYearChange;
    default:
      return action == Action::kImport || action == Action::kImportUndo ||
             action == Action::kYearChangeJob || action == Action::kRepeatedYearChange;
  }
}

// What a child reports after each step it finished: the step and the jobs it ran so far.
struct Progress {
  std::uint32_t step = 0;
  JobCounts jobs;
};

// The first step from a drawn one on (wrapping to `first`) that the turn aims at; its commit
// from a draw.
KillPoint ChooseKillPoint(const std::vector<Step>& steps, std::size_t first, int turn,
                          std::mt19937_64& random) {
  if (first >= steps.size()) return {};
  const std::size_t start = first + random() % (steps.size() - first);
  const int commit = 1 + static_cast<int>(random() % 3);
  for (std::size_t n = 0; n < steps.size() - first; ++n) {
    const std::size_t i = first + (start - first + n) % (steps.size() - first);
    if (IsAimedAt(steps[i].action, turn)) return {i, commit};
  }
  return {start, commit};
}

// Runs steps[first..] on the company and writes each finished step's index to `progress`;
// from the kill point's step on, its commit kills the child.
[[noreturn]] void RunChild(const std::string& work, const std::vector<Step>& steps,
                           std::size_t first, int progress, KillPoint kill) {
  int status = 0;
  Counts() = {};
  try {
    Persistence::CDBRecordCache::ClearAllCaches();
    const auto company = OpenCompany(work);
    Driver driver(company);
    for (std::size_t i = first; i < steps.size(); ++i) {
      if (kill.commit > 0 && i == kill.step) {
        g_commits_to_kill = kill.commit;
        ::sqlite3_commit_hook(company->Connection(), KillAtCommit, nullptr);
      }
      driver.Do(steps[i]);
      const Progress done{static_cast<std::uint32_t>(i), Counts()};
      if (::write(progress, &done, sizeof done) != sizeof done) status = 4;
    }
  } catch (...) {
    status = 3;
  }
  ::_exit(status);
}

// The index of the last step the child reported finished, or `before` when it reported none;
// the jobs it ran up to that step are added to this process's counts.
std::optional<std::size_t> LastReported(int progress, std::optional<std::size_t> before) {
  Progress done;
  std::optional<Progress> last;
  while (::read(progress, &done, sizeof done) == sizeof done) last = done;
  if (!last) return before;
  JobCounts& counts = Counts();
  counts.imports += last->jobs.imports;
  counts.undos += last->jobs.undos;
  counts.yearChanges += last->jobs.yearChanges;
  counts.yearCloses += last->jobs.yearCloses;
  return last->step;
}

// The books after a child ended: the user's own half-done step completed, then checked.
std::vector<Violation> CheckAfterChild(const std::string& work) {
  Persistence::CDBRecordCache::ClearAllCaches();
  const auto company = OpenCompany(work);
  Driver(company).CompleteReversals();
  Persistence::CDBRecordCache::ClearAllCaches();
  std::vector<Violation> violations = CheckBooks(company);
  Persistence::CDBRecordCache::ClearAllCaches();
  return violations;
}

}  // namespace

KillRound RunWithKills(const std::string& templatePath, const std::string& work,
                       const std::vector<Step>& steps, std::uint64_t seed, int kills,
                       int maxDelayMs) {
  CopyCompany(templatePath, work);
  std::mt19937_64 random(seed ^ 0x6b696c6cULL);
  KillRound round;
  std::optional<std::size_t> done;
  for (int child = 0; child <= kills; ++child) {
    const std::size_t first = done ? *done + 1 : 0;
    if (first >= steps.size()) break;
    int pipe[2];
    if (::pipe(pipe) != 0) break;
    const pid_t pid = ::fork();
    if (pid < 0) break;
    // Odd children die at a chosen commit, even ones after a random delay.
    const bool killing = child < kills;
    const bool chosen = killing && child % 2 == 1;
    // The seed decides which moment the first chosen kill aims at.
    const int turn = child / 2 + static_cast<int>(seed % 3);
    const KillPoint point = chosen ? ChooseKillPoint(steps, first, turn, random) : KillPoint{};
    if (pid == 0) {
      ::close(pipe[0]);
      RunChild(work, steps, first, pipe[1], point);
    }
    ::close(pipe[1]);
    if (killing && !chosen) {
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % maxDelayMs));
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::optional<std::size_t> before = done;
    done = LastReported(pipe[0], done);
    ::close(pipe[0]);
    if (child > 0) round.done.push_back({Action::kResume, {0, 0, 0, 0}});
    const std::size_t end = done ? *done + 1 : 0;
    const std::size_t begin = before ? *before + 1 : 0;
    round.done.insert(round.done.end(), steps.begin() + begin, steps.begin() + end);
    const bool killed = WIFSIGNALED(status);
    if (killed) ++round.kills;
    if (killed && chosen) ++round.chosenKills;
    std::vector<Violation> violations = CheckAfterChild(work);
    if (!killed && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
      violations.insert(violations.begin(),
                        {"child", "ended with status " + std::to_string(status)});
    }
    if (!violations.empty()) {
      const std::size_t at = done ? *done + 1 : 0;
      round.failure = Failure{at < steps.size() ? at : steps.size() - 1,
                              killed ? "killed during this step" : "after the last step",
                              std::move(violations)};
      return round;
    }
  }
  return round;
}

}  // namespace books
