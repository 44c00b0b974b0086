/*
 * Does the posting paths on fresh copies of a company while a write, sync or lock fails, and
 * reports what the failure broke. RunFaultPasses replays a prefix to make two starting companies,
 * one before and one after a year change, and hands them to Passes. RunPath first shows that a
 * path works without a fault, then raises n until RunOnce finds that the path made fewer calls.
 * The passes share one work file, the process's record cache and one report, so they run one after
 * another.
 */
#include "reliability/books_faults.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "framework/persistent_collection_cache.h"
#include "host/data/sqlite_statement.h"
#include "reliability/books_company.h"
#include "reliability/fault_vfs.h"

namespace books {

namespace {

struct Path {
  const char* name;
  Step step;
  bool newYear = false;  // on the company changed into 2025 (a transfer moves earlier values)
};

// Two assets of the two classes, each acquired, a few days into the year; the paths are
// dated three weeks later.
const std::vector<Step> kPrefix = {
    {Action::kNewAsset, {0, 0, 0, 0}},
    {Action::kNewAsset, {1, 0, 0, 0}},
    {Action::kAcquisition, {0, 5000, 6, 3}},
    {Action::kAcquisition, {1, 7000, 6, 3}},
};

const std::vector<Path> kPaths = {
    {"acquisition", {Action::kAcquisition, {0, 3000, 6, 20}}},
    {"acquisition in USD", {Action::kAcquisition, {0, 3000, 0, 20}}},
    {"credit memo", {Action::kCreditMemo, {0, 50, 1, 20}}},
    {"total retirement", {Action::kRetirement, {0, 0, 0, 20}}},
    {"partial sale to a customer", {Action::kRetirement, {1, 1, 7, 20}}},
    {"manual depreciation", {Action::kManualDepreciation, {0, 0, 10, 20}}},
    {"cancellation", {Action::kCancellation, {1, 0, 0, 20}}},
    {"depreciation run", {Action::kRun, {30, 0, 0, 0}}},
    {"summarised run", {Action::kRun, {30, 1, 0, 0}}},
    {"year change", {Action::kYearChange, {0, 0, 0, 0}}},
    {"whole transfer", {Action::kTransfer, {0, 1, 0, 20}}, true},
    {"partial transfer of a piece", {Action::kTransfer, {0, 1, 1, 20}}, true},
    {"partial transfer of an amount", {Action::kTransfer, {1, 0, 2, 20}}, true},
};

bool Stored(QELtvbsCOM::ICompany& company, const std::string& sql, const std::string& key) {
  host::data::Statement statement(company, sql);
  statement.Bind(1, key);
  return statement.Step();
}

// What the outcome reports as done and the company does not hold; empty when it holds it.
std::string Unstored(QELtvbsCOM::ICompany& company, const std::string& outcome) {
  // The word after the prefix: "posted 5" gives "5". With no space after it, find returns npos and
  // substr takes the rest.
  const auto key = [&](const char* prefix) {
    const std::string rest = outcome.substr(std::string(prefix).size());
    return rest.substr(0, rest.find(' '));
  };
  // A refusal, a fault or a year change (its outcome starts with "changed ") matches none of the
  // three prefixes and gives an empty result; for those the books' check has to tell.
  if (outcome.rfind("posted ", 0) == 0 &&
      !Stored(company, "SELECT 1 FROM \"@KX_ODOC\" WHERE U_DocNum = ?", key("posted "))) {
    return "reported posted, not stored";
  }
  if (outcome.rfind("cancelled ", 0) == 0 &&
      !Stored(company, "SELECT 1 FROM \"@KX_ODOC\" WHERE U_DocNum = ? AND U_Canceled = 'Y'",
              key("cancelled "))) {
    return "reported cancelled, not stored";
  }
  if (outcome.rfind("run ", 0) == 0 &&
      !Stored(company, "SELECT 1 FROM \"@KX_ODRN\" WHERE CAST(U_RunID AS TEXT) = ?", key("run "))) {
    return "reported run, not stored";
  }
  return "";
}

class Passes {
 public:
  Passes(std::string work, std::string prepared, std::string changed,
         std::function<void(const std::string&)> progress,
         std::chrono::steady_clock::time_point deadline)
      : work_(std::move(work)),
        prepared_(std::move(prepared)),
        changed_(std::move(changed)),
        progress_(std::move(progress)),
        deadline_(deadline) {}

  void RunPath(const Path& path, int stride, int lockStride) {
    if (TimeUp()) return;
    // A path that is refused or finds nothing to do would exercise no posting under the faults, so
    // that is a failure in itself.
    if (!Succeeds(path)) {
      report_.failures.push_back(std::string(path.name) + ": does not post without a fault");
      return;
    }
    for (FaultKind kind : {FaultKind::kWrite, FaultKind::kSync, FaultKind::kLock}) {
      const int step = kind == FaultKind::kLock ? lockStride : stride;
      // A stride of 0 leaves the kind out; without this n would stay at 1 and the same pass would
      // repeat.
      if (step <= 0) continue;
      // With a stride of 3 and a path of 7 writes, n is 1, 4 and 7; at 10 nothing fires, RunOnce
      // returns false and the next kind begins.
      for (int n = 1; !TimeUp(); n += step) {
        if (!RunOnce(path, kind, n)) break;
      }
    }
  }

  FaultReport Report() { return std::move(report_); }

 private:
  bool TimeUp() {
    // Once set, stopped stays set, so the loops over n, kinds and paths run out without another
    // pass.
    if (std::chrono::steady_clock::now() >= deadline_) report_.stopped = true;
    return report_.stopped;
  }

  bool Succeeds(const Path& path) {
    CopyCompany(path.newYear ? changed_ : prepared_, work_);
    Persistence::CDBRecordCache::ClearAllCaches();
    const std::string outcome = Driver(OpenCompany(work_)).Do(path.step);
    Persistence::CDBRecordCache::ClearAllCaches();
    return outcome.rfind("refused", 0) != 0 && outcome.rfind("fault", 0) != 0 &&
           outcome != "nothing to do";
  }

  // One pass with the n-th call failing; false when the path made fewer calls than n.
  bool RunOnce(const Path& path, FaultKind kind, int n) {
    CopyCompany(path.newYear ? changed_ : prepared_, work_);
    Persistence::CDBRecordCache::ClearAllCaches();
    std::string outcome;
    bool fired = false;
    {
      // The inner block closes the driver and the company before the check, which then reads what
      // reached the file rather than what this connection held.
      const auto company = OpenCompany(work_);
      Driver driver(company);
      // Armed after opening, so the fault hits the calls of the step and not those of opening the
      // company.
      InjectFault(kind, n);
      outcome = driver.Do(path.step);
      // Asked before disarming. As n counts from 1, 0 matches no call, and the reopening and
      // checking below meet a healthy disk.
      fired = FaultFired();
      InjectFault(kind, 0);
    }
    Persistence::CDBRecordCache::ClearAllCaches();
    if (!fired) return false;
    ++report_.injected;
    const std::string where =
        std::string(path.name) + ", " + NameOf(kind) + " " + std::to_string(n) + ": ";
    if (progress_) progress_(where + outcome);
    // A fault can stop a cancellation before its entry is reversed; the user would still do that
    // step, so it is done before the books are judged.
    const auto company = OpenCompany(work_);
    Driver(company).CompleteReversals();
    Persistence::CDBRecordCache::ClearAllCaches();
    std::vector<std::string> broken;
    if (outcome.rfind("fault:", 0) == 0) broken.push_back(outcome);
    if (outcome == "refused:") broken.push_back("refused without a reason");
    const std::string unstored = Unstored(*company, outcome);
    if (!unstored.empty()) broken.push_back(unstored + " (" + outcome + ")");
    for (const Violation& violation : CheckBooks(company)) {
      broken.push_back(violation.invariant + ": " + violation.rows);
    }
    Persistence::CDBRecordCache::ClearAllCaches();
    for (const std::string& what : broken) report_.failures.push_back(where + what);
    return true;
  }

  std::string work_;
  std::string prepared_;
  std::string changed_;
  std::function<void(const std::string&)> progress_;
  std::chrono::steady_clock::time_point deadline_;
  FaultReport report_;
};

}  // namespace

FaultReport RunFaultPasses(const std::string& templatePath, const std::string& work, int stride,
                           int lockStride,
                           const std::function<void(const std::string&)>& progress,
                           std::chrono::steady_clock::time_point deadline) {
  const std::string prepared = work + ".prepared";
  const std::string changed = work + ".changed";
  std::vector<Step> prefix = kPrefix;
  // The prefix grows by a year change at the end of a round: four steps make `prepared`, five make
  // `changed`. Both replays start from the template.
  for (const std::string* copy : {&prepared, &changed}) {
    if (Replay(templatePath, work, prefix)) {
      return FaultReport{0, {"the prefix of the posting paths breaks the books"}};
    }
    Persistence::CDBRecordCache::ClearAllCaches();
    std::filesystem::copy_file(work, *copy, std::filesystem::copy_options::overwrite_existing);
    prefix.push_back({Action::kYearChange, {0, 0, 0, 0}});
  }
  Passes passes(work, prepared, changed, progress, deadline);
  for (const Path& path : kPaths) passes.RunPath(path, stride, lockStride);
  std::filesystem::remove(prepared);
  std::filesystem::remove(changed);
  return passes.Report();
}

}  // namespace books
