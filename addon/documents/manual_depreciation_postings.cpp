// Posting, loading and the later-postings rating of manual depreciation lines.
#include "addon/assets/asset_documents.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/base/common.h"
#include "addon/config/depreciation_areas.h"
#include "addon/documents/document_line_postings.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/manual_depreciation_lines.h"
#include "addon/documents/posting_compatibility.h"
#include "host/data/company.h"
#include "platform/com_error.h"

// Has to run before PostLines with the same postings, because it sets the G/L flag that PostLines
// uses to tell an expected gap from a lost posting. Lines for all areas always post; a line for a
// single area posts only if that area does. If an area is not found, the postings of earlier lines
// are already in the collection.
HRESULT CKXManDepreciation_Lines::FillGLDocumentLines(CKXDocument_LinePostings& postings,
                                                      const CNQDateTime& documentDate) {
  CLogBase<CReturnValue<long>> scope("CKXManDepreciation_Lines::FillGLDocumentLines",
                                     GetLogContext(), false, S_OK);
  for (int i = 0; i < GetLineCount(); ++i) {
    CKXManDepreciation_Line& line = LineAt(i);
    if (line.GetCode().empty()) continue;
    bool postsToGL = true;
    if (line.GetDprArea() != kxAllAreas) {
      const HRESULT found = GetDprAreas()->Goto(std::stol(line.GetDprArea()));
      if (found != S_OK) {
        scope.LogError("Fatal: depreciation area for asset %s not found", line.GetCode());
        return scope.SetReturnValue(found);
      }
      postsToGL = GetDprAreas()->IsPostGL();
    }
    line.SetPostsToGL(postsToGL);
    if (postsToGL) AddLinePostings(i, postings, documentDate);
  }
  return scope.SetReturnValue(S_OK);
}

// Adds a credit and a debit per line. The credit carries the key "FA" and the one-based line
// number, by which PostLines finds it again: the line at index 2 is looked up as position 3.
void CKXManDepreciation_Lines::AddLinePostings(int index, CKXDocument_LinePostings& postings,
                                               const CNQDateTime& documentDate) {
  const CKXManDepreciation_Line& line = LineAt(index);
  const bool local = line.GetCurrency() == GetLocalCurrency();
  CKXDocument_LinePosting credit(1, line.GetCurrency(), false);
  // Direct depreciation reduces the asset's balance account itself; otherwise the amount collects
  // on the accumulated depreciation account.
  credit.SetAccount(line.IsDirectDp() ? line.GetAccount() : line.GetAccumDeprAccount());
  credit.SetAmount(local, line.GetPrice() + line.GetTaxAmount());
  credit.SetUserKey("FA");
  credit.SetPosNo(index + 1);
  postings.AddPosting(credit);
  CKXDocument_LinePosting debit(0, line.GetCurrency(), true);
  debit.SetAccount(line.GetDeprAccount());
  debit.SetAmount(local, line.GetPrice());
  debit.SetUserKey("DP");
  if (IsSummarizeByProject() || IsSummarizeByDistrRule()) {
    std::string project;
    std::string distrRule;
    CKXBoFixedAssets& assets = *GetFixedAsset();
    // If the asset cannot be loaded or the lookup gives a negative result, the debit is still
    // posted, without project and distribution rule.
    if (assets.Goto(line.GetCode()) == S_OK &&
        assets.GetProjectAndDistrRuleListByDay(documentDate, line.GetDeprAccount(), project,
                                               distrRule) >= 0) {
      if (IsSummarizeByProject()) debit.SetProject(project);
      if (IsSummarizeByDistrRule()) debit.SetDistrRule(distrRule);
    }
  }
  postings.AddPosting(debit);
}

HRESULT CKXManDepreciation_Lines::PostLines(const std::string& docNum,
                                            const CNQDateTime& documentDate,
                                            const std::string& fisYear, long periodNumber,
                                            CKXDocument_LinePostings& postings) {
  CLogBase<CReturnValue<long>> scope("CKXManDepreciation_Lines::PostLines", GetLogContext(), false,
                                     S_OK);
  // The row collection is created on the first call, bound to this document number, and reused
  // after that.
  if (!GetLinePCol()) {
    SetLinePCol(std::make_unique<CKXDocumentLinePCol>(Company(), docNum));
    GetLineCntr()->Clear();
  }
  for (int i = 0; i < GetLineCount(); ++i) {
    const CKXManDepreciation_Line& line = LineAt(i);
    if (line.GetAccount().empty() || line.GetCode().empty()) continue;
    SelectLine(i);
    if (GotoAsset(line.GetCode(), scope) != S_OK) RaiseAssetGone(line.GetCode());
    // The search arguments must match what AddLinePostings put on the credit: side 1, position and
    // "FA".
    const int found = postings.FindPosting(1, i + 1, "FA");
    // A missing posting is normal for an area that does not post to the ledger. For a line that
    // does, entry and lines no longer agree, so posting is aborted by an exception.
    if (found < 0 && line.PostsToGL()) {
      scope.LogError("Panic: Line not found in GL document: %d", i + 1);
      throw _com_error(E_INVALIDARG);
    }
    const CKXDocument_LinePosting* posting = found < 0 ? nullptr : &postings.GetPosting(found);
    StoreLine(i, docNum, documentDate, fisYear, periodNumber, posting);
    scope.LogInfo("Manual depreciation for Fixed Asset: '%s' by User: '%s'\n", line.GetCode(),
                  Company()->UserName());
    // For a posted line this is the credit in local currency, the same value StoreLine keeps as
    // the LC credit, so the line items are in local currency even if the line is not.
    const CNQCurrency amount = posting ? posting->GetCredit() : line.GetPrice();
    const HRESULT stored = StoreLineItems(i, docNum, documentDate, fisYear, periodNumber, amount);
    if (stored != S_OK) return scope.SetReturnValue(stored);
  }
  return scope.SetReturnValue(S_OK);
}

void CKXManDepreciation_Lines::StoreLine(int index, const std::string& docNum,
                                         const CNQDateTime& documentDate,
                                         const std::string& fisYear, long periodNumber,
                                         const CKXDocument_LinePosting* posting) {
  const CKXManDepreciation_Line& line = LineAt(index);
  CKXDocumentLineCntr& row =
      StartLineRow(line, {docNum, index + 1, 1, fisYear, periodNumber, trans_type_, documentDate});
  row.SetCurrCode(line.GetCurrency());
  if (posting) {
    // Debit and credit are kept in the line's own currency, with the local and system amounts
    // beside them. A line of 100 in foreign currency worth 90 locally gets credit 100 and LC
    // credit 90.
    const bool local = line.GetCurrency() == GetLocalCurrency();
    row.SetDebit(local ? posting->GetDebit() : posting->GetDebitFC());
    row.SetCredit(local ? posting->GetCredit() : posting->GetCreditFC());
    row.SetDebitLC(posting->GetDebit());
    row.SetCreditLC(posting->GetCredit());
    row.SetDebitSC(posting->GetDebitSys());
    row.SetCreditSC(posting->GetCreditSys());
  } else {
    // Without a ledger posting there are no converted amounts, so only the line's price is stored,
    // as a credit.
    row.SetCredit(line.GetPrice());
  }
  // Zero stands for all areas in the stored row; AddLines relies on this when it loads the line.
  row.SetDprArID(line.GetDprArea() == kxAllAreas ? 0 : std::stol(line.GetDprArea()));
  GetLinePCol()->Add(row);
}

// Writes one item per depreciation area, each with the full amount: 300 on an asset with three
// areas gives three items of 300, not of 100. All parameter rows are read first, so a missing one
// throws before an item of this line is added.
HRESULT CKXManDepreciation_Lines::StoreLineItems(int index, const std::string& docNum,
                                                 const CNQDateTime& documentDate,
                                                 const std::string& fisYear, long periodNumber,
                                                 const CNQCurrency& amount) {
  CLogBase<CReturnValue<long>> scope("CKXManDepreciation_Lines::PostLines", GetLogContext(), false,
                                     S_OK);
  const CKXManDepreciation_Line& line = LineAt(index);
  CKXBoFixedAssets& assets = *GetFixedAsset();
  assets.SetFisYear(fisYear);
  std::vector<CKXFixedAssetsCntrParamsEx> rows;
  const bool all = line.GetDprArea() == kxAllAreas;
  const long count = all ? assets.getParamsCount() : 1;
  for (long i = 0; i < count; ++i) {
    CKXFixedAssetsCntrParamsEx row;
    const bool found =
        all ? assets.getParamsByIndex(i, row) : assets.getParams(std::stol(line.GetDprArea()), row);
    if (!found) {
      scope.LogError("Panic: Params %d for asset %s not found", i, line.GetCode());
      throw _com_error(1);
    }
    rows.push_back(row);
  }
  CKXTransactionLineItemPCol items(Company(), docNum, 0, false);
  for (const auto& row : rows) {
    CKXTransactionLineItemCntr item;
    item.SetDocNum(docNum);
    item.SetPosNum(index + 1);
    item.SetDprArID(row.GetDprArID());
    // The item's account field holds the asset number, not a ledger account.
    item.SetAccount(line.GetCode());
    item.SetFisYear(fisYear);
    item.SetPostPrd(periodNumber);
    item.SetPostDate(documentDate);
    item.SetTrnsID(trans_type_);
    // Just one of the three amounts is filled, chosen by the transaction type. A special item also
    // needs the pool id, which must have been set on the lines, and the area's own depreciation
    // type.
    if (trans_type_ == kxManualOrdinary) item.SetOrDp(amount);
    if (trans_type_ == kxManualUnplanned) item.SetUnDp(amount);
    if (trans_type_ == kxManualSpecial) {
      item.SetSpDp(amount);
      item.SetSpDpKey(GetPoolID());
      item.SetDprTypID(row.GetDprTypCa());
    }
    // The forecast works on a copy, so nothing it changes can reach the item that is stored.
    CKXTransactionLineItemCntr copy;
    copy.CopyFrom(item);
    const HRESULT forecast = ValueForecastToYearEnd(copy);
    // Items of earlier areas have already been added when a later area is refused, so the caller
    // must not go on after this result.
    if (forecast != S_OK) {
      const std::string text = DocumentMessage(kxmsg::kValueWouldDropBelowZero, line.GetCode());
      RefuseLine(kxmsg::kValueWouldDropBelowZero, text);
      SetLastError(kxmsg::kValueWouldDropBelowZero, text);
      scope.LogError("Error during transactiont: %s\n", text);
      scope.LogError("Exception error code: 0x%08X - '%s'\n", forecast,
                     CLogScope::xstrerror(forecast));
      return scope.SetReturnValue(forecast);
    }
    items.Add(item);
  }
  return scope.SetReturnValue(S_OK);
}

// Each stored row sets the transaction type before its asset is taken, so after loading the lines
// have the type of the last row.
HRESULT CKXManDepreciation_Lines::AddLines(const std::string& docNum) {
  CLogBase<CReturnValue<long>> scope("CKXManDepreciation_Lines::AddLines", GetLogContext(), false,
                                     S_OK);
  LoadStoredLines(
      docNum,
      [this]() { return std::make_unique<CKXManDepreciation_Line>(Company(), GetApplication()); },
      [&](const CKXDocumentLineCntr& stored) {
        // The accounts follow the row's own kind.
        trans_type_ = stored.GetTrnsID();
        // The result is only logged and the row is still filled, so a document stays viewable if
        // its asset or accounts are gone.
        if (TakeCode(stored.GetAccount()) == 1) {
          scope.LogError("Asset '%s' does not exist.\n", stored.GetAccount());
        }
        // Runs after TakeCode, so the stored values it writes replace those just derived from the
        // asset.
        FillLine(stored);
        // A row with area 0 keeps the "*" of a new line. Setting the area before the next row is
        // read lets the same asset follow for another area, as TakeCode would refuse it beside a
        // "*" line.
        if (stored.GetDprArID() != 0) SetDprArea(std::to_string(stored.GetDprArID()));
      });
  return scope.SetReturnValue(S_OK);
}

HRESULT CKXManDepreciation_Lines::UpdateMasterDataAfterCancel(const std::string&) { return S_OK; }

// The rating depends on the later item's transaction type alone; ordinary, unplanned and special
// documents are rated alike.
int CKXManDepreciation_Lines::GetPostingCompatibility(const CKXTransactionLineItemCntr& lineItem) {
  return KXLaterPostingRating(kxDocManualDepreciation, lineItem.GetTrnsID());
}
