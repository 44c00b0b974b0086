// Posting, loading and cancelling of transfer lines.
#include <map>

#include "addon/assets/asset_documents.h"
#include "addon/assets/asset_line_item_rows.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/base/common.h"
#include "addon/depreciation/asset_values.h"
#include "addon/depreciation/depr_slices.h"
#include "addon/depreciation/period_closing.h"
#include "addon/documents/document_line_postings.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/posting_compatibility.h"
#include "addon/documents/transfer_lines.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "host/data/company.h"
#include "platform/com_error.h"

namespace {

// A whole transfer puts its source asset on the inactive status and cancelling that transfer puts
// it back on the active one. Partial transfers leave the status alone.
constexpr long kStatusActive = 3;
constexpr long kStatusInactive = 4;

// One debit or credit posting of a line in the line's currency.
void AddPosting(CKXDocument_LinePostings& postings, const CKXDocument_Line& line, bool local,
                int side, const std::string& account, const CNQCurrency& amount,
                const std::string& userKey, int position, bool cumulated) {
  CKXDocument_LinePosting posting(side, line.GetCurrency(), cumulated);
  posting.SetAccount(account);
  posting.SetAmount(local, amount);
  posting.SetUserKey(userKey);
  posting.SetPosNo(position);
  postings.AddPosting(posting);
}

// Where the source's years count from in the area: its own start, or the source's start of a
// transfer that set it up in turn. The receiving asset goes on with these years.
CNQDateTime YearsStartOf(const CKXAssetLineItemRows& items,
                         const CKXFixedAssetsCntrParamsEx& params) {
  // The pointers gathered below refer into this container, so it has to stay unchanged and alive
  // until SourceYearsStart has returned.
  const CKXAssetLineItemRows::Rows received = items.PostedOrReceived("", true);
  std::vector<const CKXTransactionLineItemCntr*> pointers;
  for (const CKXTransactionLineItemCntr& item : received) pointers.push_back(&item);
  const CNQDateTime source =
      CKXDeprSlices::SourceYearsStart(pointers, params.GetDprArID(), params.GetDprDate());
  // A null start means that no transfer into the asset supplies one for this area, so the area's
  // own depreciation start counts.
  return source.IsNull() ? params.GetDprDate() : source;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Journal entry lines

HRESULT CKXTransferPostings_Lines::FillGLDocumentLines(CKXDocument_LinePostings& postings) {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings_Lines::FillGLDocumentLines",
                                     GetLogContext(), false, S_OK);
  for (int i = 0; i < GetLineCount(); ++i) {
    // A line without a source asset posts nothing but still counts. If the second of three lines
    // is empty, the others keep the positions 1 and 3.
    if (LineAt(i).GetCode().empty()) continue;
    AddLinePostings(i, postings);
  }
  return scope.SetReturnValue(S_OK);
}

// Builds up to four pairs of postings: one for the balance sheet accounts and one for each kind of
// depreciation. Both postings of a pair have the same amount on opposite sides, so each pair
// balances by itself. The values were put on the line beforehand; nothing is calculated from the
// asset here.
void CKXTransferPostings_Lines::AddLinePostings(int index, CKXDocument_LinePostings& postings) {
  const CKXTransferPostings_Line& line = LineAt(index);
  const bool partial = line.IsPartial();
  const bool local = line.GetCurrency() == GetLocalCurrency();
  const CNQCurrency ordinary = partial ? line.GetPartOrdDepr() : line.GetOrdDepr();
  const CNQCurrency unplanned = partial ? line.GetPartUnpDepr() : line.GetUnpDepr();
  const CNQCurrency special = partial ? line.GetPartSpecDepr() : line.GetSpecDepr();
  CNQCurrency balance = partial ? line.GetAmount() : line.GetAPC();
  // With direct depreciation the accumulated depreciation is netted into the balance. An APC of
  // 1000 with 300 ordinary and 50 unplanned depreciation moves 650; without direct depreciation
  // the 1000 moves here and the 300 and 50 move in postings of their own.
  if (line.IsDirectDp()) balance -= ordinary + unplanned + special;
  // With the same account on both sides the two postings would cancel each other out, so the pair
  // is left out.
  if (line.GetAccount() != line.GetNewBalanceAcct()) {
    AddPosting(postings, line, local, 1, line.GetAccount(), balance, "FA", index + 1, false);
    AddPosting(postings, line, local, 0, line.GetNewBalanceAcct(), balance, "FA", index + 1, false);
  }
  // The depreciation is already in the balance here; posting it again below would count it twice.
  if (line.IsDirectDp()) return;
  // The members are references to the line's accounts and to the local amounts above, so the array
  // is usable only while those exist.
  const struct {
    const std::string& source;
    const std::string& target;
    const CNQCurrency& amount;
  } kinds[] = {{line.GetSrcOrdAcct(), line.GetNewOrdAcct(), ordinary},
               {line.GetSrcUnpAcct(), line.GetNewUnpAcct(), unplanned},
               {line.GetSrcSpAcct(), line.GetNewSpAcct(), special}};
  for (const auto& kind : kinds) {
    // Each kind is tested by itself: two classes may share the account for one kind and differ in
    // another.
    if (kind.source == kind.target || kind.amount.IsZero()) continue;
    // Depreciation below zero (retirements took out more than the plan holds so far) moves
    // the other way.
    const int side = kind.amount > 0 ? 0 : 1;
    // The side carries the sign, so the posted amount is always positive. Ordinary depreciation of
    // -20 posts 20 on side 1 of the source's account and on side 0 of the receiving asset's
    // account.
    const CNQCurrency amount = kind.amount > 0 ? kind.amount : -kind.amount;
    // Depreciation postings carry position 0 and the cumulated flag, unlike the balance postings,
    // which carry the line's own position without it.
    AddPosting(postings, line, local, side, kind.source, amount, "DPR", 0, true);
    AddPosting(postings, line, local, 1 - side, kind.target, amount, "DPR", 0, true);
  }
}

// ---------------------------------------------------------------------------------------------
// Stored rows and master data

HRESULT CKXTransferPostings_Lines::PostLines(const KXTransferPostArgs& args,
                                             CKXDocument_LinePostings&, long& messageId,
                                             std::string& messageText) {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings_Lines::PostLines", GetLogContext(), false,
                                     S_OK);
  // A row collection that is already set is kept, and the rows of this run are added to it.
  if (!GetLinePCol()) SetLinePCol(std::make_unique<CKXDocumentLinePCol>(Company(), args.docNum));
  for (int i = 0; i < GetLineCount(); ++i) {
    const CKXTransferPostings_Line& line = LineAt(i);
    if (line.GetAccount().empty() || line.GetCode().empty()) continue;
    // The line has to be the current one before the calls below: UpdateMasterData takes the source
    // asset from the current line, and SetUpParameters takes the line number for its message from
    // the current index.
    SelectLine(i);
    // UpdateLineMasterData changes whichever asset the shared asset object holds, so the source
    // must be loaded first.
    if (GotoAsset(line.GetCode(), scope) != S_OK) RaiseAssetGone(line.GetCode());
    const HRESULT updated = UpdateLineMasterData(i, args, messageId, messageText);
    if (updated != S_OK) return scope.SetReturnValue(updated);
    StoreLine(i, args);
    scope.LogInfo("Transfer of Fixed Asset: '%s' by User: '%s'\n", line.GetCode(),
                  Company()->UserName());
    // The first line whose values cannot be computed fails the document.
    const HRESULT stored = StoreLineItems(i, args);
    if (stored != S_OK) return scope.SetReturnValue(stored);
  }
  return scope.SetReturnValue(S_OK);
}

// Deactivates the source of a whole transfer as of the transfer date, then prepares the receiving
// asset. The source of a partial transfer keeps the rest of its values and therefore stays as it
// is. On return the shared asset object no longer holds the source, because UpdateMasterData has
// moved it to the receiving asset.
HRESULT CKXTransferPostings_Lines::UpdateLineMasterData(int index, const KXTransferPostArgs& args,
                                                        long& messageId, std::string& messageText) {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings_Lines::PostLines", GetLogContext(), false,
                                     S_OK);
  const CKXTransferPostings_Line& line = LineAt(index);
  CNQDateTime transferDate;
  DeterminateTransferDate(transferDate, args.documentDate, *args.fiscalYear);
  try {
    CKXBoFixedAssets& assets = *GetFixedAsset();
    if (!line.IsPartial()) {
      CKXFixedAssetsCntr master;
      // This reads the source asset, which PostLines has just loaded. The block has to come before
      // UpdateMasterData, which loads another asset into the same object.
      assets.GetData(master);
      master.SetStatusID(kStatusInactive);
      master.SetRetDate(transferDate);
      assets.SetData(master);
      const HRESULT stored = assets.Update();
      if (stored != S_OK) {
        scope.LogError("Update of asset master data %s failed\n", line.GetCode());
        return scope.SetReturnValue(stored);
      }
    }
    const HRESULT prepared = UpdateMasterData(line.GetNewAsset(), transferDate, *args.fiscalYear);
    if (prepared != S_OK) {
      // UpdateMasterData clears the last error when it starts, so a number found here belongs to
      // this line. A failure without a number is passed on by its return code alone.
      if (GetLastErrorNumber() != 0) RefuseLine(GetLastErrorNumber(), GetLastErrorMessage());
      scope.LogError("Update of asset master data %s failed\n", line.GetNewAsset());
      return scope.SetReturnValue(prepared);
    }
  } catch (const _com_error&) {
    // The message names the line counting from 1. The exception still goes on to the caller, which
    // finds the text in the two output arguments.
    messageId = kxmsg::kAssetUpdateFailed;
    messageText = DocumentMessage(kxmsg::kAssetUpdateFailed, index + 1);
    throw;
  }
  return scope.SetReturnValue(S_OK);
}

// Writes the document row from which the transfer is later read back. The transaction type tells
// whole from partial, and the revenue account field holds the receiving asset; AddLines and
// UpdateMasterDataAfterCancel rely on both.
void CKXTransferPostings_Lines::StoreLine(int index, const KXTransferPostArgs& args) {
  const CKXTransferPostings_Line& line = LineAt(index);
  const bool partial = line.IsPartial();
  CKXDocumentLineCntr& row =
      StartLineRow(line, {args.docNum, index + 1, 1, args.fisYear, args.periodNumber,
                          partial ? kxTrnsPartialTransfer : kxTrnsTransfer, args.documentDate});
  row.SetCurrCode(line.GetCurrency());
  const CNQCurrency moved = partial ? line.GetAmount() : line.GetAPC();
  // The same amount goes into both credit fields without conversion.
  row.SetCredit(moved);
  row.SetCreditLC(moved);
  // The quantity is negative because it leaves the source: a whole transfer of 10 stores -10, a
  // partial one of 4 stores -4.
  row.SetQty(-(partial ? line.GetQuantity() : line.GetQtyAtTransfer()));
  row.SetAcctRevn(line.GetNewAsset());
  GetLinePCol()->Add(row);
}

// Stores one line item for each depreciation area of the source. The values are computed anew for
// each area, since the amounts on the line come from the area that posts to the ledger and the
// other areas may differ.
HRESULT CKXTransferPostings_Lines::StoreLineItems(int index, const KXTransferPostArgs& args) {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings_Lines::PostLines", GetLogContext(), false,
                                     S_OK);
  const CKXTransferPostings_Line& line = LineAt(index);
  CKXBoFixedAssets& assets = *GetFixedAsset();
  // The shared asset object was left on the receiving asset by UpdateMasterData, so the source is
  // loaded again before its areas are read.
  const HRESULT loaded = assets.Goto(line.GetCode());
  if (loaded != S_OK) {
    scope.LogError("Asset master data %s not found\n", line.GetCode());
    return scope.SetReturnValue(loaded);
  }
  // The year is set before the area rows are counted and read, in the same order as for both
  // assets when the receiving one is set up.
  assets.SetFisYear(args.fisYear);
  CNQDateTime transferDate;
  DeterminateTransferDate(transferDate, args.documentDate, *args.fiscalYear);
  const bool partial = line.IsPartial();
  // The quantity does not depend on the area; the items of all areas carry the same one.
  const CNQCurrency quantity = partial ? line.GetQuantity() : line.GetQtyAtTransfer();
  CKXTransactionLineItemPCol items(Company(), args.docNum, 0, false);
  // Read once for the whole loop; YearsStartOf picks out what concerns the area at hand.
  const CKXAssetLineItemRows sourceItems(Company(), line.GetCode());
  for (long i = 0; i < assets.getParamsCount(); ++i) {
    CKXFixedAssetsCntrParamsEx params;
    if (!assets.getParamsByIndex(i, params)) {
      scope.LogError("Panic: Params %d for asset %s not found", i, line.GetCode());
      throw _com_error(1);
    }
    CKXFixedAssetCalculatorExtended& calculator = CalculatorFor(line.GetCode());
    HRESULT computed = S_OK;
    try {
      computed = calculator.computeAssetValue(args.fisYear, params.GetDprArID(), transferDate,
                                              args.documentDate, CNQDateTime(), CNQDateTime());
    } catch (const _com_error&) {
      scope.LogError("Error while computing asset value for asset '%s'.\n", line.GetCode());
      throw;
    }
    // Without values there is nothing to store.
    if (computed != S_OK) {
      scope.LogError("Error while computing asset value for asset '%s'.\n", line.GetCode());
      // A code such as 1 is not S_OK but does not count as FAILED either. It is returned as
      // E_FAIL, while a real failure code is passed on unchanged.
      return scope.SetReturnValue(FAILED(computed) ? computed : E_FAIL);
    }
    const KXTransferValues moved = ValuesAtTransfer(calculator);
    CNQCurrency apc = moved.apc;
    CNQCurrency ordinary = moved.ordDepr;
    CNQCurrency unplanned = moved.unpDepr;
    CNQCurrency special = moved.specDepr;
    if (partial) {
      // The share is applied to this area's own values. Moving 1 of 3 pieces of an APC of 1000.00
      // gives 333.33 from the ratio, where a percentage rounded to 33.33 would give 333.30.
      const KXAssetPartValues part = line.SharesOf(apc, ordinary, unplanned, special);
      apc = part.apc;
      ordinary = part.ordinary;
      unplanned = part.unplanned;
      special = part.special;
    }
    CKXTransactionLineItemCntr item;
    item.SetDocNum(args.docNum);
    item.SetPosNum(index + 1);
    item.SetDprArID(params.GetDprArID());
    item.SetAccount(line.GetCode());
    item.SetFisYear(args.fisYear);
    item.SetPostPrd(args.periodNumber);
    item.SetTrnsID(partial ? kxTrnsPartialTransfer : kxTrnsTransfer);
    item.SetPostDate(args.documentDate);
    // Values leave the source, so they are stored with the opposite sign: an APC of 1000 with 300
    // ordinary depreciation becomes -1000 and -300. A negative depreciation value becomes positive
    // in the same way.
    item.SetAPC(-apc);
    item.SetOrDp(-ordinary);
    item.SetUnDp(-unplanned);
    // Each key's share moves from its own pool.
    calculator.GetSpecialDeprAtKeyDate()
        .Spread(special, calculator.GetSpecialDeprKey())
        .Negated()
        .ToLineItem(item);
    // The retirement takes effect on the transfer date, not on the posting date. With a calendar
    // fiscal year, a document of 15 June has 1 January here and 15 June as its posting date.
    item.SetRetirDat(transferDate);
    // The receiving asset goes on with the source's years (depr_slices.h).
    item.SetDprDate(YearsStartOf(sourceItems, params));
    item.SetQty(-quantity);
    item.SetTrnfAsst(line.GetNewAsset());
    items.Add(item);
  }
  return scope.SetReturnValue(S_OK);
}

// Prepares the receiving asset. One that already has postings keeps its dates and parameters; one
// without takes over the source's acquisition date, its capitalization date if it has none, and
// its depreciation parameters. The shared asset object holds the receiving asset afterwards.
HRESULT CKXTransferPostings_Lines::UpdateMasterData(const std::string& newAsset,
                                                    const CNQDateTime& transferDate,
                                                    const HmxUtilities::CboFisYear& fiscalYear) {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings_Lines::UpdateMasterData", GetLogContext(),
                                     false, S_OK);
  // Cleared so that the caller can tell a refusal raised in this call from an older error.
  SetLastError(0, "");
  CKXBoFixedAssets& assets = *GetFixedAsset();
  const std::string source = GetCurrentLine()->GetCode();
  HRESULT loaded = GotoAsset(source, scope);
  if (loaded != S_OK) return scope.SetReturnValue(loaded);
  CKXFixedAssetsCntr sourceMaster;
  // The source's dates are copied out now, because the next GotoAsset replaces the asset in the
  // shared object.
  assets.GetData(sourceMaster);
  loaded = GotoAsset(newAsset, scope);
  if (loaded != S_OK) return scope.SetReturnValue(loaded);
  // The year change comes before the year is set and the postings and area rows are read, so that
  // these reads see its result.
  DoYearChangeSingle(fiscalYear);
  assets.SetFisYear(fiscalYear.GetCategory());
  if (assets.hasPostings()) return scope.SetReturnValue(S_OK);
  CKXFixedAssetsCntr master;
  assets.GetData(master);
  if (master.GetCapDate().IsNull()) master.SetCapDate(sourceMaster.GetCapDate());
  if (master.GetAcqDate().IsValid() && !master.GetAcqDate().IsNull()) {
    scope.LogWarning("Acquisition date already set: %s, %s!",
                     master.GetAcqDate().GetDateAsBSTR_ISO8601(), newAsset);
  }
  // The acquisition date is overwritten even when one is set, unlike the capitalization date.
  // Cancellation compares this date with the source's to recognize an asset set up by a transfer.
  master.SetAcqDate(sourceMaster.GetAcqDate());
  assets.SetData(master);
  // The dates are stored first; the second Update at the end stores the parameter rows that
  // SetUpParameters has changed or added.
  HRESULT result = assets.Update();
  if (result != S_OK) return scope.SetReturnValue(result);
  result = SetUpParameters(newAsset, transferDate, source);
  if (result != S_OK) return scope.SetReturnValue(result);
  return scope.SetReturnValue(assets.Update());
}

// Fills the receiving asset's area rows from the source's rows for the same areas. Existing rows
// are updated; if there are none, all of the source's rows are copied. The shared asset object
// must already hold the receiving asset with its fiscal year set, and the caller stores the rows
// with Update.
HRESULT CKXTransferPostings_Lines::SetUpParameters(const std::string& newAsset,
                                                   const CNQDateTime& transferDate,
                                                   const std::string& sourceAsset) {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings_Lines::UpdateMasterData", GetLogContext(),
                                     false, S_OK);
  CKXBoFixedAssets& assets = *GetFixedAsset();
  const std::string fisYear = assets.GetFisYear();
  // The source's rows by area, read with a second asset object: the shared one holds the
  // receiving asset.
  CKXBoFixedAssets sourceAssets(Company(), GetApplication());
  std::map<long, CKXFixedAssetsCntrParamsEx> sourceRows;
  if (sourceAssets.Goto(sourceAsset) != S_OK) return scope.SetReturnValue(E_FAIL);
  // Both assets are read for the same year; otherwise the remaining life could come from another
  // year's row.
  sourceAssets.SetFisYear(fisYear);
  for (long i = 0; i < sourceAssets.getParamsCount(); ++i) {
    CKXFixedAssetsCntrParamsEx row;
    if (!sourceAssets.getParamsByIndex(i, row)) {
      scope.LogError("Panic: Params %d for asset %s not found", i, sourceAsset);
      return scope.SetReturnValue(E_FAIL);
    }
    sourceRows[row.GetDprArID()] = row;
  }
  // The count is kept because it also decides after the loop whether rows have to be created.
  const long count = assets.getParamsCount();
  for (long i = 0; i < count; ++i) {
    CKXFixedAssetsCntrParamsEx row;
    if (!assets.getParamsByIndex(i, row)) {
      scope.LogError("Panic: Params %d for asset %s not found", i, newAsset);
      return scope.SetReturnValue(E_FAIL);
    }
    const auto found = sourceRows.find(row.GetDprArID());
    // The receiving asset may have fewer areas than the source but none that the source lacks, as
    // there would be no life or depreciation type to take over.
    if (found == sourceRows.end()) {
      SetLastError(kxmsg::kAssetsNeedSameAreas,
                   DocumentMessage(kxmsg::kAssetsNeedSameAreas, newAsset, GetCurrentIndex() + 1));
      scope.LogError("Depreciation area %d is missing for asset %s", row.GetDprArID(), sourceAsset);
      return scope.SetReturnValue(E_FAIL);
    }
    const CKXFixedAssetsCntrParamsEx& from = found->second;
    row.SetRemLife(from.GetRemLife());
    row.SetDprDate(transferDate);
    row.SetDprTypID(from.GetDprTypID());
    row.SetDprTypCa(from.GetDprTypCa());
    // The receiving asset starts on the transfer date with what is left of the source's life. A
    // source with a useful life of 60 and 24 remaining gives a remaining and a useful life of 24,
    // and the 60 goes into the field set next.
    row.SetUseLife(from.GetRemLife());
    row.SetUseLifeC(from.GetUseLife());
    assets.updParamsItem(row);
  }
  // An asset that had rows is finished here, so areas that only the source has are not added to
  // it.
  if (count > 0) return scope.SetReturnValue(S_OK);
  for (const auto& [area, from] : sourceRows) {
    CKXFixedAssetsCntrParamsEx row;
    row.Assign(from);
    // The copy still carries the source's asset number and start date; without these replacements
    // the row would belong to the source.
    row.SetAsstNum(newAsset);
    row.SetDprDate(transferDate);
    row.SetUseLife(from.GetRemLife());
    row.SetUseLifeC(row.GetUseLife());
    assets.addParamsItem(row);
  }
  return scope.SetReturnValue(S_OK);
}

// Carries the asset that the shared object holds from the previous fiscal year into the given one.
// The caller must have loaded that asset. Nothing happens when there is no previous year or no
// year change is flagged.
HRESULT CKXTransferPostings_Lines::DoYearChangeSingle(const HmxUtilities::CboFisYear& fiscalYear) {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings_Lines::DoYearChangeSingle",
                                     GetLogContext(), false, S_OK);
  CKXFiscalYears years(Company());
  std::string previous;
  if (years.GetPreviousYear(fiscalYear.GetCategory(), previous) != S_OK) return S_OK;
  if (!years.GetYearChng()) return S_OK;
  CKXPeriodClosing closing(Company(), GetApplication(), 0, 0,
                           GetServices()->CalculatorSettings(Company(), GetApplication()));
  CKXBoFixedAssets& assets = *GetFixedAsset();
  // A negative result is written to the log only; the method returns S_OK on every path, so its
  // result does not stop a transfer.
  if (closing.DoYearChangeSingle(assets, previous, fiscalYear.GetCategory()) < 0) {
    scope.LogError("Year change of asset %s failed (%s -> %s).", assets.GetAsstNum(), previous,
                   fiscalYear.GetCategory());
  }
  return scope.SetReturnValue(S_OK);
}

HRESULT CKXTransferPostings_Lines::UpdateDepreciationReceiving(
    const HmxUtilities::CboFisYear& fiscalYear) {
  CKXBoFixedAssets& assets = *GetFixedAsset();
  // Refreshed once before the first asset is passed on, because posting has used the same shared
  // object.
  assets.Refresh();
  for (int i = 0; i < GetLineCount(); ++i) {
    const std::string& newAsset = LineAt(i).GetNewAsset();
    if (LineAt(i).GetCode().empty() || newAsset.empty()) continue;
    // An asset that receives from two lines is updated once for each of them. The first result
    // other than S_OK ends the loop.
    const HRESULT result = GetServices()->UpdateDepr(assets, newAsset, fiscalYear);
    if (result != S_OK) return result;
  }
  return S_OK;
}

// Besides answering, this selects the line and moves the shared asset object to the receiving
// asset. The asset's number is handed back even when it cannot be loaded, so false can mean no
// receiving asset, an unknown one, or one without postings.
bool CKXTransferPostings_Lines::TargetHasPostings(int index, std::string& newAsset) {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings_Lines::TargetHasPostings",
                                     GetLogContext(), false, S_OK);
  SelectLine(index);
  newAsset = GetCurrentLine() ? CurrentTransferLine().GetNewAsset() : std::string();
  if (newAsset.empty()) return false;
  if (GetFixedAsset()->Goto(newAsset) != S_OK) {
    scope.LogError("Asset master data not found, asset %s", newAsset);
    return false;
  }
  return GetFixedAsset()->hasPostings();
}

int CKXTransferPostings_Lines::GetPostingCompatibility(const CKXTransactionLineItemCntr& lineItem) {
  return KXLaterPostingRating(kxDocTransfer, lineItem.GetTrnsID());
}

// ---------------------------------------------------------------------------------------------
// Stored documents

HRESULT CKXTransferPostings_Lines::AddLines(const std::string& docNum) {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings_Lines::AddLines", GetLogContext(), false,
                                     S_OK);
  LoadStoredLines(
      docNum,
      [this]() { return std::make_unique<CKXTransferPostings_Line>(Company(), GetApplication()); },
      [&](const CKXDocumentLineCntr& stored) {
        // A missing source asset is logged, and the line is still filled from its stored row.
        if (TakeCode(stored.GetAccount()) == 1) {
          scope.LogError("Asset '%s' does not exist.\n", stored.GetAccount());
        }
        FillLine(stored);
        SetAmount(stored.GetPrice());
        // The receiving asset is read from the field in which StoreLine put it.
        SetCodeO(stored.GetAcctRevn());
        SetPartial(stored.GetTrnsID() == kxTrnsPartialTransfer);
      });
  return scope.SetReturnValue(S_OK);
}

// A receiving asset that this document set up: no data-transfer key date, and no line item
// but those of the document (its own postings, or other transfers, keep it as it is).
bool CKXTransferPostings_Lines::WasSetUpByTransfer(const std::string& newAsset,
                                                   const std::string& docNum) {
  // Reads the asset that the shared object holds, so the caller must have loaded newAsset before.
  CKXFixedAssetsCntr master;
  GetFixedAsset()->GetData(master);
  if (!master.GetDxDate().IsNull()) return false;
  CKXTransactionLineItems items(newAsset, "", Company());
  CKXTransactionLineItemCntr item;
  bool any = false;
  for (HRESULT moved = items.First(); moved == S_OK && !items.EoF(); moved = items.Next()) {
    items.GetData(item);
    // Cancelled items have no say, so an earlier transfer that was cancelled does not keep the
    // asset from being reset.
    if (item.GetCanceled()) continue;
    // One valid item of another document is enough: with items of documents 12 and 15, cancelling
    // 12 leaves the asset as it is.
    if (item.GetDocNum() != docNum) return false;
    any = true;
  }
  // Without any valid item there is no sign that the document set the asset up, so the answer is
  // false. The document's own items must therefore not be marked as cancelled yet when this is
  // called.
  return any;
}

// Takes back the master data changes of the current stored line, first on the source and then on
// the receiving asset. The source's master data stays in a local copy, because its acquisition
// date is needed after the shared object has moved on.
HRESULT CKXTransferPostings_Lines::UpdateMasterDataAfterCancel(const std::string& asstNum) {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings_Lines::UpdateMasterDataAfterCancel",
                                     GetLogContext(), false, S_OK);
  CKXBoFixedAssets& assets = *GetFixedAsset();
  const CKXDocumentLineCntr& row = *GetLineCntr();
  HRESULT loaded = GotoAsset(asstNum, scope);
  if (loaded != S_OK) return scope.SetReturnValue(loaded);
  CKXFixedAssetsCntr source;
  assets.GetData(source);
  // Only a whole transfer deactivated its source; after a partial one there is nothing to restore.
  if (row.GetTrnsID() == kxTrnsTransfer) {
    source.SetRetDate(CNQDateTime());
    source.SetStatusID(kStatusActive);
    assets.SetData(source);
    const HRESULT stored = assets.Update();
    if (stored != S_OK) return scope.SetReturnValue(stored);
  }
  const std::string newAsset = row.GetAcctRevn();
  loaded = GotoAsset(newAsset, scope);
  if (loaded != S_OK) return scope.SetReturnValue(loaded);
  CKXFixedAssetsCntr master;
  assets.GetData(master);
  // Setting up copies the source's acquisition date, so a different date shows that the receiving
  // asset was not set up from this source. Its line items are read only when the dates agree.
  if (master.GetAcqDate() != source.GetAcqDate() ||
      !WasSetUpByTransfer(newAsset, row.GetDocNum())) {
    return scope.SetReturnValue(S_OK);
  }
  master.SetAcqDate(CNQDateTime());
  assets.SetData(master);
  // The parameters taken from the source go together with the acquisition date, leaving the asset
  // ready to be set up by a later transfer. Only a failure code stops here; other codes go on to
  // the final Update.
  const HRESULT reset = assets.resetParameters();
  if (FAILED(reset)) {
    scope.LogError("Reset of params of asset %s failed!\n", newAsset);
    return scope.SetReturnValue(reset);
  }
  return scope.SetReturnValue(assets.Update());
}
