// The G/L posting records of the retirement lines.
#include "addon/assets/asset_documents.h"
#include "addon/assets/cost_accounting_slices.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/common.h"
#include "addon/config/asset_trans_types.h"
#include "addon/depreciation/depr_amounts_by_key.h"
#include "addon/depreciation/depr_values_by_period.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/retirement_lines.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/host_posting_periods.h"
#include "framework/util.h"
#include "platform/com_error.h"

namespace {

// The type arrives here as text, so it is compared with the text form of the constant.
bool IsType(const std::string& transType, KXTransactionType type) {
  return transType == TrnsIDToString(type);
}

// The counterpart of the document code test, by transaction type. For these types no depreciation
// is reversed and no book value is posted.
bool IsLowValueType(const std::string& transType) {
  return IsType(transType, kxTrnsLVASaleWithPartner) ||
         IsType(transType, kxTrnsLVASaleWithoutPartner) || IsType(transType, kxTrnsLVAScrapping);
}

// Builds the second reference of a record from a letter and the line number, so Numbered('R', 2)
// gives "R2". Revenue uses R, the asset record N and the gain or loss P.
std::string Numbered(char letter, int n) { return std::string(1, letter) + std::to_string(n); }

}  // namespace

// For amounts of the sale itself, such as price and tax, which are in the line's currency. Side 0
// is the debit side and side 1 the credit side.
CKXDocument_LinePosting CKXRetirement_Lines::NewPosting(int side, bool cumulated) const {
  return CKXDocument_LinePosting(side, GetCurrentLine()->GetCurrency(), cumulated);
}

// For book values, depreciation, gain and loss, which are kept in local currency even when the
// line is sold in a foreign one.
CKXDocument_LinePosting CKXRetirement_Lines::NewValuePosting(int side, bool cumulated) const {
  return CKXDocument_LinePosting(side, GetLocalCurrency(), cumulated);
}

// Puts the price in local currency into the line, where DoNBVPostings needs it to compare with the
// net book value. A price of 100 at a rate of 1.25 becomes 125.00.
HRESULT CKXRetirement_Lines::TakeLocalPrice() {
  CKXRetirement_Line& line = CurrentRetLine();
  if (line.GetCurrency() == GetLocalCurrency()) {
    line.SetLocalPrice(line.GetPrice());
    return S_OK;
  }
  CNQCurrency rate;
  const HRESULT read = CNQUtil::GetCurrencyRate(GetLogContext(), Company(), GetPostingDate(),
                                                line.GetCurrency(), rate);
  // A rate of zero counts as missing. Multiplying by it would give a local price of zero and show
  // the sale as a loss of the whole book value.
  if (FAILED(read) || rate.IsZero()) {
    ShowError(kxmsg::kExchangeRateMissing,
              DocumentMessage(kxmsg::kExchangeRateMissing, line.GetCurrency()));
    return 1;
  }
  // As the host converts a foreign amount: rate per unit, rounded to the cent.
  line.SetLocalPrice(CNQCurrency::MulDiv(line.GetPrice(), rate, 1, 2));
  return S_OK;
}

// Fills the records without reversing depreciation of the year. It differs from
// FillReverseDeprLines only in the last flag, so both share one path and stay alike in everything
// else.
HRESULT CKXRetirement_Lines::FillGLDocumentLines(int bpType, const std::string& cardCode,
                                                 const std::string&,
                                                 const HmxUtilities::CboFisYear& fiscalYear,
                                                 const CNQDateTime& documentDate,
                                                 CKXDocument_LinePostings& postings,
                                                 const std::string& transType) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::FillGLDocumentLines", GetLogContext(),
                                     false, S_OK);
  return scope.SetReturnValue(
      FillLinePostings(bpType, cardCode, fiscalYear, documentDate, postings, transType, false));
}

// Fills the same records and also the reversal of the retirement year's depreciation, which raises
// the net book value that is posted.
HRESULT CKXRetirement_Lines::FillReverseDeprLines(int bpType, const std::string& cardCode,
                                                  const std::string&,
                                                  const HmxUtilities::CboFisYear& fiscalYear,
                                                  const CNQDateTime& documentDate,
                                                  CKXDocument_LinePostings& postings,
                                                  const std::string& transType) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::FillReverseDeprLines", GetLogContext(),
                                     false, S_OK);
  return scope.SetReturnValue(
      FillLinePostings(bpType, cardCode, fiscalYear, documentDate, postings, transType, true));
}

// Works through the lines in a fixed order: revenue and accumulated depreciation first, then the
// reversal, then the net book value with gain or loss. The order matters because the reversal
// changes the book value the last step posts. A result other than S_OK ends the run, and the
// records added until then remain in the list.
HRESULT CKXRetirement_Lines::FillLinePostings(int bpType, const std::string& cardCode,
                                              const HmxUtilities::CboFisYear& fiscalYear,
                                              const CNQDateTime& documentDate,
                                              CKXDocument_LinePostings& postings,
                                              const std::string& transType, bool reverseDepr) {
  // Kept in a member because the cost-accounting lookups further down read it; it must be set
  // before the first record is built.
  document_date_ = documentDate;
  const int current = GetCurrentIndex();
  HRESULT result = S_OK;
  for (int i = 0; i < GetLineCount(); ++i) {
    if (RetLine(i).GetCode().empty()) continue;
    SelectLine(i);
    CNQCurrency netBookValue;
    result = FillLineBasics(i, bpType, cardCode, fiscalYear, documentDate, postings, transType,
                            netBookValue);
    if (result != S_OK) return result;
    // Low-value types take no reversal, even when the caller asks for it.
    if (reverseDepr && !IsLowValueType(transType)) {
      CNQCurrency reversed;
      result = DoReversedDeprByPerc(fiscalYear, CurrentRetLine().GetRetirementDate(), postings, i,
                                    reversed);
      if (result != S_OK) return result;
      // Reversed depreciation is book value again. With a cost of 1000, depreciation of 400 and a
      // reversal of 50, the value rises from 600 to 650. The balance-sheet account then closes at
      // zero: 1000 less 400, plus 50, less 650.
      netBookValue += reversed;
    }
    // More depreciation than cost leaves the asset account without its line: never posted half.
    if (netBookValue < CNQCurrency()) {
      ShowError(kxmsg::kValueWouldDropBelowZero,
                DocumentMessage(kxmsg::kValueWouldDropBelowZero, RetLine(i).GetCode()));
      return 1;
    }
    if (netBookValue > CNQCurrency()) {
      // With the value set to zero, DoNBVPostings writes no asset record and takes the whole local
      // price as gain: a price of 80 gives a gain of 80.
      if (IsLowValueType(transType)) netBookValue = 0;
      result = DoNBVPostings(netBookValue, postings, i);
    }
  }
  SelectLine(current);
  return result;
}

// Writes the line's revenue with its counterpart and clears the accumulated depreciation. It hands
// back the net book value before any reversal and leaves local price and retirement date in the
// line for the later steps.
HRESULT CKXRetirement_Lines::FillLineBasics(int i, int bpType, const std::string& cardCode,
                                            const HmxUtilities::CboFisYear& fiscalYear,
                                            const CNQDateTime& documentDate,
                                            CKXDocument_LinePostings& postings,
                                            const std::string& transType,
                                            CNQCurrency& netBookValue) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::FillGLDocumentLines", GetLogContext(),
                                     false, S_OK);
  CKXRetirement_Line& line = CurrentRetLine();
  const std::string code = line.GetCode();
  if (GotoAsset(code, scope) != S_OK) {
    ShowError(kxmsg::kLineAssetDoesNotExist,
              DocumentMessage(kxmsg::kLineAssetDoesNotExist, code, i + 1));
    return scope.SetReturnValue(1);
  }
  // Comes before any record is written, so a line without an exchange rate adds nothing to the
  // list.
  if (TakeLocalPrice() != S_OK) return scope.SetReturnValue(1);
  HRESULT result = S_OK;
  // A customer is debited when the document has one; other sales debit the line's clearing
  // account. A scrapping matches neither branch and gets no revenue record.
  if (bpType == 1) {
    result = DoCustomerPostings(cardCode, postings, i);
  } else if (IsType(transType, kxTrnsRetirementSale) ||
             IsType(transType, kxTrnsPartialRetirementSale) ||
             IsType(transType, kxTrnsLVASaleWithoutPartner)) {
    result = DoClearingPostings(line.GetAccount(), postings, i);
  }
  if (FAILED(result)) throw _com_error(result);
  CKXBoFixedAssets& assets = *GetFixedAsset();
  // The asset is selected again because the cost-accounting lookups of the revenue step work on
  // the same asset object. Year and parameters below must belong to this line's asset.
  if (assets.Goto(code) != S_OK) RaiseAssetGone(code);
  assets.SetFisYear(fiscalYear.GetCategory());
  CKXFixedAssetsCntrParamsEx params;
  if (!assets.getParams(GLArea(), params)) throw _com_error(E_FAIL);
  CNQDateTime retirementDate;
  DeterminateRetirementDate(retirementDate, params.GetDprTypID(), documentDate, fiscalYear);
  // The reversal takes the date from the line, so it must be set before this method returns.
  line.SetRetirementDate(retirementDate);
  CNQCurrency apc = line.GetAPC();
  CNQCurrency ordinary = line.GetOrdDepr();
  CNQCurrency unplanned = line.GetUnpDepr();
  CNQCurrency special = line.GetSpecDepr();
  netBookValue = line.GetNBV();
  // For a part, the net book value is worked out from the shares themselves, so that it agrees
  // with the depreciation amounts posted for the same part.
  if (line.IsPartial()) {
    const KXAssetPartValues part = line.SharesOf(apc, ordinary, unplanned, special);
    apc = part.apc;
    ordinary = part.ordinary;
    unplanned = part.unplanned;
    special = part.special;
    netBookValue = part.NetBookValue();
  }
  // Only the indirect method keeps accumulated depreciation on accounts of its own, which have to
  // be cleared. With the direct method it has already reduced the asset's account.
  if (!line.IsDirectDepr()) {
    result = DoIndirectDprPostings(ordinary, unplanned, special, postings);
    if (result != S_OK) {
      scope.LogError("Error while creating indirect depreciation postings for asset %s", code);
      return scope.SetReturnValue(result);
    }
  }
  return scope.SetReturnValue(S_OK);
}

// ---------------------------------------------------------------------------------------------
// Revenue

HRESULT CKXRetirement_Lines::DoCustomerPostings(const std::string& cardCode,
                                                CKXDocument_LinePostings& postings, int lineIndex) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::DoCustomerPostings", GetLogContext(),
                                     false, S_OK);
  // The revenue record comes first and its counterpart only if that worked, so a customer is not
  // debited without revenue.
  HRESULT result = DoSalesRevenuePosting(postings, lineIndex);
  if (result == S_OK) result = DoCustomerPosting(cardCode, postings);
  // A result such as 1 is no failure code, so it is turned into E_FAIL; the exception then carries
  // a code that callers recognise as failed.
  if (result != S_OK) throw _com_error(FAILED(result) ? result : E_FAIL);
  // With exactly one tax line the tax group is put on the revenue record instead. Writing tax
  // records here as well would count the tax twice.
  if (GetCurrentLine()->GetTaxLines().size() != 1) result = DoTaxPosting(postings);
  return scope.SetReturnValue(result);
}

// The same sequence as for a customer, but the counterpart is an account, for sales without a
// business partner.
HRESULT CKXRetirement_Lines::DoClearingPostings(const std::string& account,
                                                CKXDocument_LinePostings& postings, int lineIndex) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::DoClearingPostings", GetLogContext(),
                                     false, S_OK);
  HRESULT result = DoSalesRevenuePosting(postings, lineIndex);
  if (result == S_OK) result = DoClearingPosting(account, postings);
  if (result != S_OK) throw _com_error(FAILED(result) ? result : E_FAIL);
  if (GetCurrentLine()->GetTaxLines().size() != 1) result = DoTaxPosting(postings);
  return scope.SetReturnValue(result);
}

// Credits the price without tax to the revenue account. SalesRevenueOf later looks for this record
// by side, line number and the key "RE", so the three must stay as they are.
HRESULT CKXRetirement_Lines::DoSalesRevenuePosting(CKXDocument_LinePostings& postings,
                                                   int lineIndex) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::DoSalesRevenuePosting", GetLogContext(),
                                     false, S_OK);
  const CKXRetirement_Line& line = CurrentRetLine();
  const int n = lineIndex + 1;
  CKXDocument_LinePosting posting = NewPosting(1, false);
  posting.SetAccount(line.GetAccCode());
  posting.SetAmount(line.GetCurrency() == GetLocalCurrency(), line.GetPrice());
  posting.SetUserKey("RE");
  posting.SetReference("FA");
  posting.SetRef2(Numbered('R', n));
  posting.SetPosNo(n);
  posting.SetDesc(line.GetCode());
  // With no tax line or several, the group stays off this record, and DoTaxPosting handles the
  // tax.
  if (line.GetTaxLines().size() == 1) posting.SetTaxGroup(line.GetTaxCode());
  ApplyCostAccouningToLine(line.GetAccCode(), document_date_, posting);
  postings.AddPosting(posting);
  return scope.SetReturnValue(S_OK);
}

// Debits the customer with the price including tax: 100 plus 19 of tax gives 119. The customer is
// set as short name, not as account.
HRESULT CKXRetirement_Lines::DoCustomerPosting(const std::string& cardCode,
                                               CKXDocument_LinePostings& postings) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::DoCustomerPosting", GetLogContext(),
                                     false, S_OK);
  const CKXRetirement_Line& line = CurrentRetLine();
  CKXDocument_LinePosting posting = NewPosting(0, true);
  posting.SetShortName(cardCode);
  posting.SetAmount(line.GetCurrency() == GetLocalCurrency(),
                    line.GetPrice() + line.GetTaxAmount());
  posting.SetUserKey("BP");
  postings.AddPosting(posting);
  return scope.SetReturnValue(S_OK);
}

// Debits the clearing account with the price including tax. It carries the same key "BP" as the
// customer record, so the key alone does not tell the two apart.
HRESULT CKXRetirement_Lines::DoClearingPosting(const std::string& account,
                                               CKXDocument_LinePostings& postings) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::DoClearingPosting", GetLogContext(),
                                     false, S_OK);
  const CKXRetirement_Line& line = CurrentRetLine();
  CKXDocument_LinePosting posting = NewPosting(0, true);
  posting.SetAccount(account);
  posting.SetAmount(line.GetCurrency() == GetLocalCurrency(),
                    line.GetPrice() + line.GetTaxAmount());
  posting.SetUserKey("BP");
  postings.AddPosting(posting);
  return scope.SetReturnValue(S_OK);
}

HRESULT CKXRetirement_Lines::DoTaxPosting(CKXDocument_LinePostings& postings) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::DoTaxPosting", GetLogContext(), false,
                                     S_OK);
  const CKXRetirement_Line& line = CurrentRetLine();
  // A line without a tax code gets no tax record, whatever its tax lines hold.
  if (line.GetTaxCode().empty()) return scope.SetReturnValue(S_OK);
  const bool local = line.GetCurrency() == GetLocalCurrency();
  const bool several = line.GetTaxLines().size() >= 2;
  for (const auto& [number, taxLine] : line.GetTaxLines()) {
    CKXDocument_LinePosting posting = NewPosting(1, true);
    posting.SetAccount(taxLine.GetTaxAccount());
    posting.SetAmount(local, taxLine.GetBaseAmount());
    posting.SetBaseAmount(taxLine.GetRate());
    posting.SetUserKey("TX");
    // Several tax lines share one code, so the number is appended to keep their groups apart: code
    // "A" with number 2 gives "A;:;2". A single line would keep the plain code.
    posting.SetTaxGroup(several ? line.GetTaxCode() + ";:;" + std::to_string(number)
                                : line.GetTaxCode());
    postings.AddPosting(posting);
  }
  return scope.SetReturnValue(S_OK);
}

// ---------------------------------------------------------------------------------------------
// Depreciation

HRESULT CKXRetirement_Lines::DoIndirectDprPostings(const CNQCurrency& ordinary,
                                                   const CNQCurrency& unplanned,
                                                   const CNQCurrency& special,
                                                   CKXDocument_LinePostings& postings) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::DoIndirectDprPostings", GetLogContext(),
                                     false, S_OK);
  // Debits the accumulated depreciation accounts and credits their sum to the balance-sheet
  // account. Amounts of 400 ordinary and 100 special give debits of 400 and 100 and a credit of
  // 500.
  const CKXRetirement_Line& line = CurrentRetLine();
  const CNQCurrency zero;
  // A share below zero (the asset's depreciation still short of what earlier retirements took
  // out, until a run posts it) goes on the other side; the net book value counts it alike.
  const auto write = [&](int side, const char* key, KXRetirementAccount account,
                         const CNQCurrency& amount) {
    if (amount.IsZero()) return;
    // The side flips with the sign, so amounts in the records stay positive. An amount of -50
    // meant for the debit side becomes a credit of 50.
    CKXDocument_LinePosting posting = NewValuePosting(amount > zero ? side : 1 - side, false);
    posting.SetAccount(line.GetAcc(account));
    posting.SetAmount(true, amount > zero ? amount : -amount);
    posting.SetUserKey(key);
    posting.SetReference("GL");
    posting.SetDesc(line.GetCode());
    postings.AddPosting(posting);
  };
  write(0, "OD", kxRetAcOrdAcc, ordinary);
  write(0, "UD", kxRetAcUnpAcc, unplanned);
  write(0, "SD", kxRetAcSpAcc, special);
  // The sum is signed, so the records balance even with mixed signs: 400 and -50 give a debit of
  // 400, a credit of 50 and a credit of 350 here.
  write(1, "IB", kxRetAcBalanc, ordinary + unplanned + special);
  return scope.SetReturnValue(S_OK);
}

// Writes one side of a reversal; the caller must add the other side with the same total. A
// negative amount changes sides, so -30 for side 1 is written as 30 on side 0, and zero writes
// nothing.
void CKXRetirement_Lines::AddReversal(int side, const std::string& account,
                                      const CNQCurrency& amount, const std::string& project,
                                      const std::string& distrRule,
                                      CKXDocument_LinePostings& postings) {
  if (amount.IsZero()) return;
  const CKXRetirement_Line& line = CurrentRetLine();
  const bool below = amount < CNQCurrency();
  CKXDocument_LinePosting posting = NewValuePosting(below ? 1 - side : side, false);
  posting.SetAccount(account);
  posting.SetAmount(true, below ? -amount : amount);
  posting.SetUserKey("OD");
  posting.SetReference("GL");
  posting.SetDesc(line.GetCode());
  posting.SetProject(project);
  posting.SetDistrRule(distrRule);
  postings.AddPosting(posting);
}

// The manual depreciation items of the year, each reversed by the percentage against the
// balance-sheet account, rounded to the cent as the ledger holds it: what the net book value
// counts is what the entry posts.
void CKXRetirement_Lines::ReverseManualItems(const KXLineItemList& items, bool ordinary,
                                             CKXDocument_LinePostings& postings,
                                             CNQCurrency& reversed) {
  // The flag chooses both the account and the amount field, so a list must hold items of one kind:
  // ordinary in one call, unplanned in the other.
  const CKXRetirement_Line& line = CurrentRetLine();
  const std::string& account = line.GetAcc(ordinary ? kxRetAcOrd : kxRetAcUnp);
  for (const CKXTransactionLineItemCntr& item : items) {
    // Each item is rounded on its own: 120 at 50 percent gives 60.00. The same rounded amount goes
    // into the total and into both records, so nothing is left over between them.
    const CNQCurrency amount = CNQCurrency::MulDiv(ordinary ? item.GetOrDp() : item.GetUnDp(),
                                                   line.GetReversalPercent(), 100, 2);
    reversed += amount;
    if (amount.IsZero()) continue;
    AddReversal(0, line.GetAcc(kxRetAcBalanc), amount, "", "", postings);
    // This record is not added to the list. It only carries the project and distribution rule
    // found for the item's own posting date, which are then passed to the expense side.
    CKXDocument_LinePosting assigned = NewValuePosting(1, false);
    ApplyCostAccouningToLine(account, item.GetPostDate(), assigned);
    AddReversal(1, account, amount, assigned.GetProject(), assigned.GetDistrRule(), postings);
  }
}

// The planned ordinary and special depreciation of each period up to the retirement, split
// over the cost-accounting slices of the period (or of its time ranges).
void CKXRetirement_Lines::SplitPlannedDepreciation(const HmxUtilities::CboFisYear& fiscalYear,
                                                   long area, const KXAmountsByPeriod& ordinary,
                                                   const KXAmountsByPeriod& special,
                                                   const DeprAmountsByKey& ranges,
                                                   CostAccountingPairArray& running) {
  // Appends slices to running without calculating percentages; the caller applies the percentage
  // after grouping. This keeps rounding down to one step per group instead of one per period.
  const CKXRetirement_Line& line = CurrentRetLine();
  CKXBoFixedAssets& assets = *GetFixedAsset();
  const bool byProject = IsSummarizeByProject();
  const bool byRule = IsSummarizeByDistrRule();
  const auto split = [&](const CNQDateTime& from, const CNQDateTime& to, const CNQCurrency& o,
                         const CNQCurrency& s) {
    CostAccountingPairArray slices;
    assets.GetProjectAndDistrRuleListByTimeRange(from, to, slices, line.GetAcc(kxRetAcOrd),
                                                 line.GetAcc(kxRetAcSp), byProject, byRule);
    running.SplitAndAppend(o, s, slices);
  };
  for (const auto& [k, o] : ordinary) {
    const auto found = special.find(k);
    // A period without special depreciation counts as zero there, so the ordinary amount is still
    // split.
    const CNQCurrency s = found == special.end() ? CNQCurrency() : found->second;
    if (o.IsZero() && s.IsZero()) continue;
    // The map counts periods from zero, the key from one: entry 0 is looked up as period 1.
    const int key = ranges.FindKey(CKXDeprKeyByPeriod(line.GetCode(), area, k + 1));
    if (key < 0) {
      // Without stored time ranges, the amounts of the whole period are split over its full dates.
      // With ranges, the amounts of the ranges are used instead, not in addition.
      HmxUtilities::CboOFPR period;
      fiscalYear.GetPeriodAt(static_cast<int>(k), period);
      split(period.GetFRefDate(), period.GetTRefDate(), o, s);
      continue;
    }
    const DeprValueArray& periodRanges = ranges.GetRangesAt(key);
    for (int r = 0; r < periodRanges.GetSize(); ++r) {
      const CKXDeprValueInTimeRange& range = periodRanges.GetAt(r);
      // Ranges without any amount would only add empty slices.
      if (range.GetAmount().IsZero() && range.GetAmount2().IsZero()) continue;
      split(range.GetDateFrom(), range.GetDateTo(), range.GetAmount(), range.GetAmount2());
    }
  }
}

// Reverses the line's percentage of the depreciation of the retirement year, first the manual
// items, then the planned amounts grouped by project and distribution rule. Expense accounts are
// credited and the balance-sheet account is debited. The total comes back in reversed, which the
// caller adds to the net book value.
HRESULT CKXRetirement_Lines::DoReversedDeprByPerc(const HmxUtilities::CboFisYear& fiscalYear,
                                                  const CNQDateTime& retirementDate,
                                                  CKXDocument_LinePostings& postings,
                                                  int /*lineIndex*/, CNQCurrency& reversed) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::DoReversedDeprByPerc", GetLogContext(),
                                     false, S_OK);
  const CKXRetirement_Line& line = CurrentRetLine();
  const CNQCurrency& percent = line.GetReversalPercent();
  // A partial line or a percentage of zero reverses nothing. The output is then left untouched, so
  // the caller has to pass it in as zero.
  if (line.IsPartial() || percent.IsZero()) return scope.SetReturnValue(S_OK);
  const long area = GLArea();
  KXAmountsByPeriod ordinary;
  KXAmountsByPeriod special;
  KXLineItemList items410;
  KXLineItemList items420;
  DeprAmountsByKey ranges;
  CKXFixedAssetDeprValuesBP values(Company(), line.GetCode());
  const HRESULT read = values.getDeprInRetrYear(fiscalYear, retirementDate, area, ordinary, special,
                                                items410, items420, ranges);
  if (read != S_OK) return scope.SetReturnValue(read);
  // Cleared before the manual items, because ReverseManualItems adds to it and does not set it.
  reversed = 0;
  ReverseManualItems(items410, true, postings, reversed);
  ReverseManualItems(items420, false, postings, reversed);
  // Both maps are expected to cover the same periods. If their sizes differ, the run ends with 1
  // rather than posting amounts that may belong to different periods.
  if (ordinary.size() != special.size()) {
    scope.LogInfo("Ordinary count != special count, error");
    return scope.SetReturnValue(1);
  }
  CostAccountingPairArray running;
  SplitPlannedDepreciation(fiscalYear, area, ordinary, special, ranges, running);
  CostAccountingPairArray ordinaryGroups;
  CostAccountingPairArray specialGroups;
  // Ordinary and special depreciation are grouped separately, since each has its own account and
  // its own project and distribution rule in the slices.
  running.AccumulateInto(ordinaryGroups, true);
  running.AccumulateInto(specialGroups, false);
  CNQCurrency total;
  for (long g = 0; g < ordinaryGroups.GetCount(); ++g) {
    const CostAccountingPair& group = ordinaryGroups[g];
    // The total is built from the rounded group amounts. Groups of 10.01 and 10.01 at 50 percent
    // are each rounded first, and the debit below is the sum of those two results, so the entry
    // balances to the cent.
    const CNQCurrency amount = CNQCurrency::MulDiv(group.Amount, percent, 100, 2);
    if (amount.IsZero()) continue;
    total += amount;
    AddReversal(1, line.GetAcc(kxRetAcOrd), amount, group.PrjCode, group.OCRCode, postings);
  }
  for (long g = 0; g < specialGroups.GetCount(); ++g) {
    const CostAccountingPair& group = specialGroups[g];
    const CNQCurrency amount = CNQCurrency::MulDiv(group.Amount2, percent, 100, 2);
    if (amount.IsZero()) continue;
    total += amount;
    AddReversal(1, line.GetAcc(kxRetAcSp), amount, group.PrjCode2, group.OCRCode2, postings);
  }
  // One debit is the counterpart of all groups; it carries no project or rule, as it goes to the
  // balance-sheet account.
  AddReversal(0, line.GetAcc(kxRetAcBalanc), total, "", "", postings);
  // Added to what the manual items left there, not assigned, so both parts reach the net book
  // value.
  reversed += total;
  return scope.SetReturnValue(S_OK);
}

// ---------------------------------------------------------------------------------------------
// Net book value, gain and loss

HRESULT CKXRetirement_Lines::DoNBVPostings(const CNQCurrency& netBookValue,
                                           CKXDocument_LinePostings& postings, int lineIndex) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::DoNBVPostings", GetLogContext(), false,
                                     S_OK);
  // Takes the book value off the asset account, works out gain or loss and posts it. With price
  // 500 and book value 300, the net method credits the asset with 300, debits the sales revenue
  // contra account with 300 and then 200, and credits 200 as gain.
  CKXRetirement_Line& line = CurrentRetLine();
  const CNQCurrency zero;
  HRESULT result = S_OK;
  if (netBookValue > zero) {
    result = DoAssetAccountPosting(netBookValue, postings, lineIndex, line.GetAcc(kxRetAcBalanc));
    if (result != S_OK) throw _com_error(FAILED(result) ? result : E_FAIL);
  }
  const CNQCurrency difference = line.GetLocalPrice() - netBookValue;
  // The signed difference stays in the line for RetirementResultOf, which reads it when the line
  // does not use the net method.
  line.SetGainLoss(difference);
  const bool isGain = difference > zero;
  // The difference must be known before this choice. With the net method there is one contra
  // account; otherwise it depends on gain or loss, and a difference of zero takes the account for
  // losses.
  const std::string& contra = line.IsNetMethod()
                                  ? line.GetAcc(kxRetAcSaRevN)
                                  : line.GetAcc(isGain ? kxRetAcReNBVr : kxRetAcReNBVe);
  // The asset record and this one form a pair under the same condition; changing only one of them
  // would unbalance the entry.
  if (netBookValue > zero) {
    result = DoSalesRevenueContraPosting(contra, netBookValue, postings, lineIndex);
    if (result != S_OK) throw _com_error(FAILED(result) ? result : E_FAIL);
  }
  // Only the net method shows the result on accounts of its own. Otherwise it is simply what
  // remains between the revenue and the book value records.
  if (line.IsNetMethod()) result = DoProfitPosting(difference, postings, lineIndex, isGain);
  return scope.SetReturnValue(result);
}

// Credits the net book value to the given account. StoreLineRow and CompleteStoredAmounts find
// this record by side 1, the line number and the key "FA".
HRESULT CKXRetirement_Lines::DoAssetAccountPosting(const CNQCurrency& netBookValue,
                                                   CKXDocument_LinePostings& postings,
                                                   int lineIndex, const std::string& account) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::DoAssetAccountPosting", GetLogContext(),
                                     false, S_OK);
  const CKXRetirement_Line& line = CurrentRetLine();
  const int n = lineIndex + 1;
  CKXDocument_LinePosting posting = NewValuePosting(1, false);
  posting.SetAccount(account);
  posting.SetAmount(true, netBookValue);
  posting.SetUserKey("FA");
  posting.SetReference("GL");
  posting.SetRef2(Numbered('N', n));
  posting.SetPosNo(n);
  posting.SetDesc(line.GetCode());
  postings.AddPosting(posting);
  return scope.SetReturnValue(S_OK);
}

// Debits the book value as counterpart of the asset record.
HRESULT CKXRetirement_Lines::DoSalesRevenueContraPosting(const std::string& account,
                                                         const CNQCurrency& netBookValue,
                                                         CKXDocument_LinePostings& postings, int) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::DoSalesRevenueContraPosting",
                                     GetLogContext(), false, S_OK);
  const CKXRetirement_Line& line = CurrentRetLine();
  CKXDocument_LinePosting posting = NewValuePosting(0, true);
  posting.SetAccount(account);
  posting.SetAmount(true, netBookValue);
  posting.SetUserKey("SR");
  posting.SetReference("GL");
  // Project and distribution rule are looked up only for the account used when the gross method
  // ends in a gain.
  if (account == line.GetAcc(kxRetAcReNBVr)) {
    ApplyCostAccouningToLine(account, document_date_, posting);
  }
  postings.AddPosting(posting);
  return scope.SetReturnValue(S_OK);
}

// Writes two records of the same amount, so the entry stays balanced. Together with the book value
// record, the contra account ends up with exactly the price: 300 plus 200 for a price of 500, or
// 300 less 100 for a price of 200.
HRESULT CKXRetirement_Lines::DoProfitPosting(const CNQCurrency& difference,
                                             CKXDocument_LinePostings& postings, int lineIndex,
                                             bool isGain) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::DoProfitPosting", GetLogContext(), false,
                                     S_OK);
  // At a sale exactly at book value there is no result, and RetirementResultOf reads the missing
  // record as zero.
  if (difference.IsZero()) return scope.SetReturnValue(S_OK);
  const CKXRetirement_Line& line = CurrentRetLine();
  const CNQCurrency amount = isGain ? difference : -difference;
  const int n = lineIndex + 1;
  // A gain debits the contra account and credits the gain account; a loss swaps both sides. The
  // amount itself is positive in either case.
  CKXDocument_LinePosting profit = NewValuePosting(isGain ? 0 : 1, true);
  profit.SetAccount(line.GetAcc(kxRetAcSaRevN));
  profit.SetAmount(true, amount);
  profit.SetUserKey("PR");
  profit.SetReference("GL");
  postings.AddPosting(profit);
  const std::string& account = line.GetAcc(isGain ? kxRetAcReRevN : kxRetAcReExpN);
  CKXDocument_LinePosting result = NewValuePosting(isGain ? 1 : 0, false);
  result.SetAccount(account);
  result.SetAmount(true, amount);
  result.SetUserKey("RL");
  result.SetReference("GL");
  result.SetRef2(Numbered('P', n));
  // RetirementResultOf searches by this line number, so only this second record needs it.
  result.SetPosNo(n);
  result.SetDesc(line.GetCode());
  if (isGain) ApplyCostAccouningToLine(account, document_date_, result);
  postings.AddPosting(result);
  return scope.SetReturnValue(S_OK);
}

// Sets project and distribution rule on a record, as far as the depreciation is summarised by
// them. Problems are only logged and the method returns S_OK, so a missing assignment does not
// stop a posting.
HRESULT CKXRetirement_Lines::ApplyCostAccouningToLine(const std::string& account,
                                                      const CNQDateTime& date,
                                                      CKXDocument_LinePosting& posting) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::ApplyCostAccouningToLine",
                                     GetLogContext(), false, S_OK);
  if (!IsSummarizeByProject() && !IsSummarizeByDistrRule()) {
    scope.LogDbg0("Don't summorize by project or distribution rule");
    return scope.SetReturnValue(S_OK);
  }
  CNQDateTime day = date;
  // Without a usable date, today's date is used, so that the lookup still has a day to work with.
  if (!day.IsValid() || day.IsNull()) {
    day = CNQDateTime::Now().DateOnly();
    scope.LogDbg0(
        "The document date of retirement is invalid, then system recognize as the current date "
        "(%s).",
        day.GetDateAsBSTR_ISO8601());
  }
  std::string project;
  std::string rule;
  // A failed lookup does not end the method; the record gets whatever the two strings then hold,
  // which both start out empty.
  if (FAILED(GetFixedAsset()->GetProjectAndDistrRuleListByDay(day, account, project, rule))) {
    scope.LogDbg0("Fail to GetProjectAndDistrRuleListByDay,Retirement Document Date = %s",
                  document_date_.GetDateAsBSTR_ISO8601());
  }
  if (IsSummarizeByProject()) {
    posting.SetProject(project);
    scope.LogDbg0("Summorized by Project, Project = %s", project);
  }
  if (IsSummarizeByDistrRule()) {
    posting.SetDistrRule(rule);
    scope.LogDbg0("Summorized by Distribution Rule, Project = %s", rule);
  }
  return scope.SetReturnValue(S_OK);
}
