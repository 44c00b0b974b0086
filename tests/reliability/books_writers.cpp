/*
 * Runs two sequences of bookkeeping steps against one company database from two child processes
 * that take turns, then checks the books they leave. RunTwoWriters copies the template, forks the
 * writers through RunWriters, and gathers bad exit codes and broken book rules into one failure.
 * The turns object is made before the fork, used by both children, and asked for the order in the
 * parent once they have ended. ReplayText and ParseTwoWriterReplay turn sequences and their order
 * into text and back, so a run can be repeated.
 */
#include "reliability/books_writers.h"

#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <memory>

#include "framework/persistent_collection_cache.h"
#include "reliability/books_company.h"

namespace books {

namespace {

constexpr char kOrderLine[] = "transactions: ";

// Verbose: what the checker finds after a writer's step, when it changed (the other writer
// waits meanwhile, perhaps amid a step of its own that is not whole yet).
void ShowChecks(const std::shared_ptr<QELtvbsCOM::ICompany>& company, std::string& shown) {
  // Cleared on both sides of the check, so the checker does not judge by records the steps cached,
  // nor the next step start from records the checker cached.
  Persistence::CDBRecordCache::ClearAllCaches();
  const std::string found = Describe(CheckBooks(company));
  Persistence::CDBRecordCache::ClearAllCaches();
  if (found == shown) return;
  shown = found;
  std::cout << "  the checker finds here: " << (found.empty() ? "nothing\n" : found) << std::flush;
}

// A writer's steps; 0 when each was done or refused with a reason, 5 when one was not. Shows
// each step's outcome when `verbose`, and what the checker finds when that changes.
int Write(const std::string& work, const std::vector<Step>& steps, int writer,
          WriterTurns& turns, bool verbose) {
  turns.Join(writer);
  // The fork copied the parent's memory, cached records included.
  Persistence::CDBRecordCache::ClearAllCaches();
  const auto company = OpenCompany(work);
  turns.Watch(company->Connection());
  int status = 0;
  std::string checked;
  {
    // The block ends the driver before the writer leaves the turns.
    Driver driver(company, true);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      turns.AtStep(writer, static_cast<int>(i + 1));
      const std::string outcome = driver.Do(steps[i]);
      // A bare "refused:" is a fault, while the same word followed by a reason is an accepted
      // outcome.
      const bool fault = outcome.rfind("fault:", 0) == 0 || outcome == "refused:";
      if (verbose || fault) {
        std::cout << "writer " << writer << " step " << i + 1 << ": " << Describe(steps[i])
                  << " -> " << (outcome == "refused:" ? "refused without a reason" : outcome)
                  << std::endl;
      }
      if (fault) status = 5;
      if (verbose) ShowChecks(company, checked);
    }
  }
  turns.Leave(writer);
  return status;
}

// Runs both writers in child processes; each one's exit code (-1: it did not end normally).
// A writer whose process ended leaves the turns to the other.
std::vector<int> RunWriters(const std::string& work, const TwoWriterSequences& sequences,
                            WriterTurns& turns, bool verbose) {
  // Text still buffered at the fork would be printed by the children as well.
  std::cout.flush();
  pid_t children[2] = {-1, -1};
  for (int writer = 0; writer < 2; ++writer) {
    children[writer] = ::fork();
    if (children[writer] == 0) {
      // Stays 3 when Write throws, which tells an exception from a faulty step (5).
      int status = 3;
      try {
        status = Write(work, sequences.steps[writer], writer + 1, turns, verbose);
      } catch (...) {
      }
      // _exit flushes no streams, so the child's last output must be pushed out here.
      std::cout.flush();
      ::_exit(status);
    }
    // A writer that was never started must not be waited for by the other.
    if (children[writer] < 0) turns.Leave(writer + 1);
  }
  std::vector<int> codes(2, -1);
  for (int left = (children[0] > 0) + (children[1] > 0); left > 0; --left) {
    int status = 0;
    // Takes whichever child ends first: waiting for writer 1 by name could hang if writer 2 died
    // while holding the turn.
    const pid_t pid = ::waitpid(-1, &status, 0);
    if (pid < 0) break;
    const int writer = pid == children[0] ? 0 : 1;
    if (WIFEXITED(status)) codes[writer] = WEXITSTATUS(status);
    turns.Leave(writer + 1);
  }
  return codes;
}

}  // namespace

TwoWriterSequences TwoWriterSteps(std::uint64_t seed, int steps, const Limits& first,
                                  const Limits& second) {
  TwoWriterSequences sequences;
  // Seed 7 gives 14 and 15, seed 8 gives 16 and 17, so neighbouring seeds share no sequence.
  sequences.steps[0] = MakeSteps(2 * seed, steps, first);
  sequences.steps[1] = MakeSteps(2 * seed + 1, steps, second);
  return sequences;
}

TwoWriterRun RunTwoWriters(const std::string& templatePath, const std::string& work,
                           const TwoWriterSequences& sequences, std::uint64_t seed,
                           bool verbose) {
  CopyCompany(templatePath, work);
  const bool replay = !sequences.order.empty();
  // An empty order means a new run, with turns drawn from the seed; a recorded one is followed and
  // shown verbosely.
  WriterTurns turns(seed, replay ? std::optional(sequences.order) : std::nullopt);
  const std::vector<int> codes = RunWriters(work, sequences, turns, verbose || replay);
  TwoWriterRun run;
  run.order = turns.Order();
  run.departure = turns.Departure();
  std::vector<Violation> violations;
  for (std::size_t writer = 0; writer < codes.size(); ++writer) {
    if (codes[writer] != 0) {
      violations.push_back(
          {"writer", std::to_string(writer + 1) + " ended with " + std::to_string(codes[writer])});
    }
  }
  Persistence::CDBRecordCache::ClearAllCaches();
  {
    const auto company = OpenCompany(work);
    for (Violation& violation : CheckBooks(company)) violations.push_back(std::move(violation));
  }
  // The block above has released its company by now.
  Persistence::CDBRecordCache::ClearAllCaches();
  if (!violations.empty()) run.failure = Failure{0, "two writers", std::move(violations)};
  return run;
}

std::string ReplayText(const TwoWriterSequences& sequences) {
  std::string text = std::string(kTwoWritersHeader) + "\n";
  for (int writer = 0; writer < 2; ++writer) {
    for (std::size_t i = 0; i < sequences.steps[writer].size(); ++i) {
      text += "writer " + std::to_string(writer + 1) + " step " + std::to_string(i + 1) + ": " +
              Describe(sequences.steps[writer][i]) + "\n";
    }
  }
  return text + kOrderLine + DescribeOrder(sequences.order) + "\n";
}

std::optional<TwoWriterSequences> ParseTwoWriterReplay(const std::vector<std::string>& lines) {
  TwoWriterSequences sequences;
  bool header = false;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == '#') continue;
    if (!header) {
      if (line != kTwoWritersHeader) return std::nullopt;
      header = true;
    } else if (line.rfind(kOrderLine, 0) == 0) {
      const auto order = ParseOrder(line.substr(std::string(kOrderLine).size()));
      if (!order) return std::nullopt;
      sequences.order = *order;
    } else if (line.rfind("writer ", 0) == 0 && line.size() > 8 &&
               (line[7] == '1' || line[7] == '2')) {
      // The step number before the colon is not read: steps run in the order of their lines.
      const auto colon = line.find(": ");
      const auto step = colon == std::string::npos ? std::nullopt : ParseStep(line.substr(colon + 2));
      if (!step) return std::nullopt;
      sequences.steps[line[7] - '1'].push_back(*step);
    } else {
      return std::nullopt;
    }
  }
  // Without an order RunTwoWriters would take the replay for a new run.
  if (!header || sequences.order.empty()) return std::nullopt;
  return sequences;
}

}  // namespace books
