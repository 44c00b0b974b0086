// The journal entries of a depreciation run: one per account determination, with a debit line
// on the expense account and a credit line on the balance account for the ordinary and for
// the special depreciation. Every entry is built first and added only when every row passed
// the account check, so that a missing account posts nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "addon/hostdata/journal_lines.h"
#include "addon/run/depr_run_tables.h"
#include "addon/run/depr_run_values.h"
#include "framework/currency.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

enum class KXPostingSide { kDebit, kCredit };

class CKXDeprRunJournalEntries {
 public:
  explicit CKXDeprRunJournalEntries(std::shared_ptr<QELtvbsCOM::ICompany> company);

  // Posts the values: each row's U_GLDocNum becomes the number of its entry (empty for a row
  // without amounts). E_FAIL with the last error set when an account is missing or the host
  // refuses an entry; entries added before stay for the caller's transaction to roll back.
  HRESULT PostGLDocuments(const CKXDeprRunParams& params, CKXDeprRunValues& rows);
  // The accounts the row's amounts need; E_FAIL and last error 23309..23312 when one is empty.
  HRESULT CheckGLAccounts(const CKXDeprRunPostingDetailCntr& row);
  // Adds the amount on the side to the entry's lines (a negative one on the other side): with
  // cost accounting as a line of its own with the project and distribution rule, without it
  // to the line of the account when there is one. A zero amount adds nothing.
  HRESULT AddGLDocLine(std::vector<KXJournalLine>& lines, KXPostingSide side,
                       const std::string& account, const CNQCurrency& amount,
                       bool withCostAccounting, const std::string& project,
                       const std::string& distrRule);
  void LogGLDocument(QELtvbsCOM::IJournalEntry& entry) const;

  long GetLastErrorNumber() const { return last_error_number_; }
  const std::string& GetLastErrorMessage() const { return last_error_message_; }

 private:
  struct Batch;
  HRESULT BuildEntries(const CKXDeprRunParams& params, CKXDeprRunValues& rows, Batch& batch);
  HRESULT AddRowLines(std::vector<KXJournalLine>& entryLines,
                      const CKXDeprRunPostingDetailCntr& row);
  HRESULT AddEntries(CKXDeprRunValues& rows, Batch& batch);
  std::shared_ptr<QELtvbsCOM::IJournalEntry> NewEntry(const CKXDeprRunParams& params,
                                                      bool& userFieldsSet);
  void TakeHostError();

  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  long last_error_number_ = 0;
  std::string last_error_message_;
};
