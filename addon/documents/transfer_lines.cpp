/*
 * Holds the lines of an asset transfer: each takes a source asset, a receiving asset, their
 * accounts and the source's values on the first day of the fiscal year. Entering a source sets its
 * accounts and direct-depreciation flag, which decides the accounts taken for the receiving asset.
 * Calculate then stores acquisition value, quantity and depreciation on the line, and
 * CalculatePartialTransfer splits those stored values. Validate selects each filled line and
 * checks it, recomputing values instead of relying on the line's. Most methods work on the current
 * line and share one fixed asset object, so the selected line and the loaded asset matter to the
 * order of calls.
 */
#include "addon/documents/transfer_lines.h"

#include <set>
#include <string>
#include <vector>

#include "addon/assets/asset_documents.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/config/account_determination.h"
#include "addon/config/depreciation_areas.h"
#include "addon/depreciation/asset_values.h"
#include "addon/documents/document_messages.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "host/data/accounts.h"
#include "host/data/company.h"
#include "host/data/items.h"
#include "platform/com_error.h"

CKXTransferPostings_Line::CKXTransferPostings_Line(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company,
    const std::shared_ptr<QELtvuiCOM::IApplication>& application)
    : CKXDocument_Line(company, application) {
  // Brings the numeric fields to zero; a virtual call from a constructor runs this class's own
  // version, not one of a derived class.
  Clear();
}

CKXTransferPostings_Line::~CKXTransferPostings_Line() = default;

void CKXTransferPostings_Line::Clear() {
  CKXDocument_Line::Clear();
  new_asset_.clear();
  new_asset_name_.clear();
  amount_ = percentage_ = apc_ = qty_at_transfer_ = ord_depr_ = unp_depr_ = spec_depr_ = 0;
  share_ = KXAssetShare();
  partial_ = false;
}

// Dropping the receiving asset also drops the typed amount, quantity and partial flag, because
// they describe a transfer that no longer has a target. The source and its computed values stay on
// the line.
void CKXTransferPostings_Line::ClearReceivingAsset() {
  new_asset_.clear();
  new_asset_name_.clear();
  new_acct_detn_.clear();
  amount_ = 0;
  SetQuantity(0);
  partial_ = false;
}

// Keeps the share as a fraction, part over whole, so that later splits need not go through a
// rounded percentage. The pair 0, 0 stands for no share.
void CKXTransferPostings_Line::SetShare(const CNQCurrency& part, const CNQCurrency& whole) {
  share_ = {part, whole};
}

CNQCurrency CKXTransferPostings_Line::ShareOf(const CNQCurrency& value) const {
  return share_.Of(value, percentage_);
}

KXAssetPartValues CKXTransferPostings_Line::SharesOf(const CNQCurrency& apc,
                                                     const CNQCurrency& ordinary,
                                                     const CNQCurrency& unplanned,
                                                     const CNQCurrency& special) const {
  return share_.ValuesOfPart(apc, ordinary, unplanned, special, percentage_);
}

CKXTransferPostings_Lines::CKXTransferPostings_Lines(
    const std::shared_ptr<QELtvuiCOM::IApplication>& application,
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, CKXBoFixedAssets* fixedAssets,
    long transType)
    : CKXDocument_Lines(company, application, fixedAssets),
      trans_type_(transType),
      fiscal_period_(std::make_unique<HmxUtilities::CboOFPR>()),
      depr_areas_(std::make_unique<CKXDeprAreas>(company, CKXLanguage("EN"),
                                                 CKXCountry(company->Country()), false)) {}

// Removes the lines while this class's members still exist; the base destructor runs after they
// are gone.
CKXTransferPostings_Lines::~CKXTransferPostings_Lines() { RemoveAllLines(); }

// The cast is unchecked. It holds because Add puts CKXTransferPostings_Line objects into the list,
// and it needs a current line to exist.
CKXTransferPostings_Line& CKXTransferPostings_Lines::CurrentTransferLine() const {
  return static_cast<CKXTransferPostings_Line&>(*GetCurrentLine());
}

// The index counts from zero and must be below GetLineCount(); messages to the user show it plus
// one.
CKXTransferPostings_Line& CKXTransferPostings_Lines::LineAt(int index) const {
  return static_cast<CKXTransferPostings_Line&>(*GetLines()[index]);
}

// ---------------------------------------------------------------------------------------------
// Editing

int CKXTransferPostings_Lines::Add() {
  auto line = std::make_unique<CKXTransferPostings_Line>(Company(), GetApplication());
  line->SetItemType(LineTargetToCode(1));
  // Ownership passes to the list here, so the line has to be set up before this call; the local
  // pointer is empty afterwards.
  return AddEmptyLine(std::move(line));
}

HRESULT CKXTransferPostings_Lines::FindAccounts(const std::string& itemCode, KXCDTN_Array& row) {
  auto items = Company()->GetBusinessObjectAs<QELtvbsCOM::IItems>(QELtvbsCOM::oItems);
  // Uses the code as the item record holds it when the item is found, otherwise the code as passed
  // in. The accounts are then looked up for the depreciation area that posts to the general
  // ledger.
  const std::string code = items && items->GetByKey(itemCode) ? items->ItemCode : itemCode;
  return FindClassAccounts(Determinations(), code, GetServices()->GetDprAreaIDForGL(Company()),
                           row);
}

// A source asset that some line of the document receives is refused (21714).
bool CKXTransferPostings_Lines::IsReceivingAsset(const std::string& asset) const {
  for (int i = 0; i < GetLineCount(); ++i) {
    if (static_cast<const CKXTransferPostings_Line&>(*GetLines()[i]).GetNewAsset() != asset)
      continue;
    // The message names the line that receives the asset, counted from one, which need not be the
    // line being edited.
    RefuseLine(kxmsg::kReceivingAssetIsSource,
               DocumentMessage(kxmsg::kReceivingAssetIsSource, asset, i + 1));
    return true;
  }
  return false;
}

// Takes a source asset into the current line. The refusals up to the account lookup come before
// the line is changed, so a refused code leaves the earlier source in place. Returns S_OK, the
// load's own code, 1 for an empty or refused code, or E_FAIL when the ledger's depreciation area
// cannot be loaded.
HRESULT CKXTransferPostings_Lines::TakeCode(const std::string& code) {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings_Lines::SetCode", GetLogContext(), false,
                                     S_OK);
  CKXTransferPostings_Line& line = CurrentTransferLine();
  if (code.empty()) {
    line.SetCode("");
    line.SetName("");
    // Without a source nothing can be received, so the receiving asset goes with it.
    line.ClearReceivingAsset();
    return scope.SetReturnValue(1);
  }
  const HRESULT loaded = GotoAsset(code, scope);
  if (loaded != S_OK) return scope.SetReturnValue(loaded);
  CKXBoFixedAssets& assets = *GetFixedAsset();
  if (HoldsAsset(assets.GetAsstNum(), false)) {
    RefuseLine(kxmsg::kTransferLineWithSameAsset,
               DocumentMessage(kxmsg::kTransferLineWithSameAsset));
    return scope.SetReturnValue(1);
  }
  // Counterpart of the check in TakeCodeO: together they keep an asset from being source and
  // receiver on one document, whichever side is entered first.
  if (IsReceivingAsset(assets.GetAsstNum())) return scope.SetReturnValue(1);
  KXCDTN_Array row;
  if (FindAccounts(assets.GetItemCode(), row) != S_OK) return scope.SetReturnValue(1);
  line.SetCode(assets.GetAsstNum());
  line.SetName(assets.GetDesc());
  // Without the area it is unknown whether depreciation is direct, so the line gets just its
  // determination and balance account before the refusal. The code and name are already set at
  // this point.
  if (depr_areas_->Goto(GetServices()->GetDprAreaIDForGL(Company())) != S_OK) {
    line.SetAcctDetn(row.GetAcctDetn());
    line.SetAccount(row.GetAcBalanc());
    RefuseLine(kxmsg::kLineParametersNeedArea,
               DocumentMessage(kxmsg::kLineParametersNeedArea, GetCurrentIndex() + 1));
    return scope.SetReturnValue(E_FAIL);
  }
  // Must come before SetSourceAccounts, which reads this flag to decide whether to take the
  // depreciation accounts.
  line.SetDirectDp(depr_areas_->getCntr()->GetDirectDp());
  SetSourceAccounts(line, row);
  return scope.SetReturnValue(S_OK);
}

void CKXTransferPostings_Lines::SetSourceAccounts(CKXTransferPostings_Line& line,
                                                  const KXCDTN_Array& row) {
  line.SetAcctDetn(row.GetAcctDetn());
  line.SetAccount(row.GetAcBalanc());
  // With direct depreciation the three accumulated depreciation accounts are not used; they are
  // left untouched here, and ValidateAccounts skips them under the same condition.
  if (line.IsDirectDp()) return;
  line.SetSrcOrdAcct(row.Get(kxCdtnAcOrdAcc));
  line.SetSrcUnpAcct(row.Get(kxCdtnAcUnpAcc));
  line.SetSrcSpAcct(row.Get(kxCdtnAcSpAcc));
}

void CKXTransferPostings_Lines::SetReceivingAccounts(CKXTransferPostings_Line& line,
                                                     const KXCDTN_Array& row) {
  line.SetNewAcctDetn(row.GetAcctDetn());
  line.SetNewBalanceAcct(row.GetAcBalanc());
  // The flag comes from the source's entry, so the source has to be on the line before the
  // receiving accounts are taken.
  if (line.IsDirectDp()) return;
  line.SetNewOrdAcct(row.Get(kxCdtnAcOrdAcc));
  line.SetNewUnpAcct(row.Get(kxCdtnAcUnpAcc));
  line.SetNewSpAcct(row.Get(kxCdtnAcSpAcc));
}

// Both assets' accounts.
std::vector<std::string> CKXTransferPostings_Lines::LineAccounts() const {
  const CKXTransferPostings_Line& line = CurrentTransferLine();
  return {line.GetAcctDetn(),       line.GetAccount(),    line.GetSrcOrdAcct(),
          line.GetSrcUnpAcct(),     line.GetSrcSpAcct(),  line.GetNewAcctDetn(),
          line.GetNewBalanceAcct(), line.GetNewOrdAcct(), line.GetNewUnpAcct(),
          line.GetNewSpAcct()};
}

// A receiving asset set up by the posting has no accounts yet.
HRESULT CKXTransferPostings_Lines::TakeLineAccounts() {
  CKXTransferPostings_Line& line = CurrentTransferLine();
  KXCDTN_Array row;
  // Expects the fixed asset object to stand on the source already, since its item code is read
  // without loading anything. When the line has a receiving asset that can be loaded, the object
  // stands on that one afterwards.
  CKXBoFixedAssets& assets = *GetFixedAsset();
  if (FindAccounts(assets.GetItemCode(), row) != S_OK) return 1;
  SetSourceAccounts(line, row);
  // A receiving asset that cannot be loaded is no error here; its accounts are just left as they
  // are.
  if (!line.GetNewAsset().empty() && assets.Goto(line.GetNewAsset()) == S_OK) {
    if (FindAccounts(assets.GetItemCode(), row) != S_OK) return 1;
    SetReceivingAccounts(line, row);
  }
  return S_OK;
}

HRESULT CKXTransferPostings_Lines::SetCodeO(const std::string& code) {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings_Lines::SetCodeO", GetLogContext(), false,
                                     S_OK);
  // The message about a vanished asset is issued inside the checked call, so an error thrown by it
  // is handled in the same way as one thrown by TakeCodeO.
  return scope.SetReturnValue(ReportCheckErrors(scope, [&] {
    const HRESULT taken = TakeCodeO(code, scope);
    SayWhenAssetIsGone(taken, code);
    return taken;
  }));
}

// Takes the receiving asset into the current line. An empty code clears that side and returns 1,
// so a caller cannot read S_OK as an asset having been cleared; S_OK means that asset, name and
// accounts were set.
HRESULT CKXTransferPostings_Lines::TakeCodeO(const std::string& code, const CLogScope& scope) {
  CKXTransferPostings_Line& line = CurrentTransferLine();
  if (code.empty()) {
    line.ClearReceivingAsset();
    return 1;
  }
  const HRESULT loaded = GotoAsset(code, scope);
  if (loaded != S_OK) return loaded;
  CKXBoFixedAssets& assets = *GetFixedAsset();
  // An asset is not transferred to itself nor to a source of the document.
  if (HoldsAsset(assets.GetAsstNum(), false)) {
    RefuseLine(kxmsg::kReceivingAssetIsSource,
               DocumentMessage(kxmsg::kReceivingAssetIsSource, assets.GetAsstNum(),
                               GetCurrentIndex() + 1));
    return 1;
  }
  KXCDTN_Array row;
  // The accounts are found before the line is touched, so a failed lookup keeps the earlier
  // receiving asset.
  if (FindAccounts(assets.GetItemCode(), row) != S_OK) return 1;
  line.SetNewAsset(assets.GetAsstNum());
  line.SetNewAssetName(assets.GetDesc());
  SetReceivingAccounts(line, row);
  return S_OK;
}

HRESULT CKXTransferPostings_Lines::SetTax(const std::string& taxCode) {
  GetCurrentLine()->SetTaxCode(taxCode);
  return S_OK;
}

void CKXTransferPostings_Lines::Log() { LogLineCodes("CKXTransferPostings_Lines::Log"); }

HRESULT CKXTransferPostings_Lines::CheckReinstatement(const std::string& docNum) {
  // The callback picks the asset number for each document row. A transfer row gives its own
  // account; another row gives the receiving asset if that asset's master data has no acquisition
  // date, and an empty string if it has one.
  return RefuseReinstatementFor(docNum, [this](const CKXDocumentLineCntr& row) {
    if (row.GetTrnsID() == kxTrnsTransfer) return row.GetAccount();
    const std::string receiving = row.GetAcctRevn();
    CKXFixedAssetsCntr master;
    if (GetFixedAsset()->Goto(receiving) == S_OK) GetFixedAsset()->GetData(master);
    return master.GetAcqDate().IsNull() ? receiving : std::string();
  });
}

// ---------------------------------------------------------------------------------------------
// Values

HRESULT CKXTransferPostings_Lines::InitializeFiscalPeriod(const CNQDateTime& date) {
  // Finds the fiscal year that contains the date, then the period within it, and fills
  // fiscal_period_. Returns E_FAIL when the year has no such period.
  const HmxUtilities::CboFisYear year(Company(), date);
  const long number = year.GetPeriodNumByDate(date);
  return year.GetPeriodByNum(number, *fiscal_period_) ? S_OK : E_FAIL;
}

CNQDateTime CKXTransferPostings_Lines::DeterminateTransferDate(
    CNQDateTime& transferDate, const CNQDateTime&,
    const HmxUtilities::CboFisYear& fiscalYear) const {
  // The document date plays no part: a document of 15 June in a year running from January to
  // December is valued as of 1 January. The date is both stored in the argument and returned.
  transferDate = fiscalYear.GetStartDate();
  return transferDate;
}

CKXFixedAssetCalculatorExtended& CKXTransferPostings_Lines::CalculatorFor(
    const std::string& asset) {
  // One calculator is kept and reused while the same asset is asked for, so repeated calls need
  // not set it up again. Asking for another asset replaces it, which ends any reference obtained
  // earlier.
  if (!calculator_ || calculator_->GetAssetNum() != asset) {
    calculator_ = NewValuesCalculator(asset);
  }
  return *calculator_;
}

// Computes the current line's source asset for one area and year and returns the figures in
// values. A failed result is returned, while a _com_error is logged with the asset and passed on,
// so callers have to deal with both.
HRESULT CKXTransferPostings_Lines::GetCalculatedValues(long areaId, const std::string& fisYear,
                                                       const CNQDateTime& transferDate,
                                                       const CNQDateTime& documentDate,
                                                       KXTransferValues& values) {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings_Lines::GetCalculatedValues",
                                     GetLogContext(), false, S_OK);
  const std::string asset = GetCurrentLine()->GetCode();
  try {
    CKXFixedAssetCalculatorExtended& calculator = CalculatorFor(asset);
    const HRESULT computed = calculator.computeAssetValue(
        fisYear, areaId, transferDate, documentDate, CNQDateTime(), CNQDateTime());
    // Copied out before the reset below, which destroys the calculator that the reference points
    // to.
    values = ValuesAtTransfer(calculator);
    // Values that could not be read are read anew by the next call.
    if (FAILED(computed)) calculator_.reset();
    return scope.SetReturnValue(computed);
  } catch (const _com_error&) {
    scope.LogError("Error while computing asset value for asset '%s'.\n", asset);
    throw;
  }
}

// Acquisition value and each kind of depreciation are the year's opening balance plus the part
// from transfers: an opening value of 1000 with 200 on transfer gives 1200. Net book value and
// quantity are taken as of the year's end instead.
KXTransferValues CKXTransferPostings_Lines::ValuesAtTransfer(
    const CKXFixedAssetCalculatorExtended& calculator) {
  KXTransferValues values;
  values.nbv = calculator.GetNBVEndOfYear();
  values.apc = calculator.GetAPCBeginOfYear() + calculator.GetAPCOnTransfer();
  values.quantity = calculator.GetQtyEndOfYear();
  values.ordDepr = calculator.GetOrdDeprAccBeginOfYear() + calculator.GetTransferOrDp();
  values.unpDepr = calculator.GetUnpDeprAccBeginOfYear() + calculator.GetTransferUnDp();
  values.specDepr = calculator.GetSpecDeprAccBeginOfYear() + calculator.GetSpecDeprOnTransfer();
  return values;
}

// Loads the source and stores its values on the current line, where CalculatePartialTransfer later
// reads them. Throws when the computation fails; returns 1 when the acquisition value is zero and
// S_OK otherwise.
HRESULT CKXTransferPostings_Lines::Calculate(const CNQDateTime& documentDate,
                                             const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings_Lines::Calculate", GetLogContext(), false,
                                     S_OK);
  CKXTransferPostings_Line& line = CurrentTransferLine();
  const long area = GetServices()->GetDprAreaIDForGL(Company());
  CKXBoFixedAssets& assets = *GetFixedAsset();
  if (assets.Goto(line.GetCode()) != S_OK) RaiseAssetGone(line.GetCode());
  // The year has to be set after the asset is loaded and before getParams, which looks for the
  // area's parameters in that year.
  assets.SetFisYear(fisYear);
  CKXFixedAssetsCntrParamsEx params;
  if (!assets.getParams(area, params)) RaiseNoParamsOfYear(line.GetCode(), fisYear);
  const HmxUtilities::CboFisYear year(Company(), documentDate);
  CNQDateTime transferDate;
  DeterminateTransferDate(transferDate, documentDate, year);
  KXTransferValues values;
  // The values of the transfer date, which the line items move too.
  const HRESULT computed = GetCalculatedValues(area, fisYear, transferDate, documentDate, values);
  if (FAILED(computed)) {
    scope.LogError("Error while computing asset value for asset '%s'.\n", line.GetCode());
    throw _com_error(computed);
  }
  // Stored before the zero check, so the line shows the values just computed even when the result
  // is 1.
  line.SetAPC(values.apc);
  line.SetQtyAtTransfer(values.quantity);
  line.SetOrdDepr(values.ordDepr);
  line.SetUnpDepr(values.unpDepr);
  line.SetSpecDepr(values.specDepr);
  if (values.apc.IsZero()) {
    scope.LogError("APC is zero for asset %s", line.GetCode());
    return scope.SetReturnValue(1);
  }
  return scope.SetReturnValue(S_OK);
}

HRESULT CKXTransferPostings_Lines::CalculateSource(const CNQDateTime& documentDate,
                                                   const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings_Lines::CalculateSource", GetLogContext(),
                                     false, S_OK);
  // Calculate can throw, so it runs under ReportCheckErrors like the entry of the receiving asset,
  // which turns the outcome into a result code.
  return scope.SetReturnValue(
      ReportCheckErrors(scope, [&] { return Calculate(documentDate, fisYear); }));
}

// Works out a partial transfer from either the quantity or the amount and fills in the other along
// with the three depreciation shares. A quantity above zero takes precedence and overwrites the
// amount. Needs the values left on the line by Calculate. Refusals return 1 and set the last
// error, without touching the depreciation arguments.
HRESULT CKXTransferPostings_Lines::CalculatePartialTransfer(CNQCurrency& quantity,
                                                            CNQCurrency& amount,
                                                            CNQCurrency& ordDepr,
                                                            CNQCurrency& unpDepr,
                                                            CNQCurrency& specDepr) {
  CKXTransferPostings_Line& line = CurrentTransferLine();
  const CNQCurrency& whole = line.GetQtyAtTransfer();
  const CNQCurrency& apc = line.GetAPC();
  const std::string& asset = line.GetCode();
  const int n = GetCurrentIndex() + 1;
  const auto refuse = [&](long id, const std::string& text) {
    SetLastError(id, text);
    return 1;
  };
  // Clears the earlier share first, so a refused entry cannot leave the line with a fraction that
  // belongs to previous figures.
  line.SetPercentage(0);
  line.SetShare(0, 0);
  if (quantity.IsZero() && amount.IsZero())
    return refuse(kxmsg::kQuantityAndTransferredValueZero,
                  DocumentMessage(kxmsg::kQuantityAndTransferredValueZero, n));
  CNQCurrency part;
  CNQCurrency base;
  if (quantity > 0) {
    // The asset's quantity becomes the divisor, so it has to be above zero.
    if (!(whole > 0))
      return refuse(kxmsg::kTransferQuantityOfAssetZero,
                    DocumentMessage(kxmsg::kTransferQuantityOfAssetZero, asset, n));
    if (quantity > whole)
      return refuse(kxmsg::kTransferQuantityAboveTotal,
                    DocumentMessage(kxmsg::kTransferQuantityAboveTotal, asset, n));
    // Moving the whole quantity is not a partial transfer and has to be entered as a total one;
    // just below the total is still accepted.
    if (quantity == whole)
      return refuse(kxmsg::kPartialTransferOfTotalQuantity,
                    DocumentMessage(kxmsg::kPartialTransferOfTotalQuantity, asset, n));
    part = quantity;
    base = whole;
    // The share must be set before ShareOf, as the percentage is still zero here. Moving 3 of 10
    // pieces of an asset worth 1000 gives an amount of 300.
    line.SetShare(part, base);
    amount = line.ShareOf(apc);
  } else {
    if (apc.IsZero()) {
      quantity = 0;
      return refuse(kxmsg::kAssetHasNoAcquisition,
                    DocumentMessage(kxmsg::kAssetHasNoAcquisition, asset, n));
    }
    // Equal and larger amounts get the same refusal, unlike quantities, which have a message for
    // each case. The quantity is set to zero so that no earlier figure stays beside the refused
    // amount.
    if (amount >= apc) {
      quantity = 0;
      return refuse(kxmsg::kPartialTransferOfTotalQuantity,
                    DocumentMessage(kxmsg::kPartialTransferOfTotalQuantity, asset, n));
    }
    part = amount;
    base = apc;
    line.SetShare(part, base);
    // A quantity is no amount of money: its share stays exact.
    quantity = whole > 0 ? CNQCurrency::MulDiv(whole, part, base) : CNQCurrency();
  }
  // Derived from the same part and base as the share: 3 of 10 gives 30, and 250 of 1000 gives 25.
  line.SetPercentage(CNQCurrency::MulDiv(part, 100, base));
  // Splits the acquisition value and the three depreciation values in one call with the same
  // fraction; the depreciation parts are handed back to the caller.
  const KXAssetPartValues moved =
      line.SharesOf(apc, line.GetOrdDepr(), line.GetUnpDepr(), line.GetSpecDepr());
  ordDepr = moved.ordinary;
  unpDepr = moved.unplanned;
  specDepr = moved.special;
  return S_OK;
}

std::vector<KXTypedLineValue> CKXTransferPostings_Lines::TypedValues() const {
  return {{kxmsg::kTransferAmount, GetAmount()}, {kxmsg::kTransferQuantity, GetQuantity()}};
}

long CKXTransferPostings_Lines::OtherTypedValueRefusal(std::string& text) {
  // The amount is checked first and the quantity just when the amount passed, so one message is
  // given at a time. The text is left alone when the result is 0.
  long id = KXWholeLineValueRefusal(IsPartial(), GetAmount(), kxmsg::kNotForTotalTransfer);
  if (id == 0) id = KXWholeLineValueRefusal(IsPartial(), GetQuantity(), kxmsg::kNotForTotalTransfer);
  if (id != 0) text = DocumentMessage(id);
  return id;
}

HRESULT CKXTransferPostings_Lines::CheckDprArea() {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings_Lines::CheckDprArea", GetLogContext(),
                                     false, S_OK);
  CKXTransferPostings_Line& line = CurrentTransferLine();
  CKXBoFixedAssets& assets = *GetFixedAsset();
  // Read before any asset is loaded: the year must already be set on the fixed asset object, as
  // ValidateLine does, and is set again after each load so that both assets are compared in the
  // same year.
  const std::string fisYear = assets.GetFisYear();
  const auto areasOf = [&](const std::string& asset, std::vector<long>& areas) -> HRESULT {
    const HRESULT loaded = GotoAsset(asset, scope);
    if (loaded != S_OK) return loaded;
    assets.SetFisYear(fisYear);
    for (long i = 0; i < assets.getParamsCount(); ++i) {
      CKXFixedAssetsCntrParamsEx params;
      if (!assets.getParamsByIndex(i, params)) {
        scope.LogError("Panic: Params %d for asset %s not found", i, asset);
        return 1;
      }
      areas.push_back(params.GetDprArID());
    }
    return S_OK;
  };
  std::vector<long> source;
  std::vector<long> target;
  HRESULT result = areasOf(line.GetCode(), source);
  if (result == S_OK) result = areasOf(line.GetNewAsset(), target);
  if (result != S_OK) return scope.SetReturnValue(result);
  const std::set<long> known(source.begin(), source.end());
  // Each area of the receiving asset must exist on the source. With areas 1, 2 and 3 on the
  // source, a receiver with 1 and 3 passes and one with 1 and 4 is refused.
  for (long area : target) {
    if (known.count(area) == 0) {
      scope.LogError("Depreciation area %d for asset %s not found", area, line.GetNewAsset());
      return scope.SetReturnValue(1);
    }
  }
  return scope.SetReturnValue(S_OK);
}

// ---------------------------------------------------------------------------------------------
// Validation

HRESULT CKXTransferPostings_Lines::Validate(const CNQDateTime& documentDate, bool,
                                            const std::string&) {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings_Lines::Validate", GetLogContext(), false,
                                     S_OK);
  // The values the posting computes are read anew after the checks.
  calculator_.reset();
  // The checks work on the current line, so the loop moves the selection. It is put back when
  // every line passes; after a refusal the failing line stays selected.
  const int current = GetCurrentIndex();
  for (int i = 0; i < GetLineCount(); ++i) {
    // A line without a source is skipped, not refused.
    if (GetLines()[i]->GetCode().empty()) continue;
    SelectLine(i);
    const HRESULT result = ValidateLine(i, documentDate);
    if (result != S_OK) return scope.SetReturnValue(result);
  }
  calculator_.reset();
  SelectLine(current);
  return scope.SetReturnValue(S_OK);
}

// Checks one line, which the caller must have selected, and stops at the first refusal. Checks on
// the line's own entries come first, then those on the source, the receiving asset, the pair's
// areas, the dates and the depreciation accounts.
HRESULT CKXTransferPostings_Lines::ValidateLine(int index, const CNQDateTime& documentDate) {
  const CKXTransferPostings_Line& line = CurrentTransferLine();
  const int n = index + 1;
  const std::string& source = line.GetCode();
  // Looks at earlier lines alone, so of two lines with the same source the first passes and the
  // second is refused.
  if (IsAssetOnEarlierLine(index))
    return RefuseLine(kxmsg::kTransferLineWithSameAsset,
                      DocumentMessage(kxmsg::kTransferLineWithSameAsset));
  // An asset cannot receive values on the document that takes values out of it.
  if (!line.GetNewAsset().empty() && HoldsAsset(line.GetNewAsset(), false)) {
    return RefuseLine(kxmsg::kReceivingAssetIsSource,
                      DocumentMessage(kxmsg::kReceivingAssetIsSource, line.GetNewAsset(), n));
  }
  if (!GLAccountExists(line.GetAccount()))
    return RefuseMissingAccount(line.GetAccount(), line.GetAcctDetn(), kxFieldBalanceAccount, n);
  if (!GLAccountExists(line.GetNewBalanceAcct())) {
    return RefuseMissingAccount(line.GetNewBalanceAcct(), line.GetNewAcctDetn(),
                                kxFieldBalanceAccount, n);
  }
  if (AssetExists(source) != S_OK)
    return RefuseLine(kxmsg::kLineAssetDoesNotExist,
                      DocumentMessage(kxmsg::kLineAssetDoesNotExist, source, n));
  // Takes no asset as argument, so it follows the AssetExists call for the source here and the one
  // for the receiving asset below. Moving either pair apart would change what is checked.
  if (RefuseMissingDeprType() != S_OK) return 1;
  if (!IsAssetActive())
    return RefuseLine(kxmsg::kLineAssetInactive,
                      DocumentMessage(kxmsg::kLineAssetInactive, source, n));
  if (!HasAcquisitionPosting())
    return RefuseLine(kxmsg::kAssetHasNoAcquisition,
                      DocumentMessage(kxmsg::kAssetHasNoAcquisition, source, n));
  if (HasSpecialDepreciationAtTransfer(documentDate))
    return RefuseLine(kxmsg::kTransferBlockedBySpecialDepreciation,
                      DocumentMessage(kxmsg::kTransferBlockedBySpecialDepreciation, source, n));
  if (AssetExists(line.GetNewAsset()) != S_OK) {
    return RefuseLine(kxmsg::kLineAssetDoesNotExist,
                      DocumentMessage(kxmsg::kLineAssetDoesNotExist, line.GetNewAsset(), n));
  }
  if (RefuseMissingDeprType() != S_OK) return 1;
  // CheckDprArea reads the year from the fixed asset object, so it has to be set before that call.
  GetFixedAsset()->SetFisYear(HmxUtilities::CboFisYear(Company(), documentDate).GetCategory());
  if (CheckDprArea() != S_OK)
    return RefuseLine(kxmsg::kAssetsNeedSameAreas,
                      DocumentMessage(kxmsg::kAssetsNeedSameAreas, line.GetNewAsset(), n));
  HRESULT result = ValidateDates(index, documentDate);
  if (result == S_OK) result = ValidateAccounts(index);
  return result;
}

// Read here, not taken from the line: the line holds what the last Calculate left, and whether
// one ran since the source and the date were entered depends on the order of the user's entries.
bool CKXTransferPostings_Lines::HasSpecialDepreciationAtTransfer(const CNQDateTime& documentDate) {
  const HmxUtilities::CboFisYear year(Company(), documentDate);
  CNQDateTime transferDate;
  DeterminateTransferDate(transferDate, documentDate, year);
  KXTransferValues values;
  const HRESULT computed = GetCalculatedValues(GetServices()->GetDprAreaIDForGL(Company()),
                                               year.GetCategory(), transferDate, documentDate,
                                               values);
  // A failed computation says nothing about special depreciation, so it is thrown instead of being
  // taken for zero.
  if (FAILED(computed)) throw _com_error(computed);
  return values.specDepr > CNQCurrency();
}

// A transfer takes effect on its year's first day, on which an asset bought in the year held
// nothing: it can be transferred from the next year's first day.
HRESULT CKXTransferPostings_Lines::RefuseBoughtInTheYear(const std::string& asset,
                                                         const CNQDateTime& bought,
                                                         const HmxUtilities::CboFisYear& year) {
  // The first possible day is the day after the year's end: a year ending on 31 December gives 1
  // January in the message.
  CNQDateTime next = year.GetEndDate();
  next.AddDays(1);
  return RefuseLine(
      kxmsg::kTransferOfAssetBoughtInTheYear,
      DocumentMessage(kxmsg::kTransferOfAssetBoughtInTheYear, asset,
                      bought.StringFromDate(Company()), next.StringFromDate(Company())));
}

HRESULT CKXTransferPostings_Lines::ValidateDates(int index, const CNQDateTime& documentDate) {
  CKXTransferPostings_Line& line = CurrentTransferLine();
  const int n = index + 1;
  const std::string& source = line.GetCode();
  const HmxUtilities::CboFisYear year(Company(), documentDate);
  CNQDateTime transferDate;
  DeterminateTransferDate(transferDate, documentDate, year);
  const CNQDateTime first =
      IsBeforeAcquisitionDate(transferDate) ? GetFixedAsset()->GetFirstValueDate() : CNQDateTime();
  // A missing or invalid first value date cannot be shown as the purchase date, so that case goes
  // on to the refusal below.
  if (first.IsValid() && !first.IsNull()) return RefuseBoughtInTheYear(source, first, year);
  const CNQDateTime firstValue = GetFixedAsset()->GetFirstValueDate();
  if (!firstValue.IsValid() || firstValue.IsNull())
    return RefuseLine(kxmsg::kDocumentBeforeAcquisition,
                      DocumentMessage(kxmsg::kDocumentBeforeAcquisition, source));
  // Values that begin on the transfer date itself are refused too: in a year starting on 1
  // January, so is an asset whose first value is dated 1 January.
  if (firstValue == transferDate) return RefuseBoughtInTheYear(source, firstValue, year);
  // A receiving asset that is retired cannot take values.
  if (AssetExists(line.GetNewAsset()) == S_OK && GetFixedAsset()->isRetired()) {
    CLogBase<CReturnValue<void>> scope("CKXTransferPostings_Lines::Validate", GetLogContext(),
                                       false);
    scope.LogError("Asset %s is already retired", line.GetNewAsset());
    return RefuseLine(kxmsg::kLineAssetInactive,
                      DocumentMessage(kxmsg::kLineAssetInactive, line.GetNewAsset(), n));
  }
  // Result 2 lets the transfer through but marks the line as having later postings; 3 refuses it.
  // Other results change nothing.
  const int later = CheckLaterPostings(transferDate);
  if (later == 2) line.SetLaterPostings(true);
  if (later == 3)
    return RefuseLine(kxmsg::kLaterIncompatiblePostings,
                      DocumentMessage(kxmsg::kLaterIncompatiblePostings, source));
  return S_OK;
}

HRESULT CKXTransferPostings_Lines::ValidateAccounts(int index) {
  const CKXTransferPostings_Line& line = CurrentTransferLine();
  if (line.IsDirectDp()) return S_OK;
  // Goes through source and receiving account in turn for ordinary, unplanned and special
  // depreciation, and reports the first that does not exist. Pointers avoid copying the strings;
  // they stay valid because the line is not changed in the loop.
  for (const std::string* account :
       {&line.GetSrcOrdAcct(), &line.GetNewOrdAcct(), &line.GetSrcUnpAcct(), &line.GetNewUnpAcct(),
        &line.GetSrcSpAcct(), &line.GetNewSpAcct()}) {
    if (!GLAccountExists(*account)) {
      return RefuseLine(
          kxmsg::kLineDepreciationAccountDoesNotExist,
          DocumentMessage(kxmsg::kLineDepreciationAccountDoesNotExist, *account, index + 1));
    }
  }
  return S_OK;
}
