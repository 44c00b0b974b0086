#include "reliability/books_replay.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "addon/base/transaction_frame.h"
#include "common/statement_trigger.h"
#include "framework/persistent_collection_cache.h"
#include "reliability/books_company.h"
#include "reliability/books_forecast_plan.h"
#include "reliability/books_reports.h"

namespace books {

namespace {

constexpr char kSecondWriter[] = "writer 2: ";
constexpr char kSecondWriterMeanwhile[] = "writer 2 meanwhile: ";
constexpr char kSecondWriterAtRead[] = "writer 2 meanwhile at read ";
constexpr char kSecondWriterAtTransaction[] = "writer 2 meanwhile at transaction ";

// An outcome that gives no reason for a refusal is a fault.
std::string Judged(std::string outcome) {
  return outcome == "refused:" ? "fault: refused without a reason" : outcome;
}

// Runs the first writer's step on its connection with the second writer's step just before the
// first's n-th read of an asset's rows, or else just before the first's write begins (after it,
// when the first writes nothing); both outcomes.
std::string DoWithMeanwhile(Driver& first, QELtvbsCOM::ICompany& company, const Step& step,
                            Driver& second, const ReplayStep& meanwhile) {
  std::string other;
  bool done = false;
  const auto doOther = [&] {
    if (std::exchange(done, true)) return;
    // The second writer's own write must not start it again.
    KXSetBeforeTransactionStartForTesting(nullptr);
    other = second.Do(meanwhile.step);
  };
  std::optional<test_support::StatementTrigger> atRead;
  if (meanwhile.atRead > 0) {
    atRead.emplace(company.Connection(), meanwhile.atRead, test_support::TouchesAssetRows, doOther);
  }
  long starts = 0;
  std::function<void()> beforeStart = [&] {
    if (++starts >= meanwhile.atTransaction) return doOther();
    KXSetBeforeTransactionStartForTesting(beforeStart);
  };
  KXSetBeforeTransactionStartForTesting(beforeStart);
  const std::string outcome = first.Do(step);
  KXSetBeforeTransactionStartForTesting(nullptr);
  atRead.reset();
  doOther();
  return Judged(outcome) + " (meanwhile writer 2: " + Judged(other) + ")";
}

}  // namespace

std::optional<ReplayStep> ParseReplayStep(const std::string& line) {
  ReplayStep replayStep;
  std::string text = line;
  for (const std::string marker :
       {kSecondWriter, kSecondWriterMeanwhile, kSecondWriterAtRead, kSecondWriterAtTransaction}) {
    const auto found = text.find(marker);
    if (found == std::string::npos) continue;
    replayStep.writer = 2;
    replayStep.meanwhile = marker != kSecondWriter;
    text.erase(0, found + marker.size());
    if (marker == kSecondWriterAtRead || marker == kSecondWriterAtTransaction) {
      std::size_t digits = 0;
      (marker == kSecondWriterAtRead ? replayStep.atRead : replayStep.atTransaction) =
          std::stol(text, &digits);
      text.erase(0, text.find(": ", digits) + 2);
    }
    break;
  }
  const std::optional<Step> step = ParseStep(text);
  if (!step) return std::nullopt;
  replayStep.step = *step;
  return replayStep;
}

std::string Describe(const ReplayStep& step) {
  std::string writer = step.meanwhile ? kSecondWriterMeanwhile : kSecondWriter;
  if (step.atRead > 0) writer = kSecondWriterAtRead + std::to_string(step.atRead) + ": ";
  if (step.atTransaction > 0) {
    writer = kSecondWriterAtTransaction + std::to_string(step.atTransaction) + ": ";
  }
  return (step.writer == 2 ? writer : "") + Describe(step.step);
}

std::optional<Failure> ReplayWriters(
    const std::string& templatePath, const std::string& work, const std::vector<ReplayStep>& steps,
    const std::function<void(std::size_t, const std::string&)>& onStep) {
  CopyCompany(templatePath, work);
  const auto company = OpenCompany(work);
  // A second writer who works while the first does gets a connection of its own.
  const bool meanwhile = std::any_of(steps.begin(), steps.end(),
                                     [](const ReplayStep& step) { return step.meanwhile; });
  const auto secondCompany = meanwhile ? OpenCompany(work) : company;
  const std::array<std::shared_ptr<QELtvbsCOM::ICompany>, 2> companies = {company, secondCompany};
  // Both writers start on the empty company, so that each clock starts on its first day; with
  // a step meanwhile each works as beside another writer.
  // The second writer works only at the steps it is given: the first may import.
  std::array<std::unique_ptr<Driver>, 2> drivers = {
      std::make_unique<Driver>(company, meanwhile, true),
      std::make_unique<Driver>(secondCompany, meanwhile)};
  std::optional<ReplayStep> pending;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const int writer = steps[i].writer == 2 ? 1 : 0;
    std::unique_ptr<Driver>& driver = drivers[writer];
    if (steps[i].meanwhile) {
      pending = steps[i];
      if (onStep) onStep(i, "waits for the first writer's next step");
      continue;
    }
    if (steps[i].step.action == Action::kResume) {
      Persistence::CDBRecordCache::ClearAllCaches();
      driver = std::make_unique<Driver>(companies[writer], meanwhile, writer == 0);
    }
    std::string outcome = pending && writer == 0 ? DoWithMeanwhile(*driver, *company, steps[i].step,
                                                                   *drivers[1], *pending)
                                                 : driver->Do(steps[i].step);
    if (writer == 0) pending.reset();
    if (onStep) onStep(i, outcome);
    Persistence::CDBRecordCache::ClearAllCaches();
    std::vector<Violation> violations = CheckBooks(company);
    for (Violation& violation : CheckReports(company)) violations.push_back(std::move(violation));
    if (ComparesForecastAfter(steps[i].step)) {
      for (Violation& violation : CheckForecastAgainstPlan(company, work + ".forecast"))
        violations.push_back(std::move(violation));
    }
    for (const std::unique_ptr<Driver>& writer : drivers) {
      for (Violation& violation : writer->Twins()) violations.push_back(std::move(violation));
    }
    outcome = Judged(outcome);
    if (outcome.find("fault:") != std::string::npos) {
      violations.insert(violations.begin(), {"action", outcome});
    }
    if (!violations.empty()) return Failure{i, outcome, std::move(violations)};
  }
  return std::nullopt;
}

}  // namespace books
