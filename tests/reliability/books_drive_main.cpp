// books-drive: random user sequences on a fresh company per seed, the books' checker after
// every step. A failure prints the seed, the steps, the broken invariants and the shortest
// sequence found that still breaks them.
//
//   books-drive [--seeds FIRST-LAST] [--steps N] [--work FOLDER] [--keep] [--log FILE] [--verbose]
//               [--no-partial-retirements] [--no-transfers] [--no-year-changes] [--kills N]
//               [--two-writers] [--disk-faults STRIDE] [--country CC] [--forecast-plan]
//               [--twins]
//   each seed's company is of a country the seed chooses (--country: of that one; DE for
//               --replay and --disk-faults)
//   --twins     draws the twin steps too: parts of assets retired or transferred beside twins
//               that held only those pieces from the start, compared after every step (a
//               mismatch breaks the books as an invariant does); single-writer sequences only (a
//               second writer or a resumed driver would part the twins unseen)
//   --kills N   runs each seed's steps in a child process killed N times, in turn at a random
//               moment and at a chosen commit, checking the books after each kill and resuming
//               after the last finished step
//   --two-writers  runs two sequences per seed side by side on one company, then the checker;
//               they take turns at their write transactions' starts in an order drawn from the
//               seed, and a failure prints the replay that repeats that order; --orders N
//               tries N orders per seed until one fails (--first-order K: from the K-th on);
//               --second-writer-limited keeps the second to assets, acquisitions, runs and
//               changes of what runs post by
//   --forecast-plan  after random steps the forecast of the next two years is held against
//               the plan that the year changes and runs make on a copy (books_forecast_plan.h)
//   --disk-faults STRIDE  every posting path with the n-th write, sync or lock failing, for
//               n = 1, 1 + STRIDE, ... (seeds and steps are not used); --lock-stride N takes
//               another stride for the locks, --no-lock-faults leaves them alone
//   --seconds N  starts no further seed (or failing-disk pass) after N seconds; the figures
//               say what ran (the first seed always runs)
//   --forms PROGRAM --company-tool TOOL  each seed's form sequence: a console script on the
//               add-on's program (PROGRAM) on a company the company tool (TOOL) makes; the
//               checker afterwards
//   books-drive --replay FILE   runs the steps listed in FILE (as a failure prints them; a
//               "resume" step starts a new driver, as after a kill; "writer 2: " before a step
//               gives it to a second user with a clock of its own); a file that a failure of
//               --two-writers printed (its first line "two writers") runs both writers'
//               sequences in processes of their own, their transactions in its order; with
//               --orders N (--first-order K) it tries N other orders of them instead, until
//               one breaks the books, and prints that one's replay
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include "framework/log.h"
#include "reliability/books_company.h"
#include "reliability/books_driver.h"
#include "reliability/books_faults.h"
#include "reliability/books_forecast_plan.h"
#include "reliability/books_forms.h"
#include "reliability/books_jobs.h"
#include "reliability/books_kills.h"
#include "reliability/books_replay.h"
#include "reliability/books_reports.h"
#include "reliability/books_writers.h"

namespace {

struct Options {
  std::uint64_t first = 1;
  std::uint64_t last = 1;
  int steps = 30;
  std::string work;
  bool verbose = false;
  bool keep = false;
  std::string replay;
  std::string log;
  books::Limits limits;
  int kills = 0;
  bool writers = false;
  bool secondWriterLimited = false;
  int firstOrder = 0;  // two writers: the first of the seed's orders of their transactions
  int orders = 1;      // and how many are tried
  int diskFaultStride = 0;
  int lockStride = -1;  // -1: the disk faults' stride, 0: no lock faults
  std::string country;  // empty: the seed's
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  books::FormPrograms forms;  // a program: form sequences instead of the driver's
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::string value = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--seeds") {
      const auto dash = value.find('-');
      options.first = std::stoull(value.substr(0, dash));
      options.last =
          dash == std::string::npos ? options.first : std::stoull(value.substr(dash + 1));
      ++i;
    } else if (arg == "--steps") {
      options.steps = std::stoi(value);
      ++i;
    } else if (arg == "--work") {
      options.work = value;
      ++i;
    } else if (arg == "--replay") {
      options.replay = value;
      ++i;
    } else if (arg == "--log") {
      options.log = value;
      ++i;
    } else if (arg == "--kills") {
      options.kills = std::stoi(value);
      ++i;
    } else if (arg == "--two-writers") {
      options.writers = true;
    } else if (arg == "--disk-faults") {
      options.diskFaultStride = std::stoi(value);
      ++i;
    } else if (arg == "--country") {
      options.country = value;
      ++i;
    } else if (arg == "--seconds") {
      options.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(value));
      ++i;
    } else if (arg == "--forms") {
      options.forms.program = value;
      ++i;
    } else if (arg == "--company-tool") {
      options.forms.companyTool = value;
      ++i;
    } else if (arg == "--no-lock-faults") {
      options.lockStride = 0;
    } else if (arg == "--lock-stride") {
      options.lockStride = std::stoi(value);
      ++i;
    } else if (arg == "--first-order") {
      options.firstOrder = std::stoi(value);
      ++i;
    } else if (arg == "--orders") {
      options.orders = std::max(1, std::stoi(value));
      ++i;
    } else if (arg == "--second-writer-limited") {
      options.secondWriterLimited = true;
    } else if (arg == "--forecast-plan") {
      books::CompareForecastWithPlan(true);
    } else if (arg == "--no-partial-retirements") {
      options.limits.partialRetirements = false;
    } else if (arg == "--no-transfers") {
      options.limits.actions.insert(books::Action::kTransfer);
    } else if (arg == "--no-year-changes") {
      options.limits.actions.insert(books::Action::kYearChange);
      options.limits.actions.insert(books::Action::kYearChangeJob);
      options.limits.actions.insert(books::Action::kRepeatedYearChange);
    } else if (arg == "--twins") {
      options.limits.twins = true;
    } else if (arg == "--keep") {
      options.keep = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else {
      throw std::invalid_argument("unknown argument " + arg);
    }
  }
  if (options.limits.twins && (options.writers || options.kills > 0)) {
    throw std::invalid_argument("--twins runs single-writer sequences without kills");
  }
  if (options.work.empty()) {
    options.work =
        (std::filesystem::temp_directory_path() / ("books_drive_" + std::to_string(::getpid())))
            .string();
  }
  return options;
}

void PrintSteps(const std::vector<books::Step>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    std::cout << "  " << i + 1 << ". " << books::Describe(steps[i]) << "\n";
  }
}

// Tries the replay's two sequences in the orders of --first-order and --orders (as --two-writers
// draws them), its own order set aside, until one breaks the books; prints that one's replay.
int SearchOrders(const Options& options, books::TwoWriterSequences sequences,
                 const std::string& templatePath, const std::string& company) {
  sequences.order.clear();
  for (int order = options.firstOrder; order < options.firstOrder + options.orders; ++order) {
    const books::TwoWriterRun run = books::RunTwoWriters(
        templatePath, company, sequences, 1000003ULL * static_cast<std::uint64_t>(order) + 1);
    if (!run.failure) {
      std::cout << "order " << order << ": books whole\n" << std::flush;
      continue;
    }
    sequences.order = run.order;
    std::cout << "order " << order << ": the books broke with two writers\n"
              << books::Describe(run.failure->violations) << "replay:\n"
              << books::ReplayText(sequences);
    return 1;
  }
  return 0;
}

// Runs two writers' sequences of a replay in their order, printing each outcome and the broken
// invariants; writers that leave the order say so (the replay no longer repeats its run).
int ReplayTwoWriters(const Options& options, const books::TwoWriterSequences& sequences,
                     const std::string& templatePath, const std::string& company) {
  if (options.firstOrder > 0 || options.orders > 1) {
    return SearchOrders(options, sequences, templatePath, company);
  }
  const books::TwoWriterRun run = books::RunTwoWriters(templatePath, company, sequences, 0);
  if (run.departure > 0) {
    std::cout << "the writers left the replay's order at transaction " << run.departure
              << "; they ran as " << books::DescribeOrder(run.order) << "\n";
  }
  if (!run.failure) {
    std::cout << "books whole after two writers' " << sequences.steps[0].size() << " and "
              << sequences.steps[1].size() << " steps\n";
    return 0;
  }
  std::cout << "the books broke with two writers\n" << books::Describe(run.failure->violations);
  return 1;
}

// Runs the listed steps once, printing each outcome and the broken invariants.
int Replay(const Options& options, const std::string& templatePath, const std::string& company) {
  std::ifstream in(options.replay);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (const auto sequences = books::ParseTwoWriterReplay(lines)) {
    return ReplayTwoWriters(options, *sequences, templatePath, company);
  }
  std::vector<books::ReplayStep> steps;
  for (const std::string& line : lines) {
    if (const auto step = books::ParseReplayStep(line)) steps.push_back(*step);
  }
  const auto failure = books::ReplayWriters(
      templatePath, company, steps, [&](std::size_t i, const std::string& outcome) {
        std::cout << i + 1 << ". " << books::Describe(steps[i]) << " -> " << outcome << "\n";
      });
  if (!failure) {
    std::cout << "books whole after " << steps.size() << " steps\n";
    return 0;
  }
  std::cout << "the books broke after step " << failure->step + 1 << "\n"
            << books::Describe(failure->violations);
  return 1;
}

// The posting paths under failing disks; the figures and every failure.
int DiskFaults(const Options& options, const std::string& templatePath,
               const std::string& company) {
  const books::FaultReport report =
      books::RunFaultPasses(templatePath, company, options.diskFaultStride,
                            options.lockStride < 0 ? options.diskFaultStride : options.lockStride,
                            [&](const std::string& line) {
                              if (options.verbose) std::cout << line << "\n";
                            },
                            options.deadline);
  for (const std::string& failure : report.failures) std::cout << failure << "\n";
  std::cout << report.injected << " injected faults"
            << (report.stopped ? " (stopped at the time limit)" : "") << ", "
            << report.failures.size() << " failed\n";
  if (!options.keep) std::filesystem::remove_all(options.work);
  return report.failures.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = Parse(argc, argv);
    std::filesystem::create_directories(options.work);
    if (!options.log.empty()) CNQLogFile::Open(options.log, NQLogLevel::kDebug2);
    const std::string company = options.work + "/company.db";
    // The template of each country, made when a seed first needs it.
    std::set<std::string> made;
    const auto templateOf = [&](const std::string& country) {
      const std::string path = options.work + "/template-" + country + ".db";
      if (made.insert(country).second) books::MakeTemplateCompany(path, country);
      return path;
    };
    const std::string fixedCountry = options.country.empty() ? "DE" : options.country;
    int failures = 0;
    if (!options.replay.empty()) return Replay(options, templateOf(fixedCountry), company);
    if (options.diskFaultStride > 0) {
      return DiskFaults(options, templateOf(fixedCountry), company);
    }
    int kills = 0;
    int chosenKills = 0;
    std::uint64_t last = options.first;
    for (std::uint64_t seed = options.first; seed <= options.last; ++seed) {
      if (seed > options.first && std::chrono::steady_clock::now() >= options.deadline) break;
      last = seed;
      if (!options.forms.program.empty()) {
        const auto failure = books::RunFormSequence(options.forms, seed, options.work + "/forms");
        if (!failure) continue;
        ++failures;
        std::cout << "seed " << seed << ": the form sequence broke the books (" << failure->outcome
                  << ")\n"
                  << books::Describe(failure->violations) << "script:\n"
                  << books::FormScript(seed);
        continue;
      }
      const std::string country =
          options.country.empty() ? books::CountryOfSeed(seed) : options.country;
      const std::string templatePath = templateOf(country);
      const std::vector<books::Step> steps = books::MakeSteps(seed, options.steps, options.limits);
      if (options.writers) {
        books::TwoWriterSequences sequences = books::TwoWriterSteps(
            seed, options.steps, options.limits,
            options.secondWriterLimited ? books::Limits::SecondWriter() : options.limits);
        // The seed's orders of the two writers' transactions, until one breaks the books.
        books::TwoWriterRun run;
        for (int order = options.firstOrder;
             order < options.firstOrder + options.orders && !run.failure; ++order) {
          run = books::RunTwoWriters(templatePath, company, sequences,
                                     seed + 1000003ULL * static_cast<std::uint64_t>(order),
                                     options.verbose);
        }
        if (!run.failure) continue;
        ++failures;
        sequences.order = run.order;
        const std::string replay = books::ReplayText(sequences);
        const std::string file =
            options.work + "/two-writers-" + std::to_string(seed) + ".txt";
        std::ofstream(file) << "# seed " << seed << " (" << country << ")\n" << replay;
        std::cout << "seed " << seed << " (" << country << "): two writers broke the books\n"
                  << books::Describe(run.failure->violations)
                  << "replay (books-drive --country " << country << " --replay FILE; kept as "
                  << file << " with --keep):\n"
                  << replay;
        continue;
      }
      if (options.kills > 0) {
        const books::KillRound round =
            books::RunWithKills(templatePath, company, steps, seed, options.kills);
        kills += round.kills;
        chosenKills += round.chosenKills;
        if (!round.failure) continue;
        ++failures;
        std::cout << "seed " << seed << " (" << country
                  << "): the books broke after a kill at step " << round.failure->step + 1 << " ("
                  << round.failure->outcome << ")\n"
                  << books::Describe(round.failure->violations) << "steps:\n";
        // The steps the children finished with their resumes, then the one the kill hit.
        std::vector<books::Step> done = round.done;
        if (round.failure->outcome == "killed during this step") {
          done.push_back(steps[round.failure->step]);
        }
        PrintSteps(done);
        continue;
      }
      const auto failure = books::Replay(
          templatePath, company, steps, [&](std::size_t i, const std::string& outcome) {
            if (options.verbose)
              std::cout << "seed " << seed << " (" << country << ") step " << i + 1 << ": "
                        << books::Describe(steps[i]) << " -> " << outcome << "\n";
          });
      if (!failure) continue;
      ++failures;
      std::cout << "seed " << seed << " (" << country << "): the books broke after step "
                << failure->step + 1 << " (" << failure->outcome << ")\n"
                << books::Describe(failure->violations) << "steps:\n";
      PrintSteps(std::vector<books::Step>(steps.begin(), steps.begin() + failure->step + 1));
      const std::vector<books::Step> shortest =
          books::Shrink(templatePath, company, steps, *failure);
      std::cout << "shortest sequence that still breaks them (" << shortest.size() << " steps):\n";
      PrintSteps(shortest);
      const auto again = books::Replay(templatePath, company, shortest);
      if (again) std::cout << books::Describe(again->violations);
    }
    const books::JobCounts& jobs = books::Counts();
    const books::ReportCounts& reports = books::ReportCounts::Get();
    std::cout << "seeds " << options.first << "-" << last << ", " << options.steps
              << " steps each, " << kills << " kills survived (" << chosenKills
              << " at a chosen commit), " << jobs.imports << " imports, " << jobs.undos
              << " undos, " << jobs.yearChanges << " year changes through the job ("
              << jobs.yearCloses << " closing the year), " << jobs.forms << " form sequences, "
              << reports.neverBought << " forecasts past an asset never bought, "
              << reports.cancelled << " past a cancelled acquisition, " << reports.goneEarlier
              << " past an asset gone in an earlier year, " << books::ForecastPlanCounts::Get().compared
              << " forecast years held against the plan ("
              << books::ForecastPlanCounts::Get().rows << " rows, "
              << books::ForecastPlanCounts::Get().leftOut.size() << " left out: no later year), "
              << failures << " failed\n";
    if (!options.keep) std::filesystem::remove_all(options.work);
    return failures == 0 ? 0 : 1;
  } catch (const std::exception& error) {
    std::cerr << "books-drive: " << error.what() << "\n";
    return 2;
  }
}
