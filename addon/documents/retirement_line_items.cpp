// The stored rows of the retirement lines: document lines, per-area line items, the retired
// asset's master record, the reload of a stored document and the undoing on cancellation.
#include <memory>

#include "addon/assets/asset_documents.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/base/common.h"
#include "addon/config/asset_trans_types.h"
#include "addon/depreciation/asset_values.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/retirement_lines.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "framework/util.h"
#include "host/data/company.h"
#include "platform/com_error.h"

namespace {

// Exactly these three codes select the low-value handling: flagging the master record instead of
// setting it inactive, and storing no APC for a whole line. Any other code, even an unknown one,
// is handled as an ordinary retirement.
bool IsLowValueDocType(const std::string& docType) {
  return docType == "GC" || docType == "GN" || docType == "GS";
}

}  // namespace

// Combines the document code and the partial flag into the type stored with the line and its area
// items. "BP" with a partial line gives kxTrnsPartialRetirementSale, "SC" with a whole line gives
// kxTrnsScrapping.
long CKXRetirement_Lines::RetirementTransType(const std::string& docType, bool partial) {
  if (docType == "BP" || docType == "NC") {
    return partial ? kxTrnsPartialRetirementSale : kxTrnsRetirementSale;
  }
  // The low-value types have no partial variant, so the flag does not matter from here to the last
  // of them.
  if (docType == "GC") return kxTrnsLVASaleWithPartner;
  if (docType == "GN") return kxTrnsLVASaleWithoutPartner;
  if (docType == "GS") return kxTrnsLVAScrapping;
  // Reached by "SC", and by any code not matched above, so a new document code needs its own
  // branch or it is stored as a scrapping.
  return partial ? kxTrnsPartialScrapping : kxTrnsScrapping;
}

// Stores the lines one after the other: first the asset's master record, then the document line,
// then the items per depreciation area. The postings must have been filled from the same lines
// before, because the amounts are looked up in them by side, line number and key. Failures mostly
// leave as exceptions; the message arguments are filled only when the master update throws.
HRESULT CKXRetirement_Lines::PostLines(const KXRetirementPostArgs& args,
                                       CKXDocument_LinePostings& firstPostings, long& messageId,
                                       std::string& messageText) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::PostLines", GetLogContext(), false,
                                     S_OK);
  if (!GetLinePCol()) SetLinePCol(std::make_unique<CKXDocumentLinePCol>(Company(), args.docNum));
  const int current = GetCurrentIndex();
  for (int i = 0; i < GetLineCount(); ++i) {
    if (RetLine(i).GetCode().empty()) continue;
    SelectLine(i);
    const int n = i + 1;
    const CKXRetirement_Line& line = CurrentRetLine();
    if (GotoAsset(line.GetCode(), scope) != S_OK) RaiseAssetGone(line.GetCode());
    const long transType = RetirementTransType(args.docType, line.IsPartial());
    // After a partial retirement the asset goes on with its remaining part, so its master record
    // stays as it is.
    if (!line.IsPartial()) {
      HRESULT updated = S_OK;
      try {
        updated = UpdateRetiredMaster(args, n);
      } catch (const _com_error&) {
        // The message is set before the exception goes on, so the caller can name the line that
        // failed.
        messageId = kxmsg::kAssetUpdateFailed;
        messageText = DocumentMessage(kxmsg::kAssetUpdateFailed, n);
        throw;
      }
      if (updated != S_OK) return scope.SetReturnValue(updated);
    }
    StoreLineRow(args, n, transType, firstPostings);
    const CNQCurrency salesRevenue = SalesRevenueOf(args.docType, n, firstPostings);
    CNQCurrency revenue;
    CNQCurrency expense;
    RetirementResultOf(n, firstPostings, revenue, expense);
    // The result needs no check: the method returns S_OK or throws.
    StoreAreaItems(args, n, transType, salesRevenue, revenue, expense);
  }
  SelectLine(current);
  return scope.SetReturnValue(S_OK);
}

// Reads the whole master record, changes the retirement fields and writes it back, so the other
// fields keep their values. The asset object must already stand on the line's asset, which
// PostLines ensures with GotoAsset.
HRESULT CKXRetirement_Lines::UpdateRetiredMaster(const KXRetirementPostArgs& args, int) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::PostLines", GetLogContext(), false,
                                     S_OK);
  CKXBoFixedAssets& assets = *GetFixedAsset();
  CKXFixedAssetsCntr master;
  assets.GetData(master);
  // A low-value asset is only flagged for deactivation and keeps its status; another asset becomes
  // inactive at once.
  if (IsLowValueDocType(args.docType)) {
    master.SetToBeDeact(true);
  } else {
    master.SetStatusID(kxAssetInactive);
  }
  // This is the document date, not the date determined per depreciation type that StoreAreaItems
  // stores with the items.
  master.SetRetDate(args.documentDate);
  assets.SetData(master);
  const HRESULT updated = assets.Update();
  if (updated != S_OK) {
    scope.LogError("Update of asset master data %s failed\n", master.GetAsstNum());
  }
  return scope.SetReturnValue(updated);
}

// Builds the document line from the selected line and takes its amounts from the asset record of
// the postings. The quantity is stored negative because it leaves the asset: 3 pieces retired give
// -3.
void CKXRetirement_Lines::StoreLineRow(const KXRetirementPostArgs& args, int n, long transType,
                                       CKXDocument_LinePostings& postings) {
  const CKXRetirement_Line& line = CurrentRetLine();
  CKXDocumentLineCntr& row =
      StartLineRow(line, {args.docNum, n, LineTargetFromCode(line.GetItemType()), args.fisYear,
                          args.period, transType, args.documentDate});
  // The asset record holds register amounts, in local currency whatever the line's currency.
  row.SetCurrCode(GetLocalCurrency());
  // DoAssetAccountPosting writes this record on side 1, the credit side, only for a net book value
  // above zero. Without it, as for low-value types, the amounts stay as StartLineRow left them.
  const int found = postings.FindPosting(1, n, "FA");
  if (found >= 0) {
    const CKXDocument_LinePosting& posting = postings.GetPosting(found);
    row.SetDebit(posting.GetDebit());
    row.SetCredit(posting.GetCredit());
    // The asset record is built in local currency, so the document amount and the local amount are
    // the same figure.
    row.SetDebitLC(posting.GetDebit());
    row.SetCreditLC(posting.GetCredit());
    row.SetDebitSC(posting.GetDebitSys());
    row.SetCreditSC(posting.GetCreditSys());
  }
  row.SetQty(-line.GetQuantity());
  row.SetAcctRevn(line.GetAccCode());
  GetLinePCol()->Add(row);
}

// The line's price in local currency: a net-method loss merged into the revenue record does not
// change what was sold for. The revenue record must exist for the types with revenue.
CNQCurrency CKXRetirement_Lines::SalesRevenueOf(const std::string& docType, int n,
                                                CKXDocument_LinePostings& postings) {
  const bool withRevenue = docType == "BP" || docType == "NC" || docType == "GC" || docType == "GN";
  // A scrapping has no price, and an empty posting list gives nothing to check against; both yield
  // zero rather than an error.
  if (!withRevenue || postings.GetCount() == 0) return 0;
  // The record is only looked up to prove that postings and lines belong together; its amount is
  // not used. If it is missing, the exception stops the posting before area items with a wrong
  // revenue are stored.
  if (postings.FindPosting(1, n, "RE") < 0) {
    CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::PostLines", GetLogContext(), false,
                                       E_INVALIDARG);
    scope.LogError("Panic: Line not found in GL document: %d", n);
    throw _com_error(E_INVALIDARG);
  }
  return CurrentRetLine().GetLocalPrice();
}

// Splits the line's result into a gain or a loss, of which at most one is not zero. With the net
// method it is read from the "RL" record, otherwise from the signed difference that DoNBVPostings
// left in the line.
void CKXRetirement_Lines::RetirementResultOf(int n, CKXDocument_LinePostings& postings,
                                             CNQCurrency& revenue, CNQCurrency& expense) {
  const CKXRetirement_Line& line = CurrentRetLine();
  revenue = expense = 0;
  if (line.IsNetMethod()) {
    // A gain stands on side 1 and a loss on side 0, hence the two searches. No record means price
    // and book value were equal, and both results stay zero.
    int found = postings.FindPosting(1, n, "RL");
    if (found < 0) found = postings.FindPosting(0, n, "RL");
    if (found < 0) return;
    const CKXDocument_LinePosting& posting = postings.GetPosting(found);
    // The account tells gain from loss. Price 500 and book value 300 give a credit of 200 on the
    // gain account, so revenue is 200; price 200 gives a debit of 100, so expense is 100.
    if (posting.GetAccount() == line.GetAcc(kxRetAcReRevN)) {
      revenue = posting.GetCredit();
    } else {
      expense = posting.GetDebit();
    }
    return;
  }
  // The expense is stored as a positive number: a difference of -100 becomes an expense of 100,
  // and a difference of zero leaves both at zero.
  if (line.GetGainLoss() > CNQCurrency()) {
    revenue = line.GetGainLoss();
  } else {
    expense = -line.GetGainLoss();
  }
}

// Writes one item per depreciation area, with the asset values calculated separately for that
// area. The year is set on the asset object before the area parameters are read from it.
HRESULT CKXRetirement_Lines::StoreAreaItems(const KXRetirementPostArgs& args, int n, long transType,
                                            const CNQCurrency& salesRevenue,
                                            const CNQCurrency& revenue,
                                            const CNQCurrency& expense) {
  const CKXRetirement_Line& line = CurrentRetLine();
  CKXBoFixedAssets& assets = *GetFixedAsset();
  assets.SetFisYear(args.fisYear);
  CKXTransactionLineItemPCol items(Company(), args.docNum, 0, false);
  for (long index = 0; index < assets.getParamsCount(); ++index) {
    CKXFixedAssetsCntrParamsEx params;
    // An area whose parameters cannot be read stops the posting; skipping it would leave the asset
    // without a retirement in that area.
    if (!assets.getParamsByIndex(index, params)) throw _com_error(1);
    const long area = params.GetDprArID();
    CNQDateTime retirementDate;
    // The date depends on the area's depreciation type, so areas of one asset can have different
    // dates. The calculation and the stored item must use the same one.
    DeterminateRetirementDate(retirementDate, params.GetDprTypID(), args.documentDate,
                              *args.fiscalYear);
    CNQCurrency apc, ordinary, unplanned, special;
    std::string specialKey;
    CKXSpecialDepreciation specialByKey;
    try {
      CKXFixedAssetCalculatorExtended& calculator = CalculatorFor(line.GetCode());
      const HRESULT computed = calculator.computeAssetValue(
          args.fisYear, area, retirementDate, args.documentDate, CNQDateTime(), CNQDateTime());
      if (FAILED(computed)) throw _com_error(computed);
      apc = calculator.GetAPCEndOfYear();
      ordinary = calculator.GetOrdDeprAccEnd();
      unplanned = calculator.GetUnpDeprAccEnd();
      special = calculator.GetSpecDeprAccEnd();
      specialKey = calculator.GetSpecialDeprKey();
      specialByKey = calculator.GetSpecialDeprAtKeyDate();
    } catch (const _com_error&) {
      CLogBase<CReturnValue<void>> scope("CKXRetirement_Lines::PostLines", GetLogContext(), false);
      scope.LogError("Error while computing asset value for asset '%s'.\n", line.GetCode());
      throw;
    }
    // A partial line takes its shares from the area's own values, not from those of the ledger
    // area. This test comes first, so a partial low-value line also stores shares, while a whole
    // low-value line stores an APC of zero.
    if (line.IsPartial()) {
      const KXAssetPartValues part = line.SharesOf(apc, ordinary, unplanned, special);
      apc = part.apc;
      ordinary = part.ordinary;
      unplanned = part.unplanned;
      special = part.special;
    } else if (IsLowValueDocType(args.docType)) {
      apc = 0;
    }
    CKXTransactionLineItemCntr item;
    item.SetDocNum(args.docNum);
    item.SetPosNum(n);
    item.SetDprArID(area);
    item.SetAccount(line.GetCode());
    item.SetFisYear(args.fisYear);
    item.SetPostPrd(args.period);
    item.SetTrnsID(transType);
    item.SetPostDate(args.documentDate);
    // APC and depreciation leave the asset and are therefore negative: an APC of 1000 with 400 of
    // ordinary depreciation is stored as -1000 and -400. AddLines turns the sign back when it
    // reads the APC.
    item.SetAPC(-apc);
    // Price, gain and loss come from the line's postings and are the same in each area, although
    // APC and depreciation differ.
    item.SetSalesRev(salesRevenue);
    item.SetRetirExp(expense);
    item.SetRetirRev(revenue);
    item.SetOrDp(-ordinary);
    item.SetUnDp(-unplanned);
    // The special depreciation leaves with the asset, as the entry moves it: each key's share
    // from its own pool.
    specialByKey.Spread(special, specialKey).Negated().ToLineItem(item);
    item.SetRetirDat(retirementDate);
    item.SetQty(-line.GetQuantity());
    items.Add(item);
  }
  return S_OK;
}

// Rebuilds the lines from the stored rows. The existing lines are removed first, and each stored
// row then adds a line, sets its target type and asset, and fills in the rest.
HRESULT CKXRetirement_Lines::AddLines(const std::string& docNum) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::AddLines", GetLogContext(), false, S_OK);
  const LoadingStoredLines loading(*this);
  SetLinePCol(std::make_unique<CKXDocumentLinePCol>(Company(), docNum));
  RemoveAllLines();
  CKXDocumentLineCntr& row = *GetLineCntr();
  row.Clear();
  // Read when the document has a partial line.
  std::unique_ptr<CKXTransactionLineItemPCol> items;
  for (HRESULT moved = First(); moved == S_OK && !EoF(); moved = Next()) {
    // A copy is needed because row refers to the shared container, which is cleared at the end of
    // each pass.
    const CKXDocumentLineCntr stored = row;
    Add();
    SetItemType(LineTargetToCode(stored.GetPosTyp()));
    // A missing asset is only logged; the line is still filled from the stored row.
    if (TakeCode(stored.GetAccount()) == 1) {
      scope.LogError("Asset '%s' does not exist.\n", stored.GetAccount());
    }
    FillLine(stored);
    CKXRetirement_Line& line = CurrentRetLine();
    // Whether a line was partial is not stored on its own but follows from the transaction type.
    const bool partial = stored.GetTrnsID() == kxTrnsPartialRetirementSale ||
                         stored.GetTrnsID() == kxTrnsPartialScrapping;
    line.SetPartial(partial);
    // A partial line shows the APC it retired, which its ledger area's item stores; the
    // entry's credit is the retired book value.
    CKXTransactionLineItemCntr item;
    if (partial && !items)
      items = std::make_unique<CKXTransactionLineItemPCol>(Company(), docNum, 0, false);
    // An item with an APC of -250 shows 250 as retired. Whole lines, and partial lines without
    // such an item, show the credit of the stored row.
    if (partial && items->Find(stored.GetPosNum(), GLArea(), item)) {
      line.SetRetiredAPC(-item.GetAPC());
    } else {
      line.SetRetiredAPC(stored.GetCredit());
    }
    SetAccCode(stored.GetAcctRevn());
    // The member is overwritten by each line, so after loading it holds the type of the last one.
    loaded_trns_id_ = TrnsIDToString(stored.GetTrnsID());
    row.Clear();
  }
  return scope.SetReturnValue(S_OK);
}

// Takes back what UpdateRetiredMaster did to a wholly retired asset: it becomes active and loses
// its retirement date. The type is read from the line container, which must therefore stand on the
// line being cancelled.
HRESULT CKXRetirement_Lines::UpdateMasterDataAfterCancel(const std::string& asstNum) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::UpdateMasterDataAfterCancel",
                                     GetLogContext(), false, S_OK);
  const long transType = GetLineCntr()->GetTrnsID();
  // Only a whole sale or a whole scrapping sets the status to inactive, so only these two set it
  // back to active.
  if (transType != kxTrnsRetirementSale && transType != kxTrnsScrapping) {
    return scope.SetReturnValue(S_OK);
  }
  CKXBoFixedAssets& assets = *GetFixedAsset();
  const HRESULT loaded = GotoAsset(asstNum, scope);
  if (loaded != S_OK) return scope.SetReturnValue(loaded);
  CKXFixedAssetsCntr master;
  assets.GetData(master);
  master.SetRetDate(CNQDateTime());
  master.SetStatusID(kxAssetActive);
  assets.SetData(master);
  return scope.SetReturnValue(assets.Update());
}

// Adds the system currency amounts to the stored lines. They are taken from the entry's records
// where these match, otherwise converted at the rate of the posting date; the caller may pass no
// records at all.
HRESULT CKXRetirement_Lines::CompleteStoredAmounts(const std::string& docNum,
                                                   CKXDocument_LinePostings* posted,
                                                   const CNQDateTime& postingDate) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::CompleteStoredAmounts", GetLogContext(),
                                     false, S_OK);
  CKXDocumentLinePCol lines(Company(), docNum);
  CKXDocumentLineCntr row;
  const auto systemRate = [&]() {
    CNQCurrency rate;
    CNQUtil::GetCurrencyRate(GetLogContext(), Company(), postingDate, GetSystemCurrency(), rate);
    return rate;
  };
  for (int i = 0; i < GetLineCount(); ++i) {
    const CKXRetirement_Line& line = RetLine(i);
    // The search uses the number given by PostLines, which counts lines without an asset too.
    if (line.GetCode().empty() || !lines.Find(i + 1, row)) continue;
    const int found = posted ? posted->FindPosting(1, i + 1, "FA") : -1;
    const CKXDocument_LinePosting* posting = found < 0 ? nullptr : &posted->GetPosting(found);
    // The entry's asset record holds the stored amounts unless it also reverses depreciation
    // of the year, which the stored amounts leave out.
    if (posting && posting->GetDebit() == row.GetDebitLC() &&
        posting->GetCredit() == row.GetCreditLC()) {
      row.SetDebitSC(posting->GetDebitSys());
      row.SetCreditSC(posting->GetCreditSys());
    } else {
      // With an entry present, a line without local amounts has nothing to convert.
      if (posted && row.GetDebitLC().IsZero() && row.GetCreditLC().IsZero()) continue;
      const CNQCurrency rate = systemRate();
      if (rate.IsZero()) continue;
      // Divides by the rate, which is local currency per unit of system currency: 300 at a rate of
      // 1.5 gives 200.00. That is why a zero rate must be skipped before.
      row.SetDebitSC(CNQCurrency::MulDiv(row.GetDebitLC(), 1, rate, 2));
      row.SetCreditSC(CNQCurrency::MulDiv(row.GetCreditLC(), 1, rate, 2));
    }
    const HRESULT updated = lines.Update(row);
    if (FAILED(updated)) throw _com_error(updated);
  }
  return scope.SetReturnValue(S_OK);
}
