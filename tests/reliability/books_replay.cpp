#include "reliability/books_replay.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "addon/base/transaction_frame.h"
#include "framework/persistent_collection_cache.h"
#include "reliability/books_company.h"
#include "reliability/books_reports.h"

namespace books {

namespace {

constexpr char kSecondWriter[] = "writer 2: ";
constexpr char kSecondWriterMeanwhile[] = "writer 2 meanwhile: ";

// An outcome that gives no reason for a refusal is a fault.
std::string Judged(std::string outcome) {
  return outcome == "refused:" ? "fault: refused without a reason" : outcome;
}

// Runs the first writer's step with the second writer's step just before the first's write
// begins (after it, when the first writes nothing); both outcomes.
std::string DoWithMeanwhile(Driver& first, const Step& step, Driver& second,
                            const Step& meanwhile) {
  std::string other;
  KXSetBeforeTransactionStartForTesting([&] { other = second.Do(meanwhile); });
  const std::string outcome = first.Do(step);
  KXSetBeforeTransactionStartForTesting(nullptr);
  if (other.empty()) other = second.Do(meanwhile);
  return Judged(outcome) + " (meanwhile writer 2: " + Judged(other) + ")";
}

}  // namespace

std::optional<ReplayStep> ParseReplayStep(const std::string& line) {
  ReplayStep replayStep;
  std::string text = line;
  for (const std::string marker : {kSecondWriter, kSecondWriterMeanwhile}) {
    const auto found = text.find(marker);
    if (found == std::string::npos) continue;
    replayStep.writer = 2;
    replayStep.meanwhile = marker == kSecondWriterMeanwhile;
    text.erase(0, found + marker.size());
    break;
  }
  const std::optional<Step> step = ParseStep(text);
  if (!step) return std::nullopt;
  replayStep.step = *step;
  return replayStep;
}

std::string Describe(const ReplayStep& step) {
  const char* writer = step.meanwhile ? kSecondWriterMeanwhile : kSecondWriter;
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
  std::array<std::unique_ptr<Driver>, 2> drivers = {
      std::make_unique<Driver>(company, meanwhile),
      std::make_unique<Driver>(secondCompany, meanwhile)};
  std::optional<Step> pending;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const int writer = steps[i].writer == 2 ? 1 : 0;
    std::unique_ptr<Driver>& driver = drivers[writer];
    if (steps[i].meanwhile) {
      pending = steps[i].step;
      if (onStep) onStep(i, "waits for the first writer's next step");
      continue;
    }
    if (steps[i].step.action == Action::kResume) {
      Persistence::CDBRecordCache::ClearAllCaches();
      driver = std::make_unique<Driver>(companies[writer], meanwhile);
    }
    std::string outcome = pending && writer == 0
                              ? DoWithMeanwhile(*driver, steps[i].step, *drivers[1], *pending)
                              : driver->Do(steps[i].step);
    if (writer == 0) pending.reset();
    if (onStep) onStep(i, outcome);
    Persistence::CDBRecordCache::ClearAllCaches();
    std::vector<Violation> violations = CheckBooks(company);
    for (Violation& violation : CheckReports(company)) violations.push_back(std::move(violation));
    outcome = Judged(outcome);
    if (outcome.find("fault:") != std::string::npos) {
      violations.insert(violations.begin(), {"action", outcome});
    }
    if (!violations.empty()) return Failure{i, outcome, std::move(violations)};
  }
  return std::nullopt;
}

}  // namespace books
