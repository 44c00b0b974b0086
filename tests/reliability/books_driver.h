// Random user sequences on a company, through the add-on's own business objects (the calls the
// forms make) and jobs: assets, acquisitions, credit memos, retirements, transfers, manual
// depreciation, cancellations, depreciation runs, year changes, bad input, the master-data
// import and its undo, changes of an asset's life or type (also after partial retirements of the
// year), documents of several lines, retirements dated back before a run (then a run), a
// write-up before a total retirement that reverses the year's depreciation, a manual
// depreciation in one area that does not post to the ledger, deleting an asset,
// retirements in the period a run reached (in calendars of months, quarters and thirteen
// periods, by the seed's company), partial transfers of assets written down to zero,
// a change of a determination's expense account, of a class's determination and of an asset's
// project (each also beside another writer's run), special depreciation then a retirement (also
// with a manual special depreciation beside the automatic one: two pools on one asset) and
// special depreciation in an area that does not post then a year change and a transfer,
// the year change made again, and (drawn on request) parts of assets retired or transferred
// beside twins that held only those pieces from the start, with the books' checker, the
// reports' check and the twins' comparison after every step.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "addon/documents/transfer_lines.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "host/data/company.h"
#include "reliability/books_check.h"

namespace books {

enum class Action {
  kNewAsset,
  kAcquisition,
  kCreditMemo,
  kRetirement,
  kTransfer,
  kManualDepreciation,
  kCancellation,
  kRun,
  kYearChange,
  kBadInput,
  kImport,
  kImportUndo,
  kAssetChange,
  kYearChangeJob,
  kSeveralLines,
  kRetirementsThenChange,
  kBackDatedRetirement,
  kAssetDelete,
  kWriteUpThenRetirement,
  kRetirementInARunPeriod,
  kWrittenDownTransfer,
  kConfigChange,
  kSpecialThenRetirement,
  kSpecialElsewhereThenTransfer,
  kClassDeterminationChange,
  kProjectAssignment,
  kSpecialTypeAfterWriteDown,
  kRepeatedYearChange,
  kManualDepreciationElsewhere,
  // The twin steps (books_twins.h), drawn only with Limits::twins.
  kTwins,
  kResume,  // never drawn: the user starts the program again (a new driver, as after a kill)
};

// One user action with the random draws that choose its asset, amounts, date and variant; the
// draws pick among what the company holds when the step runs, so any subsequence still runs.
struct Step {
  Action action;
  std::uint32_t draws[4];
};

// What a set of steps leaves out.
struct Limits {
  // The second writer's limits beside a first one (--second-writer-limited): new assets,
  // acquisitions, runs, bad input and changes of what runs post by (no year change).
  static Limits SecondWriter();

  std::set<Action> actions;        // never drawn
  bool partialRetirements = true;  // false: retirements are total
  // The twin steps drawn too: pieces apart beside their twins, compared after every step (off:
  // the sequences of the steps before them).
  bool twins = false;
};

// The steps of a seed within the limits.
std::vector<Step> MakeSteps(std::uint64_t seed, int count, const Limits& limits = {});

std::string Describe(const Step& step);

// Makes the current transfer line a partial transfer of the quantity or, with no quantity, of
// the amount of the document date's fiscal year, as the form does; the calculation's failure,
// if any.
HRESULT MakePartialTransfer(CKXTransferPostings_Lines& lines, const CNQDateTime& date,
                            CNQCurrency quantity, CNQCurrency amount = CNQCurrency());

// The step that Describe printed ("retirement [1 2 3 4]", a leading "12. " ignored); nullopt for
// another text.
std::optional<Step> ParseStep(const std::string& text);

// Does steps on one company.
class Driver {
 public:
  // `shared`: another writer works on the company too, so a refused input is not held to
  // leaving the tables as they were (the other writer's rows come and go).
  explicit Driver(std::shared_ptr<QELtvbsCOM::ICompany> company, bool shared = false)
      : Driver(std::move(company), shared, !shared) {}
  // `imports`: the import steps run (the company in transfer mode meanwhile, which no other user
  // may see: a replay whose second user works only at steps it names).
  Driver(std::shared_ptr<QELtvbsCOM::ICompany> company, bool shared, bool imports);
  ~Driver();

  // Does the step; what happened ("posted 5", "refused: <messages>"). A bad input that is not
  // refused, or that leaves rows behind, and an exception are reported as "fault: " outcomes.
  std::string Do(const Step& step);

  // Each pair of twins the driver holds that is no longer twins (books_twins.h).
  std::vector<Violation> Twins();

  // Reverses the entries of cancelled documents that have no reversal yet (the user's step in
  // the host after a cancellation, left undone when a process was killed between the two).
  void CompleteReversals();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// What went wrong at which step of a replay.
struct Failure {
  std::size_t step = 0;  // index of the step after which the books broke
  std::string outcome;
  std::vector<Violation> violations;
};

// Runs the steps on a fresh copy of the template at `work`, checking the books after each.
// `onStep` (if given) sees each step's index and outcome.
std::optional<Failure> Replay(
    const std::string& templatePath, const std::string& work, const std::vector<Step>& steps,
    const std::function<void(std::size_t, const std::string&)>& onStep = nullptr);

// The shortest subsequence found that still fails with the same invariant.
std::vector<Step> Shrink(const std::string& templatePath, const std::string& work,
                         std::vector<Step> steps, const Failure& failure);

}  // namespace books
