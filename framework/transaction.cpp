#include "framework/transaction.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "framework/log.h"
#include "host/data/company.h"
#include "platform/com_error.h"

namespace Persistence {

namespace detail {

struct TransactionLevel {
  int depth = 0;  // the company's transaction depth while this level is the innermost
  bool open = true;
};
}  // namespace detail

namespace {

using detail::TransactionLevel;
using QELtvbsCOM::ICompany;
using QELtvbsCOM::TransactionEnd;

// The levels the framework opened on one company, outermost first.
struct CompanyLevels {
  std::weak_ptr<ICompany> company;
  const ICompany* address = nullptr;
  std::vector<std::shared_ptr<TransactionLevel>> stack;
};

std::vector<CompanyLevels>& Registry() {
  static std::vector<CompanyLevels> registry;
  return registry;
}

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

CompanyLevels& LevelsOf(const std::shared_ptr<ICompany>& company) {
  std::vector<CompanyLevels>& registry = Registry();
  std::erase_if(registry, [](const CompanyLevels& levels) { return levels.company.expired(); });
  for (CompanyLevels& levels : registry) {
    if (levels.address == company.get()) return levels;
  }
  registry.push_back(CompanyLevels{company, company.get(), {}});
  return registry.back();
}

void Forget(CompanyLevels& levels, const std::shared_ptr<TransactionLevel>& level) {
  level->open = false;
  std::erase(levels.stack, level);
}

void RollBackCompanyLevel(ICompany& company) { company.EndTransaction(TransactionEnd::RollBack); }

HRESULT FailureCode(const _com_error& error) {
  return FAILED(error.Error()) ? error.Error() : E_FAIL;
}

// Rolls back every level inside `level`: the framework's own (marking them ended) and any
// the company holds beyond them.
void RollBackInnerLevels(ICompany& company, CompanyLevels& levels,
                         const std::shared_ptr<TransactionLevel>& level) {
  while (!levels.stack.empty() && levels.stack.back() != level) {
    levels.stack.back()->open = false;
    levels.stack.pop_back();
  }
  while (company.TransactionDepth() > level->depth) {
    CNQLogFile::Write(NQLogLevel::kWarning, 0, "CNQTransaction",
                      "Transaction level " + std::to_string(company.TransactionDepth()) +
                          " was still open inside level " + std::to_string(level->depth) +
                          "; it is rolled back");
    RollBackCompanyLevel(company);
  }
}

HRESULT EndLevel(ICompany& company, CompanyLevels& levels,
                 const std::shared_ptr<TransactionLevel>& level, TransactionEnd how) {
  const bool commit = how == TransactionEnd::Commit;
  if (!level->open) return commit ? NQ_E_TRANSACTION_ENDED : S_FALSE;
  try {
    RollBackInnerLevels(company, levels, level);
  } catch (const _com_error& error) {
    // The database refused to undo the inner work: nothing of this level may be committed.
    if (commit) {
      try {
        RollBackCompanyLevel(company);
      } catch (const _com_error&) {
      }
    }
    Forget(levels, level);
    return FailureCode(error);
  }
  if (company.TransactionDepth() < level->depth) {
    Forget(levels, level);  // ended under us (by the database after an error, or by the host)
    return commit ? NQ_E_TRANSACTION_ENDED : S_FALSE;
  }
  try {
    if (commit) {
      company.EndTransaction(how);
    } else {
      RollBackCompanyLevel(company);
    }
  } catch (const _com_error& error) {
    if (commit && company.TransactionDepth() >= level->depth) {
      try {
        RollBackCompanyLevel(company);
      } catch (const _com_error&) {
      }
    }
    Forget(levels, level);
    return FailureCode(error);
  }
  Forget(levels, level);
  return S_OK;
}

}  // namespace

CNQTransaction::CNQTransaction(StartToken, std::shared_ptr<ICompany> company,
                               std::shared_ptr<TransactionLevel> level)
    : company_(std::move(company)), level_(std::move(level)) {}

CNQTransaction::~CNQTransaction() {
  if (!level_->open) return;
  try {
    Rollback();
  } catch (...) {
    // Destructors do not throw; the company's own close rolls back what is left.
  }
}

HRESULT CNQTransaction::Commit() {
  std::lock_guard lock(RegistryMutex());
  return EndLevel(*company_, LevelsOf(company_), level_, TransactionEnd::Commit);
}

HRESULT CNQTransaction::Rollback() {
  std::lock_guard lock(RegistryMutex());
  return EndLevel(*company_, LevelsOf(company_), level_, TransactionEnd::RollBack);
}

bool CNQTransaction::IsOpen() const { return level_->open; }

int CNQTransaction::GetLevel() const { return level_->depth; }

std::shared_ptr<CNQTransaction> CNQTransactionManager::Start(
    const std::shared_ptr<ICompany>& company) {
  if (!company) throw _com_error(E_INVALIDARG, "CNQTransactionManager::Start without a company");
  std::lock_guard lock(RegistryMutex());
  CompanyLevels& levels = LevelsOf(company);
  company->StartTransaction();
  auto level = std::make_shared<TransactionLevel>();
  level->depth = company->TransactionDepth();
  // Levels nest: one of ours at this depth or deeper was ended behind its back.
  while (!levels.stack.empty() && levels.stack.back()->depth >= level->depth) {
    Forget(levels, levels.stack.back());
  }
  levels.stack.push_back(level);
  return std::make_shared<CNQTransaction>(CNQTransaction::StartToken{}, company, level);
}

}  // namespace Persistence
