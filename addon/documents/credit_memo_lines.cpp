/*
 * Checks the asset lines of a credit memo, turns them into ledger postings and stores them with
 * negative amounts and quantities. Validate settles whether an asset may be credited at all, and
 * CheckValues whether its cost and quantity are large enough. FillGLDocumentLines then creates the
 * postings, and PostLines finds them again by line number to store the amounts they hold. Most
 * methods work on the current line and on the one shared fixed-asset object, so a line must be
 * selected before they are called.
 */
#include "addon/documents/credit_memo_lines.h"

#include "addon/assets/asset_documents.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/base/common.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/posting_compatibility.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/host_posting_periods.h"
#include "framework/util.h"
#include "host/data/company.h"
#include "platform/com_error.h"

CKXCreditMemo_Line::~CKXCreditMemo_Line() = default;

// The lines are removed here, while the object is still a CKXCreditMemo_Lines; in the base
// destructor the derived part would already be gone.
CKXCreditMemo_Lines::~CKXCreditMemo_Lines() { RemoveAllLines(); }

HRESULT CKXCreditMemo_Lines::TakeCode(const std::string& code) {
  return SetAssetCode(code, kxmsg::kCreditMemoLineWithSameAsset, "CKXCreditMemo_Lines::SetCode");
}

int CKXCreditMemo_Lines::Add() {
  const int index =
      AppendEmptyLine(std::make_unique<CKXCreditMemo_Line>(Company(), GetApplication()));
  // Relies on AppendEmptyLine making the new line current. A negative index means no line was
  // added, and setting the type then would change an older line.
  if (index >= 0) GetCurrentLine()->SetItemType(kxItemTypeAsset);
  return index;
}

// Nothing to take back: a credit memo leaves the asset master record as it was.
HRESULT CKXCreditMemo_Lines::UpdateMasterDataAfterCancel(const std::string&) { return S_OK; }

// The rating depends on the transaction type of the later item alone, not on its date or amount.
int CKXCreditMemo_Lines::GetPostingCompatibility(const CKXTransactionLineItemCntr& lineItem) {
  return KXLaterPostingRating(kxDocCreditMemo, lineItem.GetTrnsID());
}

// Stops at the first line that is refused, with one message for it. The checks form a chain in
// which the asset's existence comes early, since those on activity, acquisition and later postings
// mean nothing without an asset.
HRESULT CKXCreditMemo_Lines::Validate(const CNQDateTime& documentDate, bool isClearingDocument,
                                      const std::string&) {
  CLogBase<CReturnValue<long>> scope("CKXCreditMemo_Lines::Validate", GetLogContext(), false, S_OK);
  const int current = GetCurrentIndex();
  HRESULT result = S_OK;
  for (int i = 0; i < GetLineCount() && result == S_OK; ++i) {
    SelectLine(i);
    CKXDocument_Line& line = *GetCurrentLine();
    if (line.GetCode().empty()) continue;
    const int n = i + 1;
    // Refusal is assumed up front, so the refusing branches need no assignment. A new branch that
    // accepts a line must set the result itself, as the last one does.
    result = 1;
    if (IsAssetOnEarlierLine(i)) {
      ShowError(kxmsg::kCreditMemoLineWithSameAsset,
                DocumentMessage(kxmsg::kCreditMemoLineWithSameAsset));
    } else if (AssetExists(line.GetCode()) != S_OK) {
      ShowError(kxmsg::kLineAssetDoesNotExist,
                DocumentMessage(kxmsg::kLineAssetDoesNotExist, line.GetCode(), n));
    } else if (RefuseMissingDeprType() != S_OK) {
      // refused with its message
    } else if (!AccountExists(line.GetAccount())) {
      RefuseMissingAccount(line.GetAccount(), line.GetAcctDetn(), kxFieldBalanceAccount, n);
    } else if (!IsAssetActive()) {
      ShowError(kxmsg::kLineAssetInactive,
                DocumentMessage(kxmsg::kLineAssetInactive, line.GetCode(), n));
    } else if (!HasAcquisitionPosting()) {
      ShowError(kxmsg::kAssetHasNoAcquisition,
                DocumentMessage(kxmsg::kAssetHasNoAcquisition, line.GetCode(), n));
    } else if (IsBeforeAcquisitionDate(documentDate)) {
      ShowError(kxmsg::kDocumentBeforeAcquisition,
                DocumentMessage(kxmsg::kDocumentBeforeAcquisition, line.GetCode()));
    } else {
      const int later = CheckLaterPostings(documentDate);
      if (later == 3) {
        ShowError(kxmsg::kLaterIncompatiblePostings,
                  DocumentMessage(kxmsg::kLaterIncompatiblePostings, line.GetCode()));
      } else {
        // Set in both directions, so a mark left by a check at another date disappears. Rating 3
        // refuses the line, 2 is remembered on it, and other ratings clear the mark.
        line.SetLaterPostings(later == 2);
        result = ValidateTaxAndClearing(isClearingDocument, n);
      }
    }
  }
  // The selection goes back to the caller's line after a refusal too.
  SelectLine(current);
  return scope.SetReturnValue(result);
}

HRESULT CKXCreditMemo_Lines::FillGLDocumentLines(const std::string& offsetType,
                                                 const std::string& offsetCode,
                                                 CKXDocument_LinePostings& postings) {
  CLogBase<CReturnValue<long>> scope("CKXCreditMemo_Lines::FillGLDocumentLines", GetLogContext(),
                                     false, S_OK);
  const bool isBP = offsetType == "BP";
  for (int i = 0; i < GetLineCount(); ++i) {
    if (!GetLines()[i]->GetCode().empty()) AddLinePostings(i, isBP, offsetCode, 1, postings);
  }
  return scope.SetReturnValue(S_OK);
}

HRESULT CKXCreditMemo_Lines::PostLines(const KXPostLinesArgs& args,
                                       CKXDocument_LinePostings& postings) {
  CLogBase<CReturnValue<long>> scope("CKXCreditMemo_Lines::PostLines", GetLogContext(), false,
                                     S_OK);
  // Created with the document number on first use; a collection that is already there is kept.
  if (!GetLinePCol()) SetLinePCol(std::make_unique<CKXDocumentLinePCol>(Company(), args.docNum));
  for (int i = 0; i < GetLineCount(); ++i) {
    SelectLine(i);
    const CKXDocument_Line& line = *GetCurrentLine();
    if (line.GetAccount().empty()) continue;
    const int n = i + 1;
    if (GotoAsset(line.GetCode(), scope) != S_OK) RaiseAssetGone(line.GetCode());
    // The number and the "FA" key must match what FillGLDocumentLines produced for the same row,
    // so rows may not be added, removed or reordered between the two calls.
    const int id = postings.FindPosting(1, n, "FA");
    if (id < 0) {
      scope.LogError("Panic: Line not found in GL document: %d", n);
      throw _com_error(E_INVALIDARG);
    }
    const CKXDocument_LinePosting& posting = postings.GetPosting(id);
    const bool local = line.GetCurrency() == GetLocalCurrency();
    // Three debit and credit pairs: line currency, local currency, system currency. A line of 100
    // in foreign currency with a local credit of 90 gives 0, 100, 0, 90 and then the system pair;
    // for a line in local currency the first two pairs are equal.
    const CNQCurrency amounts[6] = {local ? posting.GetDebit() : posting.GetDebitFC(),
                                    local ? posting.GetCredit() : posting.GetCreditFC(),
                                    posting.GetDebit(),
                                    posting.GetCredit(),
                                    posting.GetDebitSys(),
                                    posting.GetCreditSys()};
    StoreLine(args, n, kxTrnsCreditMemo, amounts, -line.GetQuantity());
    scope.LogInfo("CreditMemo of Fixed Asset: '%s' by User: '%s'\n", line.GetCode(),
                  Company()->UserName());
    const std::string asset = line.GetCode();
    // The register takes the local credit and the quantity with reversed sign: a credit of 90 for
    // 2 pieces is passed as -90 and -2.
    const HRESULT stored =
        StoreLineItems(args, n, kxTrnsCreditMemo, -posting.GetCredit(), -line.GetQuantity(),
                       [&](const CKXTransactionLineItemCntr& item) { return ValueForecast(item); });
    if (stored != S_OK) {
      const std::string text = DocumentMessage(kxmsg::kValueWouldDropBelowZero, asset);
      ShowError(kxmsg::kValueWouldDropBelowZero, text);
      scope.LogError("Error during transactiont: %s\n", text);
      scope.LogError("Exception error code: 0x%08X - '%s'\n", stored, CLogScope::xstrerror(stored));
      // Lines stored before this one are not undone here; the failure code has to reach the
      // transaction around the posting, which rolls them back.
      return scope.SetReturnValue(stored);
    }
  }
  return scope.SetReturnValue(S_OK);
}

HRESULT CKXCreditMemo_Lines::CheckValues(const CNQDateTime& documentDate,
                                         const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXCreditMemo_Lines::CheckValues", GetLogContext(), false,
                                     S_OK);
  HRESULT result = S_OK;
  bool computed = false;
  try {
    // The first entry is the end of the period holding the document date and serves as the main
    // check date. The later ends are split off for LaterValuesHold.
    std::vector<CNQDateTime> laterDates = PeriodEndsFrom(documentDate);
    const CNQDateTime periodEnd = laterDates.front();
    laterDates.erase(laterDates.begin());
    const CKXDocument_Line& line = *GetCurrentLine();
    CNQCurrency net;
    const HRESULT converted = LocalNetAmount(net);
    if (converted != S_OK) throw _com_error(FAILED(converted) ? converted : E_FAIL);
    const HRESULT loaded = GetFixedAsset()->Goto(line.GetCode());
    if (FAILED(loaded)) throw _com_error(loaded);
    // Set before the parameters are read, because they belong to a fiscal year.
    GetFixedAsset()->SetFisYear(fisYear);
    for (long i = 0; i < GetFixedAsset()->getParamsCount(); ++i) {
      CKXFixedAssetsCntrParamsEx params;
      if (!GetFixedAsset()->getParamsByIndex(i, params)) throw _com_error(1);
      // The -1 start values make the comparisons below refuse the line, should a call succeed
      // without filling them, since a net amount of 0 is already greater.
      CNQCurrency apc = -1;
      CNQCurrency limit = -1;
      CNQCurrency quantity = -1;
      const HRESULT values =
          GetServices()->GetAssetValuesAtDate(Company(), line.GetCode(), params.GetDprArID(),
                                              fisYear, periodEnd, apc, limit, quantity);
      // An area that cannot be computed is not judged (and does not decide the result).
      if (FAILED(values)) continue;
      computed = true;
      result = values;
      // With a cost of 1000, a limit of 800 and a quantity of 5, a line of 800 for 5 pieces fits,
      // while 801 or 6 pieces fails. The later period ends are looked at only when these three
      // comparisons hold. One failing area settles the line.
      if (net > apc || net > limit || line.GetQuantity() > quantity ||
          !LaterValuesHold(params.GetDprArID(), fisYear, net, line.GetQuantity(), laterDates)) {
        result = E_FAIL;
        break;
      }
    }
  } catch (const _com_error& error) {
    result = error.Error();
    scope.LogError("Error checking Asset APC: %s\n", CLogScope::xstrerror(result));
  }
  // Without this an asset whose areas were all skipped would return the initial S_OK and pass.
  return scope.SetReturnValue(computed ? result : kxNoAreaComputed);
}

HRESULT CKXCreditMemo_Lines::LocalNetAmount(CNQCurrency& net) {
  const CKXDocument_Line& line = *GetCurrentLine();
  net = line.GetPrice();
  if (line.GetCurrency().empty() || line.GetCurrency() == GetLocalCurrency()) return S_OK;
  CNQCurrency rate;
  const HRESULT result = CNQUtil::GetCurrencyRate(GetLogContext(), Company(), GetPostingDate(),
                                                  line.GetCurrency(), rate);
  // net still holds the unconverted foreign price at this point, so callers must look at the
  // result before using it.
  if (result != S_OK) return result;
  // A zero rate would turn any price into 0, which fits below every limit.
  if (rate.IsZero()) return E_FAIL;
  // Price times rate, rounded to two decimals: 33.33 at a rate of 1.1 is 36.663 and becomes 36.66.
  net = CNQCurrency::MulDiv(line.GetPrice(), rate, 1, 2);
  return S_OK;
}

// Looks up the quantity at the document date itself, unlike CheckValues, which takes the end of
// the period. The cost and the limit are fetched along with it and dropped.
HRESULT CKXCreditMemo_Lines::Calculate(const CNQDateTime& documentDate,
                                       const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXCreditMemo_Lines::Calculate", GetLogContext(), false,
                                     S_OK);
  const long area = GetServices()->GetDprAreaIDForGL(Company());
  const HRESULT loaded = GetFixedAsset()->Goto(GetCurrentLine()->GetCode());
  if (loaded != S_OK) return scope.SetReturnValue(loaded);
  CKXFixedAssetsCntrParamsEx params;
  GetFixedAsset()->SetFisYear(fisYear);
  // The parameters are not used further; reading them establishes that the area has any for this
  // year.
  if (!GetFixedAsset()->getParams(area, params))
    RaiseNoParamsOfYear(GetCurrentLine()->GetCode(), fisYear);
  CNQCurrency apc;
  CNQCurrency limit;
  CNQCurrency quantity;
  const HRESULT result = GetServices()->GetAssetValuesAtDate(
      Company(), GetCurrentLine()->GetCode(), area, fisYear, documentDate, apc, limit, quantity);
  // The engine turns a failed read of the asset's values into a failure code; the company
  // tells which read failed. A failure of the add-on's own stays a result.
  if (FAILED(result) && !Company()->LastErrorText().empty()) RaiseFailedLookup(result);
  // Positive codes become failures too, so a caller sees S_OK only when the quantity was stored on
  // the line.
  if (result != S_OK) return scope.SetReturnValue(E_FAIL);
  static_cast<CKXCreditMemo_Line&>(*GetCurrentLine()).SetAssetQuantity(quantity);
  return scope.SetReturnValue(S_OK);
}

std::vector<KXTypedLineValue> CKXCreditMemo_Lines::TypedValues() const {
  const CKXDocument_Line& line = *GetCurrentLine();
  return {{kxmsg::kCreditMemoNetPrice, line.GetPrice()},
          {kxmsg::kCreditMemoQuantity, line.GetQuantity()}};
}

// Compares with the quantity that Calculate left on the current line, so Calculate must have
// succeeded for this line first. With 5 held, 6 gives 1, 5 gives 0 and 3 gives -1.
int CKXCreditMemo_Lines::CompareWithAssetQuantity(const CNQCurrency& quantity) const {
  const CNQCurrency held =
      static_cast<const CKXCreditMemo_Line&>(*GetCurrentLine()).GetAssetQuantity();
  if (quantity > held) return 1;
  return quantity < held ? -1 : 0;
}
