#include "reliability/books_kills.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "framework/persistent_collection_cache.h"
#include "reliability/books_company.h"

namespace books {

namespace {

// Runs steps[first..] on the company and writes each finished step's index to `progress`.
[[noreturn]] void RunChild(const std::string& work, const std::vector<Step>& steps,
                           std::size_t first, int progress) {
  int status = 0;
  try {
    Persistence::CDBRecordCache::ClearAllCaches();
    Driver driver(OpenCompany(work));
    for (std::size_t i = first; i < steps.size(); ++i) {
      driver.Do(steps[i]);
      const std::uint32_t done = static_cast<std::uint32_t>(i);
      if (::write(progress, &done, sizeof done) != sizeof done) status = 4;
    }
  } catch (...) {
    status = 3;
  }
  ::_exit(status);
}

// The index of the last step the child reported finished, or `before` when it reported none.
std::optional<std::size_t> LastReported(int progress, std::optional<std::size_t> before) {
  std::uint32_t done = 0;
  while (::read(progress, &done, sizeof done) == sizeof done) before = done;
  return before;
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
    if (pid == 0) {
      ::close(pipe[0]);
      RunChild(work, steps, first, pipe[1]);
    }
    ::close(pipe[1]);
    const bool killing = child < kills;
    if (killing) {
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % maxDelayMs));
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    done = LastReported(pipe[0], done);
    ::close(pipe[0]);
    const bool killed = WIFSIGNALED(status);
    if (killed) ++round.kills;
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
