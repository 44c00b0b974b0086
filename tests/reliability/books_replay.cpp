#include "reliability/books_replay.h"

#include <array>
#include <memory>
#include <utility>

#include "framework/persistent_collection_cache.h"
#include "reliability/books_company.h"
#include "reliability/books_reports.h"

namespace books {

namespace {

constexpr char kSecondWriter[] = "writer 2: ";

}  // namespace

std::optional<ReplayStep> ParseReplayStep(const std::string& line) {
  ReplayStep replayStep;
  std::string text = line;
  const auto marker = text.find(kSecondWriter);
  if (marker != std::string::npos) {
    replayStep.writer = 2;
    text.erase(0, marker + sizeof kSecondWriter - 1);
  }
  const std::optional<Step> step = ParseStep(text);
  if (!step) return std::nullopt;
  replayStep.step = *step;
  return replayStep;
}

std::string Describe(const ReplayStep& step) {
  return (step.writer == 2 ? kSecondWriter : "") + Describe(step.step);
}

std::optional<Failure> ReplayWriters(
    const std::string& templatePath, const std::string& work, const std::vector<ReplayStep>& steps,
    const std::function<void(std::size_t, const std::string&)>& onStep) {
  CopyCompany(templatePath, work);
  const auto company = OpenCompany(work);
  // Both writers start on the empty company, so that each clock starts on its first day.
  std::array<std::unique_ptr<Driver>, 2> drivers = {std::make_unique<Driver>(company),
                                                    std::make_unique<Driver>(company)};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    std::unique_ptr<Driver>& driver = drivers[steps[i].writer == 2 ? 1 : 0];
    if (steps[i].step.action == Action::kResume) {
      Persistence::CDBRecordCache::ClearAllCaches();
      driver = std::make_unique<Driver>(company);
    }
    std::string outcome = driver->Do(steps[i].step);
    if (onStep) onStep(i, outcome);
    Persistence::CDBRecordCache::ClearAllCaches();
    std::vector<Violation> violations = CheckBooks(company);
    for (Violation& violation : CheckReports(company)) violations.push_back(std::move(violation));
    if (outcome == "refused:") outcome = "fault: refused without a reason";
    if (outcome.rfind("fault:", 0) == 0) violations.insert(violations.begin(), {"action", outcome});
    if (!violations.empty()) return Failure{i, outcome, std::move(violations)};
  }
  return std::nullopt;
}

}  // namespace books
