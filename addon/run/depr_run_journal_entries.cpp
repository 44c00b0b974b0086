/*
 * Turns the run's total rows into journal entries of the host in two passes over the same rows
 * object. BuildEntries checks the rows, gathers their lines in memory in a Batch and links each
 * row with amounts to its entry through JournalEntryRef. AddEntries then nets the lines, hands
 * them to the host, adds the entries one by one and follows that link back to write each entry's
 * number into its rows. A failure comes back as E_FAIL; a missing account or a host error also
 * fills the last-error members, which a later success does not clear.
 */
#include "addon/run/depr_run_journal_entries.h"

#include <utility>
#include <vector>

#include "addon/base/common.h"
#include "addon/hostdata/journal_entry_log.h"
#include "addon/hostdata/journal_lines.h"
#include "addon/run/run_messages.h"
#include "framework/languages.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "host/data/company.h"
#include "host/data/journal_entry.h"

using QELtvbsCOM::IJournalEntry;

namespace {

// A line with a debit and a credit keeps only the difference, on the larger side.
void NetLines(std::vector<KXJournalLine>& lines) {
  // Both sides are filled when amounts of opposite direction met on one account's line. Debit 100
  // and credit 130 become credit 30 alone; equal sides take the else branch and both end at zero.
  for (KXJournalLine& line : lines) {
    if (line.debit.IsZero() || line.credit.IsZero()) continue;
    if (line.debit < line.credit) {
      line.credit -= line.debit;
      line.debit = CNQCurrency();
    } else {
      line.debit -= line.credit;
      line.credit = CNQCurrency();
    }
  }
}

}  // namespace

// Carries the work of one PostGLDocuments call from the first pass to the second. It is a local of
// that call, so an early return drops the entries not yet added.
struct CKXDeprRunJournalEntries::Batch {
  // An entry of an account determination with its lines, exact until the entry is added.
  struct Entry {
    int acctDetn;
    std::shared_ptr<IJournalEntry> entry;
    std::vector<KXJournalLine> lines;
  };
  // Entry per account determination, in order of first appearance.
  std::vector<Entry> entries;

  // The pointer leads into the vector and holds only until the next emplace_back, so BuildEntries
  // looks it up afresh for each row.
  Entry* Find(int acctDetn) {
    for (Entry& entry : entries) {
      if (entry.acctDetn == acctDetn) return &entry;
    }
    return nullptr;
  }
};

CKXDeprRunJournalEntries::CKXDeprRunJournalEntries(std::shared_ptr<QELtvbsCOM::ICompany> company)
    : company_(std::move(company)) {}

// Has to run before any further host call, so that the code and text kept are those of the call
// that failed.
void CKXDeprRunJournalEntries::TakeHostError() {
  last_error_number_ = company_->LastErrorCode();
  last_error_message_ = company_->LastErrorText();
}

HRESULT CKXDeprRunJournalEntries::PostGLDocuments(const CKXDeprRunParams& params,
                                                  CKXDeprRunValues& rows) {
  CLogBase<CReturnValue<long>> scope("CKXDeprRun::PostGLDocuments", GetLogContext(), false, S_OK);
  try {
    Batch batch;
    const HRESULT built = BuildEntries(params, rows, batch);
    if (FAILED(built)) return scope.SetReturnValue(built);
    return scope.SetReturnValue(AddEntries(rows, batch));
  } catch (...) {
    scope.LogError("Exception caught.");
    return scope.SetReturnValue(E_FAIL);
  }
}

// Null means the host gave no entry, and the flag is then left untouched. An exception from the
// user fields is not passed on but reported through the flag, with the entry still returned.
std::shared_ptr<IJournalEntry> CKXDeprRunJournalEntries::NewEntry(const CKXDeprRunParams& params,
                                                                  bool& userFieldsSet) {
  auto entry = company_->GetBusinessObjectAs<IJournalEntry>(QELtvbsCOM::oJournalEntries);
  if (!entry) return nullptr;
  entry->ReferenceDate = params.GetPostDate().GetOleDate();
  entry->TaxDate = params.GetPostDate().GetOleDate();
  entry->Memo = params.GetRemark();
  entry->Reference = "/HMXFA/";
  try {
    entry->UserFields().Item("U_KX_TCODE").SetValue(_variant_t(std::string("RUN")));
    entry->UserFields().Item("U_KX_REF").SetValue(_variant_t(std::to_string(params.GetRunID())));
    userFieldsSet = true;
  } catch (...) {
    userFieldsSet = false;
  }
  return entry;
}

HRESULT CKXDeprRunJournalEntries::BuildEntries(const CKXDeprRunParams& params,
                                               CKXDeprRunValues& rows, Batch& batch) {
  CLogBase<CReturnValue<long>> scope("CKXDeprRun::PostGLDocuments", GetLogContext(), false, S_OK);
  // Remembers a failure that does not stop the loop, such as user fields that could not be set.
  // The remaining rows are still gone through, but the E_FAIL at the end keeps PostGLDocuments
  // from adding the batch.
  HRESULT result = S_OK;
  for (long i = 0; i < rows.GetCount(); ++i) {
    CKXDeprRunPostingDetailCntr& row = rows.GetItem(i);
    // The credits decide whether a row is skipped, while CheckGLAccounts goes by the debits: this
    // relies on a row carrying the same amount on both sides.
    if (row.GetCredit().IsZero() && row.GetCredSpDp().IsZero()) {
      row.SetGLDocNum("");
      scope.LogDbg0("No values. DeprArea=%d, AcctDetn=%d.\n", row.GetDprArID(), row.GetAcctDetn());
      continue;
    }
    const HRESULT checked = CheckGLAccounts(row);
    if (FAILED(checked)) return checked;  // nothing added yet: the entries are dropped
    Batch::Entry* found = batch.Find(row.GetAcctDetn());
    if (!found) {
      bool userFieldsSet = false;
      std::shared_ptr<IJournalEntry> entry = NewEntry(params, userFieldsSet);
      if (!entry) {
        scope.LogError("GetBusinessObject(QELtvbsCOM::oJournalEntries) failed.");
        TakeHostError();
        scope.LogError("RQ-API: ErrNo=%d, ErrMsg=%s.", last_error_number_, last_error_message_);
        return E_FAIL;
      }
      if (!userFieldsSet) {
        scope.LogError("Access to JournalEntry UDF failed!");
        result = E_FAIL;
      }
      found = &batch.entries.emplace_back(Batch::Entry{row.GetAcctDetn(), std::move(entry), {}});
    }
    if (FAILED(AddRowLines(found->lines, row))) result = E_FAIL;
    // Rows with the same account determination share one entry, so all of them later receive the
    // same number.
    row.JournalEntryRef = found->entry;
  }
  return result;
}

HRESULT CKXDeprRunJournalEntries::AddRowLines(std::vector<KXJournalLine>& entryLines,
                                              const CKXDeprRunPostingDetailCntr& row) {
  struct Line {
    KXPostingSide side;
    const std::string& account;
    const CNQCurrency& amount;
    bool costAccounting;
    const std::string& project;
    const std::string& distrRule;
  };
  // The table below holds references, not copies, so the empty text needs an object that outlives
  // it.
  static const std::string kNone;
  // Zero amounts are dropped by AddGLDocLine: a row with 100 ordinary and no special depreciation
  // yields two lines, not four.
  const Line lines[] = {
      {KXPostingSide::kDebit, row.GetAcOrdDp(), row.GetDebit(), true, row.OrdProject,
       row.OrdDistrRule},
      {KXPostingSide::kCredit, row.GetAcBalanc(), row.GetCredit(), false, kNone, kNone},
      {KXPostingSide::kDebit, row.GetAcSpeDp(), row.GetDebiSpDp(), true, row.SpecProject,
       row.SpecDistrRule},
      {KXPostingSide::kCredit, row.GetAcSpeBal(), row.GetCredSpDp(), false, kNone, kNone},
  };
  HRESULT result = S_OK;
  for (const Line& line : lines) {
    if (FAILED(AddGLDocLine(entryLines, line.side, line.account, line.amount,
                            line.costAccounting, line.project, line.distrRule))) {
      result = E_FAIL;
    }
  }
  return result;
}

HRESULT CKXDeprRunJournalEntries::AddEntries(CKXDeprRunValues& rows, Batch& batch) {
  CLogBase<CReturnValue<long>> scope("CKXDeprRun::PostGLDocuments", GetLogContext(), false, S_OK);
  for (auto& [acctDetn, entry, lines] : batch.entries) {
    // Netting waits for this pass because, while rows are still being read, another one may add to
    // the opposite side of a line.
    NetLines(lines);
    KXWriteJournalLines(lines, entry->Lines());
    // Logged before Add, so that an entry the host refuses is in the log too.
    LogGLDocument(*entry);
    if (entry->Add() != 0) {
      TakeHostError();
      scope.LogError("Posting of Journal Entry failed: ErrNo=%d, ErrMsg=%s.", last_error_number_,
                     last_error_message_);
      return E_FAIL;
    }
    // Read before the next entry is added, so that the key belongs to this one.
    const std::string number = company_->NewObjectKey();
    for (long i = 0; i < rows.GetCount(); ++i) {
      CKXDeprRunPostingDetailCntr& row = rows.GetItem(i);
      if (row.JournalEntryRef == entry) row.SetGLDocNum(number);
    }
    // Must follow the loop above, which finds the rows by comparing with this pointer.
    entry.reset();
  }
  return S_OK;
}

// Reports the first gap only, in the order ordinary balance, ordinary expense, special balance,
// special expense. Accounts of a zero amount may stay empty. The message number doubles as the
// last error number.
HRESULT CKXDeprRunJournalEntries::CheckGLAccounts(const CKXDeprRunPostingDetailCntr& row) {
  long missing = 0;
  if (!row.GetDebit().IsZero()) {
    if (row.GetAcBalanc().empty()) {
      missing = kxmsg::kOrdinaryBalanceAccountMissing;
    } else if (row.GetAcOrdDp().empty()) {
      missing = kxmsg::kOrdinaryExpenseAccountMissing;
    }
  }
  if (missing == 0 && !row.GetDebiSpDp().IsZero()) {
    if (row.GetAcSpeBal().empty()) {
      missing = kxmsg::kSpecialBalanceAccountMissing;
    } else if (row.GetAcSpeDp().empty()) {
      missing = kxmsg::kSpecialExpenseAccountMissing;
    }
  }
  if (missing == 0) return S_OK;
  CNQBSTR text;
  text.Format(nq::UserLanguage(), missing, row.GetAcctDetn());
  last_error_number_ = missing;
  last_error_message_ = text.str();
  return E_FAIL;
}

HRESULT CKXDeprRunJournalEntries::AddGLDocLine(std::vector<KXJournalLine>& lines,
                                               KXPostingSide side, const std::string& account,
                                               const CNQCurrency& amount,
                                               bool withCostAccounting, const std::string& project,
                                               const std::string& distrRule) {
  CLogBase<CReturnValue<long>> scope("CKXDeprRun::AddGLDocLine", GetLogContext(), false, S_OK);
  try {
    if (amount.IsZero()) {
      scope.LogDbg0("Zero amount (%s)", account);
      return S_OK;
    }
    CNQCurrency value = amount;
    // Lines carry positive amounts only: -50 on the debit side becomes 50 on the credit side.
    if (value < CNQCurrency()) {
      side = side == KXPostingSide::kDebit ? KXPostingSide::kCredit : KXPostingSide::kDebit;
      value = -value;
    }
    // Captures the side by value, so it has to be defined after the swap above.
    const auto onSide = [side](KXJournalLine& line) -> CNQCurrency& {
      return side == KXPostingSide::kDebit ? line.debit : line.credit;
    };
    // Amounts without cost accounting are summed per account. The others skip the search, since a
    // line has room for just one project and one distribution rule.
    if (!withCostAccounting) {
      for (KXJournalLine& line : lines) {
        if (line.account != account) continue;
        onSide(line) += value;
        return S_OK;
      }
    }
    KXJournalLine& line = lines.emplace_back();
    line.account = account;
    onSide(line) = value;
    if (withCostAccounting) {
      line.project = project;
      line.distributionRule = distrRule;
    }
    return S_OK;
  } catch (...) {
    scope.LogError("Exception caught!");
    return scope.SetReturnValue(E_FAIL);
  }
}

void CKXDeprRunJournalEntries::LogGLDocument(IJournalEntry& entry) const {
  CLogBase<CReturnValue<void>> scope("CKXDeprRun::LogGLDocument", GetLogContext(), false);
  ::LogJournalEntry(scope, entry);
}
