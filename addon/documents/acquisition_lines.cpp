/*
 * Keeps the lines of an acquisition document, from entry through checks to posting. Two pieces of
 * shared state run through it, the selected line and the one asset object from GetFixedAsset, so a
 * method that takes no line or asset code depends on what was selected or loaded before it.
 * Entering an asset code loads the asset and fills name, accounts and tax from it and its class;
 * Validate then walks the lines and stops at the first refusal. FillGLDocumentLines turns lines
 * into ledger postings, and PostLines later finds those postings by line position to copy their
 * amounts into the stored rows. With ledger posting on, it must therefore run before PostLines, on
 * the same lines in the same order.
 */
#include "addon/documents/acquisition_lines.h"

#include <string>
#include <vector>

#include "addon/assets/asset_documents.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/base/common.h"
#include "addon/config/account_determination.h"
#include "addon/config/asset_classes.h"
#include "addon/config/asset_mode.h"
#include "addon/config/depr_types.h"
#include "addon/config/period_control.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/posting_compatibility.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/segmented_accounts.h"
#include "host/data/accounts.h"
#include "host/data/company.h"
#include "host/data/items.h"
#include "platform/com_error.h"

namespace {

CKXLanguage EnglishLanguage() { return CKXLanguage("EN"); }

}  // namespace

CKXAcquisition_Line::CKXAcquisition_Line(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company,
    const std::shared_ptr<QELtvuiCOM::IApplication>& application)
    : CKXDocument_Line(company, application) {
  ClearTaxLines();
}

CKXAcquisition_Line::~CKXAcquisition_Line() = default;

CKXAcquisition_Lines::CKXAcquisition_Lines(
    CKXBoFixedAssets* fixedAssets, const std::shared_ptr<QELtvbsCOM::ICompany>& company,
    const std::shared_ptr<QELtvuiCOM::IApplication>& application)
    : CKXDocument_Lines(company, application, fixedAssets) {}

CKXAcquisition_Lines::~CKXAcquisition_Lines() { RemoveAllLines(); }

// Needs a selected line, since the pointer is dereferenced unchecked. The cast is unchecked too,
// so whatever is handed to AppendEmptyLine must be a CKXAcquisition_Line or derive from it, as the
// one Add creates does.
CKXAcquisition_Line& CKXAcquisition_Lines::CurrentAcqLine() const {
  return static_cast<CKXAcquisition_Line&>(*GetCurrentLine());
}

// An empty account counts as missing without a lookup. The checks in Validate rely on this to
// refuse a line whose account was not filled in.
bool CKXAcquisition_Lines::AccountExists(const std::string& account) const {
  if (account.empty()) return false;
  auto accounts =
      Company()->GetBusinessObjectAs<QELtvbsCOM::IChartOfAccounts>(QELtvbsCOM::oChartOfAccounts);
  return accounts && accounts->GetByKey(account);
}

void CKXAcquisition_Lines::ShowError(long id, const std::string& text) const {
  GetServices()->StatusBarErrorText(GetApplication(), id, text);
}

// ---------------------------------------------------------------------------------------------
// Editing

HRESULT CKXAcquisition_Lines::SetAssetCode(const std::string& code, long duplicateMessage,
                                           const char* scopeName) {
  CLogBase<CReturnValue<long>> scope(scopeName, GetLogContext(), false, S_OK);
  CKXAcquisition_Line& line = CurrentAcqLine();
  // An empty code empties the line, including its tax lines, and also drops the discount clearing
  // account, which belongs to the whole document and not to this line.
  if (code.empty()) {
    line.SetCode("");
    line.SetName("");
    line.SetAccount("");
    line.SetAcctDetn("");
    line.SetClearingAccount("");
    line.ClearTaxLines();
    discount_clearing_account_.clear();
    return scope.SetReturnValue(1);
  }
  const HRESULT loaded = GotoAsset(code, scope);
  if (loaded != S_OK) return scope.SetReturnValue(loaded);
  // The lookup finds the asset also by a number typed with trailing blanks: its own number
  // decides.
  if (HoldsAsset(GetFixedAsset()->GetAsstNum(), false)) {
    ShowError(duplicateMessage, DocumentMessage(duplicateMessage));
    return scope.SetReturnValue(1);
  }
  const std::string itemCode = GetFixedAsset()->GetItemCode();
  // The accounts come before code and name: if the class has none, the line keeps its former code
  // instead of showing a new asset with old accounts.
  if (TakeClassAccounts() != S_OK) return scope.SetReturnValue(1);
  line.SetCode(GetFixedAsset()->GetAsstNum());
  line.SetName(GetFixedAsset()->GetDesc());
  auto items = Company()->GetBusinessObjectAs<QELtvbsCOM::IItems>(QELtvbsCOM::oItems);
  // The tax code is proposed from the item behind the asset. An item that cannot be read gives an
  // empty tax code, and the line is still accepted.
  SetTax(items && items->GetByKey(itemCode) ? items->PurchaseVatGroup : std::string());
  return scope.SetReturnValue(S_OK);
}

// Reads the class of the asset loaded at this moment, not the code on the line, so the right asset
// must be loaded first. On failure neither the line nor the discount account is touched.
HRESULT CKXAcquisition_Lines::TakeClassAccounts() {
  KXCDTN_Array row;
  if (FindClassAccounts(Determinations(), GetFixedAsset()->GetItemCode(),
                        GetServices()->GetDprAreaIDForGL(Company()), row) != S_OK) {
    return 1;
  }
  CKXAcquisition_Line& line = CurrentAcqLine();
  line.SetAcctDetn(row.GetAcctDetn());
  line.SetAccount(row.GetAcBalanc());
  line.SetClearingAccount(row.GetAcClrAcq());
  // One value serves the whole document, so the class looked up last decides it. Validate checks
  // it once after all lines, and FillGLDocumentLines uses it for the cash discount.
  discount_clearing_account_ = row.GetAcClrDsc();
  return S_OK;
}

// A line of a G/L account keeps its account.
std::vector<std::string> CKXAcquisition_Lines::LineAccounts() const {
  if (!GetCurrentLine()->IsFixedAssetLine()) return {};
  const CKXAcquisition_Line& line = CurrentAcqLine();
  // These are the four values that TakeClassAccounts sets, so the two lists have to stay in step.
  return {line.GetAcctDetn(), line.GetAccount(), line.GetClearingAccount(),
          discount_clearing_account_};
}

HRESULT CKXAcquisition_Lines::TakeLineAccounts() { return TakeClassAccounts(); }

HRESULT CKXAcquisition_Lines::TakeCode(const std::string& code) {
  // The line's item type must be set before the code, because it decides the branch. An empty code
  // takes the asset branch for both types, since that is where a line is cleared.
  if (code.empty() || GetCurrentLine()->IsFixedAssetLine()) {
    return SetAssetCode(code, kxmsg::kAcquisitionLineWithSameAsset,
                        "CKXAcquisition_Lines::SetCode");
  }
  std::string account = code;
  // Only a code with a dash in a company with segmented accounts is converted. Any other code is
  // looked up exactly as typed.
  if (code.find('-') != std::string::npos && Company()->SegmentedAccounts()) {
    account = HmxUtilities::GetAccountFormatCode(Company(), code);
  }
  auto accounts =
      Company()->GetBusinessObjectAs<QELtvbsCOM::IChartOfAccounts>(QELtvbsCOM::oChartOfAccounts);
  const bool found = accounts && accounts->GetByKey(account);
  CKXDocument_Line& line = *GetCurrentLine();
  line.SetCode(account);
  // An unknown account is still stored, with an empty name, and the result stays S_OK; the refusal
  // comes later from Validate.
  line.SetName(found ? accounts->Name() : std::string());
  line.SetAccount(account);
  return S_OK;
}

HRESULT CKXAcquisition_Lines::SetTax(const std::string& taxCode) { return ComputeLineTax(taxCode); }

void CKXAcquisition_Lines::Log() { LogLineCodes("CKXAcquisition_Lines::Log"); }

int CKXAcquisition_Lines::Add() {
  return AppendEmptyLine(std::make_unique<CKXAcquisition_Line>(Company(), GetApplication()));
}

int CKXAcquisition_Lines::AppendEmptyLine(std::unique_ptr<CKXDocument_Line> line) {
  // One line without a code is enough to refuse another, so repeated calls do not pile up empty
  // lines. The new line is then destroyed with its pointer and the selection stays as it was.
  for (const auto& other : GetLines()) {
    if (other->GetCode().empty()) return -1;
  }
  // Must come before AppendLine, while the selection is still the earlier line whose currency is
  // inherited. Without a selected line the local currency is used.
  line->SetCurrency(GetCurrentLine() ? GetCurrentLine()->GetCurrency() : GetLocalCurrency());
  AppendLine(std::move(line));
  return GetCurrentIndex();
}

HRESULT CKXAcquisition_Lines::AddLines(const std::string& docNum) {
  CLogBase<CReturnValue<long>> scope("CKXAcquisition_Lines::AddLines", GetLogContext(), false,
                                     S_OK);
  const LoadingStoredLines loading(*this);
  SetLinePCol(std::make_unique<CKXDocumentLinePCol>(Company(), docNum));
  RemoveAllLines();
  CKXDocumentLineCntr& row = *GetLineCntr();
  for (HRESULT moved = First(); moved == S_OK && !EoF(); moved = Next()) {
    Add();
    // Works on a copy, because the row is a reference into the shared buffer that the walk reuses.
    CKXDocumentLineCntr stored = row;
    // Set before TakeCode, which chooses between asset and G/L account by this type.
    GetCurrentLine()->SetItemType(LineTargetToCode(stored.GetPosTyp()));
    // A code that is refused is only logged and loading goes on, so a stored document still opens
    // with all its rows.
    if (TakeCode(stored.GetAccount()) == 1) {
      scope.LogError(GetCurrentLine()->IsFixedAssetLine() ? "Asset '%s' does not exist.\n"
                                                          : "G/L account '%s' does not exist.\n",
                     stored.GetAccount());
    }
    // Runs after TakeCode, which proposes name, accounts and tax from current master data, so the
    // stored row has the last word on whatever it fills.
    FillLine(stored);
  }
  return scope.SetReturnValue(S_OK);
}

HRESULT CKXAcquisition_Lines::UpdateMasterDataAfterCancel(const std::string& asstNum) {
  CLogBase<CReturnValue<long>> scope("CKXAcquisition_Lines::UpdateMasterDataAfterCancel",
                                     GetLogContext(), false, S_OK);
  // Only a first acquisition set the acquisition date, so cancelling any other kind of row leaves
  // the asset alone and reports success.
  if (GetLineCntr()->GetTrnsID() != kxTrnsAcquisition) return S_OK;
  CKXBoFixedAssets& assets = *GetFixedAsset();
  const HRESULT loaded = GotoAsset(asstNum, scope);
  if (loaded != S_OK) return scope.SetReturnValue(loaded);
  CKXFixedAssetsCntr master;
  assets.GetData(master);
  master.SetAcqDate(CNQDateTime());
  assets.SetData(master);
  // The emptied date and the reset parameters are saved together by the one Update below, which is
  // not reached if the reset fails. FAILED catches negative codes only, so a positive result such
  // as 1 goes on to Update.
  const HRESULT reset = assets.resetParameters();
  if (FAILED(reset)) {
    scope.LogError("Reset of params of asset %s failed!\n", asstNum);
    return scope.SetReturnValue(reset);
  }
  return scope.SetReturnValue(assets.Update());
}

HRESULT CKXAcquisition_Lines::CheckReinstatement(const std::string& docNum) {
  return RefuseReinstatementFor(docNum, [](const CKXDocumentLineCntr& row) {
    // Names the asset for first acquisitions only; a subsequent acquisition yields an empty
    // string, because it did not set the asset's acquisition date.
    return row.GetTrnsID() == kxTrnsAcquisition ? row.GetAccount() : std::string();
  });
}

int CKXAcquisition_Lines::GetPostingCompatibility(const CKXTransactionLineItemCntr& lineItem) {
  return KXLaterPostingRating(kxDocAcquisition, lineItem.GetTrnsID(), HasAcquisitionPosting());
}

// ---------------------------------------------------------------------------------------------
// Validation

HRESULT CKXAcquisition_Lines::Validate(const CNQDateTime& documentDate, bool isClearingDocument,
                                       const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXAcquisition_Lines::Validate", GetLogContext(), false,
                                     S_OK);
  const int current = GetCurrentIndex();
  HRESULT result = S_OK;
  // The loop ends at the first refusal, so one run reports one problem. Each line is selected in
  // turn because the helpers work on the current line.
  for (int i = 0; i < GetLineCount() && result == S_OK; ++i) {
    SelectLine(i);
    const CKXDocument_Line& line = *GetCurrentLine();
    // The empty entry line kept for typing is no error and is skipped.
    if (line.GetCode().empty()) continue;
    const int n = i + 1;
    const bool accountExists = AccountExists(line.GetAccount());
    if (IsAssetOnEarlierLine(i)) {
      ShowError(kxmsg::kAcquisitionLineWithSameAsset,
                DocumentMessage(kxmsg::kAcquisitionLineWithSameAsset));
      result = 1;
    } else if (line.IsFixedAssetLine()) {
      result = ValidateAssetLine(documentDate, fisYear, n, accountExists);
    } else if (!accountExists) {
      ShowError(kxmsg::kLineAccountDoesNotExist,
                DocumentMessage(kxmsg::kLineAccountDoesNotExist, line.GetAccount(), n));
      result = 1;
    } else if (!line.GetQuantity().IsZero()) {
      ShowError(kxmsg::kQuantityOnlyForAssets, DocumentMessage(kxmsg::kQuantityOnlyForAssets, n));
      result = 1;
    }
    if (result == S_OK) result = ValidateTaxAndClearing(isClearingDocument, n);
  }
  // The discount account belongs to the document and is checked once after all lines, with 0 in
  // place of a line number. Without a cash discount it may be empty.
  if (result == S_OK && !cash_discount_.IsZero() && !AccountExists(discount_clearing_account_)) {
    ShowError(
        kxmsg::kLineClearingAccountDoesNotExist,
        DocumentMessage(kxmsg::kLineClearingAccountDoesNotExist, discount_clearing_account_, 0));
    result = 1;
  }
  // Puts the user's selection back after a refusal as well as after success.
  SelectLine(current);
  return scope.SetReturnValue(result);
}

HRESULT CKXAcquisition_Lines::ValidateAssetLine(const CNQDateTime& documentDate,
                                                const std::string& fisYear, int n,
                                                bool accountExists) {
  const CKXDocument_Line& line = *GetCurrentLine();
  if (AssetExists(line.GetCode()) != S_OK) {
    ShowError(kxmsg::kLineAssetDoesNotExist,
              DocumentMessage(kxmsg::kLineAssetDoesNotExist, line.GetCode(), n));
    return 1;
  }
  if (RefuseMissingDeprType() != S_OK) return 1;
  if (!accountExists) {
    // Reached only once the asset is known to exist, so the refusal can name the missing account
    // together with the line's account determination.
    return RefuseMissingAccount(line.GetAccount(), line.GetAcctDetn(), kxFieldBalanceAccount, n);
  }
  if (!IsAssetActive()) {
    ShowError(kxmsg::kLineAssetInactive,
              DocumentMessage(kxmsg::kLineAssetInactive, line.GetCode(), n));
    return 1;
  }
  if (IsBeforeAcquisitionDate(documentDate)) {
    ShowError(kxmsg::kDocumentBeforeAcquisition,
              DocumentMessage(kxmsg::kDocumentBeforeAcquisition, line.GetCode()));
    return 1;
  }
  if (CheckLaterPostings(documentDate) == 3) {
    ShowError(kxmsg::kLaterIncompatiblePostings,
              DocumentMessage(kxmsg::kLaterIncompatiblePostings, line.GetCode()));
    return 1;
  }
  // Only a first acquisition sets the start of depreciation, so an asset that already has an
  // acquisition posting skips this check.
  if (!HasAcquisitionPosting() && CheckDepreciationStart(documentDate) != S_OK) return 1;
  return CheckLowValue(fisYear, n);
}

HRESULT CKXAcquisition_Lines::CheckDepreciationStart(const CNQDateTime& documentDate) {
  CKXBoFixedAssets& assets = *GetFixedAsset();
  const HmxUtilities::CboFisYear hostYear(Company(), documentDate);
  // Works on the asset already loaded by the caller's earlier checks, and leaves the shared asset
  // object set to the year of the document date.
  assets.SetFisYear(hostYear.GetCategory());
  CKXDeprTypes types(Company(), EnglishLanguage(), CKXCountry(Company()->Country()));
  const std::string calculation = CKXAssetMode(Company()).GetDeprCalc();
  for (long i = 0; i < assets.getParamsCount(); ++i) {
    CKXFixedAssetsCntrParamsEx params;
    // An area that already has a start date needs none from its type. Areas whose parameters or
    // type cannot be read are passed over here as well.
    if (!assets.getParamsByIndex(i, params) || !params.GetDprDate().IsNull()) continue;
    if (types.Goto(params.GetDprTypID()) != S_OK) continue;
    const bool proRata = types.GetPerAcq1() == kxPeriodPR;
    // For a pro rata type the first setting only says that a second one holds the actual rule, so
    // that second one is used. The message then shows both, joined by a slash.
    const int rule = proRata ? types.GetAcqPRTyp() : types.GetPerAcq1();
    const CNQDateTime start =
        CKXPeriodControl().getDueDate(documentDate, hostYear, rule, kxTrnsAcquisition, calculation);
    if (!start.IsNull() && start.IsValid()) continue;
    const std::string control =
        PeriodControlToText(types.GetPerAcq1()) + (proRata ? "/" + PeriodControlToText(rule) : "");
    ShowError(kxmsg::kTypeGivesNoDepreciationStart,
              DocumentMessage(kxmsg::kTypeGivesNoDepreciationStart, params.GetDprTypID(), control));
    return 1;
  }
  return S_OK;
}

HRESULT CKXAcquisition_Lines::ValidateTaxAndClearing(bool isClearingDocument, int n) {
  const CKXAcquisition_Line& line = CurrentAcqLine();
  if (!line.GetTaxCode().empty()) {
    // Every tax line's account is checked, since with several tax lines each gets its own ledger
    // posting. Without a tax code leftover tax lines are ignored.
    for (const auto& [number, taxLine] : line.GetTaxLines()) {
      if (!AccountExists(taxLine.GetTaxAccount())) {
        ShowError(kxmsg::kLineTaxAccountDoesNotExist,
                  DocumentMessage(kxmsg::kLineTaxAccountDoesNotExist, taxLine.GetTaxAccount(), n));
        return 1;
      }
    }
  }
  // The clearing account takes the offset posting only when there is no business partner, so other
  // documents may leave it empty.
  if (isClearingDocument && !AccountExists(line.GetClearingAccount())) {
    ShowError(
        kxmsg::kLineClearingAccountDoesNotExist,
        DocumentMessage(kxmsg::kLineClearingAccountDoesNotExist, line.GetClearingAccount(), n));
    return 1;
  }
  return S_OK;
}

HRESULT CKXAcquisition_Lines::CheckLowValue(const std::string& fisYear, int n) {
  CNQCurrency upper;
  CNQCurrency lower;
  if (!IsLowValueAsset(upper, lower)) return S_OK;
  const CKXDocument_Line& line = *GetCurrentLine();
  CNQCurrency quantity = line.GetQuantity();
  CNQCurrency amount;
  // With a quantity only this line counts: a price of 1000 for 4 pieces is judged at 250. Without
  // one, the asset is judged as a single piece with its earlier value added: 600 already posted
  // plus 200 now gives 800.
  if (quantity.IsZero()) {
    const HRESULT computed =
        GetTotalAmount(quantity, amount, fisYear, GetServices()->GetDprAreaIDForGL(Company()));
    if (computed != S_OK) {
      // The values of the asset could not be computed: the line cannot be judged.
      ShowError(kxmsg::kLowValueAssetPriceAboveLimit,
                DocumentMessage(kxmsg::kLowValueAssetPriceAboveLimit, line.GetCode(), n));
      return computed;
    }
    quantity = 1;
  }
  amount += line.GetPrice();
  const CNQCurrency perUnit = amount / quantity;
  // Both limits are inclusive: a value per unit equal to the upper or the lower limit passes.
  if (perUnit > upper) {
    ShowError(kxmsg::kLowValueAssetPriceAboveLimit,
              DocumentMessage(kxmsg::kLowValueAssetPriceAboveLimit, line.GetCode(), n));
    return 1;
  }
  if (perUnit < lower) {
    ShowError(kxmsg::kLowValueAssetPriceBelowLimit,
              DocumentMessage(kxmsg::kLowValueAssetPriceBelowLimit, line.GetCode(), n));
    return 1;
  }
  return S_OK;
}

bool CKXAcquisition_Lines::IsLowValueAsset(CNQCurrency& upperLimit, CNQCurrency& lowerLimit) {
  const std::string& code = GetCurrentLine()->GetCode();
  // Loads the line's asset itself, so it can be called without preparation, but it leaves that
  // asset loaded. A missing asset or class ends in an exception, not in false.
  if (GetFixedAsset()->Goto(code) != S_OK) RaiseAssetGone(code);
  CKXAssetClasses classes(Company(), EnglishLanguage(), CKXCountry(Company()->Country()));
  const HRESULT found = classes.Goto(GetFixedAsset()->GetItemCode());
  if (found != S_OK) throw _com_error(found);
  // The limits are written only for a class of this type; on false the caller's values are
  // unchanged.
  if (classes.GetTypID() != 2) return false;
  upperLimit = classes.GetLVA();
  lowerLimit = classes.GetLVAFrom();
  return true;
}

HRESULT CKXAcquisition_Lines::GetTotalAmount(CNQCurrency& quantity, CNQCurrency& apc,
                                             const std::string& fisYear, long areaId) {
  CLogBase<CReturnValue<long>> scope("CKXAcquisition_Lines::GetTotalAmount", GetLogContext(), false,
                                     S_OK);
  quantity = 0;
  // Without an earlier acquisition the quantity becomes 0 but apc is left as passed in, so the
  // caller must hand over a zero amount, as CheckLowValue does.
  if (!HasAcquisitionPosting()) return S_OK;
  const HRESULT result = GetServices()->GetAssetYearEnd(Company(), GetCurrentLine()->GetCode(),
                                                        fisYear, areaId, quantity, apc);
  if (result != S_OK) {
    scope.LogError("CKXFixedAssetCalculatorExtended::computeAssetValue failed");
  }
  return scope.SetReturnValue(result);
}

std::vector<KXTypedLineValue> CKXAcquisition_Lines::TypedValues() const {
  const CKXDocument_Line& line = *GetCurrentLine();
  return {{kxmsg::kAcquisitionNetPrice, line.GetPrice()},
          {kxmsg::kAcquisitionQuantity, line.GetQuantity()}};
}

bool CKXAcquisition_Lines::AcquiredWithoutQuantity(long areaId) {
  if (!HasAcquisitionPosting()) return false;
  CKXTransactionLineItems items(Company(), GetCurrentLine()->GetCode(), "", false);
  CKXTransactionLineItemCntr item;
  bool acquired = false;
  // One counting item with a quantity above zero settles the answer as false. Items of other
  // areas, cancelled items and other transaction types do not count, so an asset with nothing but
  // those also gives false.
  for (HRESULT moved = items.First(); moved == S_OK && !items.EoF(); moved = items.Next()) {
    items.GetData(item);
    const long type = item.GetTrnsID();
    if (item.GetDprArID() != areaId || item.GetCanceled() ||
        (type != kxTrnsAcquisition && type != kxTrnsSubsequentAcquisition)) {
      continue;
    }
    if (item.GetQty() > CNQCurrency()) return false;
    acquired = true;
  }
  return acquired;
}

long CKXAcquisition_Lines::OtherTypedValueRefusal(std::string& text) {
  const CKXDocument_Line& line = *GetCurrentLine();
  // A result of 0 means no objection, and text is then left alone. The cheap tests on the line
  // come first, so the asset's items are read only for an asset line with a quantity.
  if (line.GetQuantity().IsZero() || !line.IsFixedAssetLine()) return 0;
  if (!AcquiredWithoutQuantity(GetServices()->GetDprAreaIDForGL(Company()))) return 0;
  text = DocumentMessage(kxmsg::kAcquisitionWithoutQuantity, line.GetCode(),
                         GetCurrentIndex() + 1);
  return kxmsg::kAcquisitionWithoutQuantity;
}

CNQCurrency CKXAcquisition_Lines::GetDiscountAmount(const CNQCurrency& percent) const {
  // The base is the gross total: 2 percent of 1190 gives 1190 * 2 / 100 = 23.8.
  return CNQCurrency::MulDiv(GetTotalGross(), percent, 100, 6);
}

CNQCurrency CKXAcquisition_Lines::GetDiscountPercent(const CNQCurrency& amount) const {
  const CNQCurrency gross = GetTotalGross();
  // Guards the division, so a document without value shows 0 percent. Otherwise this inverts
  // GetDiscountAmount: 23.8 * 100 / 1190 = 2.
  if (gross.IsZero()) return 0;
  return CNQCurrency::MulDiv(amount, 100, gross, 6);
}

// ---------------------------------------------------------------------------------------------
// Posting

HRESULT CKXAcquisition_Lines::FillGLDocumentLines(const std::string& offsetType,
                                                  const std::string& offsetCode,
                                                  CKXDocument_LinePostings& postings) {
  CLogBase<CReturnValue<long>> scope("CKXAcquisition_Lines::FillGLDocumentLines", GetLogContext(),
                                     false, S_OK);
  const bool isBP = offsetType == "BP";
  std::string vendor;
  for (int i = 0; i < GetLineCount(); ++i) {
    const auto& line = static_cast<const CKXAcquisition_Line&>(*GetLines()[i]);
    // A line without price gets no postings. PostLines makes the same exception and does not
    // search for them.
    if (line.GetCode().empty() || line.GetPrice().IsZero()) continue;
    if (isBP) vendor = offsetCode;
    AddLinePostings(i, isBP, offsetCode, 0, postings);
  }
  // The discount is posted against the partner, so it needs one. Both postings carry the same
  // amount on opposite sides and cancel out: a discount of 23.8 credits the clearing account and
  // debits the partner.
  if (!cash_discount_.IsZero() && isBP && GetCurrentLine()) {
    const std::string currency = GetCurrentLine()->GetCurrency();
    const bool local = currency == GetLocalCurrency();
    CKXDocument_LinePosting clearing(1, currency, true);
    clearing.SetAccount(discount_clearing_account_);
    clearing.SetAmount(local, cash_discount_);
    clearing.SetUserKey("DI");
    postings.AddPosting(clearing);
    CKXDocument_LinePosting partner(0, currency, true);
    partner.SetShortName(vendor);
    partner.SetAmount(local, cash_discount_);
    partner.SetUserKey("DI");
    postings.AddPosting(partner);
  }
  return scope.SetReturnValue(S_OK);
}

void CKXAcquisition_Lines::AddLinePostings(int i, bool isBP, const std::string& offsetCode,
                                           int assetSide,
                                           CKXDocument_LinePostings& postings) const {
  const auto& line = static_cast<const CKXAcquisition_Line&>(*GetLines()[i]);
  const bool local = line.GetCurrency() == GetLocalCurrency();
  // The offset carries the gross amount on the side opposite the asset. For price 1000 and tax 190
  // with the asset on debit, 1190 is credited to the partner or the clearing account and 1000
  // debited to the asset account.
  CKXDocument_LinePosting offset(1 - assetSide, line.GetCurrency(), true);
  if (isBP) {
    offset.SetShortName(offsetCode);
  } else {
    offset.SetAccount(line.GetClearingAccount());
  }
  offset.SetAmount(local, line.GetPrice() + line.GetTaxAmount());
  offset.SetUserKey("BP");
  postings.AddPosting(offset);

  CKXDocument_LinePosting asset(assetSide, line.GetCurrency(), false);
  asset.SetAccount(line.GetAccount());
  asset.SetAmount(local, line.GetPrice());
  // The position number and the key "FA" are how PostLines finds this posting again. G/L account
  // lines get the same key, so changing either value here means changing the search there.
  asset.SetPosNo(i + 1);
  asset.SetDesc(line.GetCode());
  // A single tax line needs no posting of its own: the tax code on the asset posting stands for
  // it. With several tax lines the asset posting carries no code and each tax line is posted
  // below.
  if (line.GetTaxLines().size() == 1) asset.SetTaxGroup(line.GetTaxCode());
  asset.SetUserKey("FA");
  postings.AddPosting(asset);

  if (line.GetTaxCode().empty() || line.GetTaxLines().size() <= 1) return;
  for (const auto& [number, taxLine] : line.GetTaxLines()) {
    CKXDocument_LinePosting tax(assetSide, line.GetCurrency(), true);
    tax.SetAccount(taxLine.GetTaxAccount());
    tax.SetAmount(local, taxLine.GetBaseAmount());
    tax.SetBaseAmount(taxLine.GetRate());
    tax.SetTaxGroup(line.GetTaxCode() + ";:;" + std::to_string(number));
    tax.SetUserKey("TX");
    postings.AddPosting(tax);
  }
}

long CKXAcquisition_Lines::PostingType(const CKXDocument_Line& line) {
  if (!line.IsFixedAssetLine()) return 0;
  // Also loads the asset that UpdateMasterData and StoreLineItems then work on, so it must run
  // first for each asset line.
  const HRESULT loaded = GetFixedAsset()->Goto(line.GetCode());
  if (loaded != S_OK) {
    CLogBase<CReturnValue<void>> scope("CKXAcquisition_Lines::PostLines", GetLogContext(), false);
    scope.LogError("Asset with num='%s' does not exist.\n", line.GetCode());
    RaiseAssetGone(line.GetCode());
  }
  // Has to be asked before this line's items are stored; afterwards the asset would have postings
  // and a first acquisition would look like a subsequent one.
  return GetFixedAsset()->hasPostings() ? kxTrnsSubsequentAcquisition : kxTrnsAcquisition;
}

HRESULT CKXAcquisition_Lines::UpdateMasterData(long transType, const KXPostLinesArgs& args) {
  CLogBase<CReturnValue<long>> scope("CKXAcquisition_Lines::PostLines", GetLogContext(), false,
                                     S_OK);
  CKXBoFixedAssets& assets = *GetFixedAsset();
  CKXFixedAssetsCntr master;
  assets.GetData(master);
  if (transType == kxTrnsAcquisition) {
    // A capitalization date entered earlier is kept; only a missing one is taken from the
    // document.
    if (master.GetCapDate().IsNull()) master.SetCapDate(args.documentDate);
    // Before the asset takes the acquisition date: an asset without postings that lacks the
    // document's year (made in an earlier one) gets it copied from its own year.
    if (args.fiscalYear) {
      const HRESULT started =
          assets.setDepreciationStartDate(*args.fiscalYear, args.documentDate);
      if (FAILED(started)) throw _com_error(started);
    }
    // An acquisition date already present is only reported in the log and then replaced by the
    // document date.
    if (!master.GetAcqDate().IsNull()) {
      scope.LogWarning("Acquisition date already set: %s, %s!",
                       master.GetAcqDate().GetDateAsBSTR_ISO8601(), master.GetAsstNum());
    }
    master.SetAcqDate(args.documentDate);
  }
  // The first vendor stays: a later acquisition from someone else does not replace the one on the
  // asset.
  if (master.GetVendCode().empty()) {
    master.SetVendCode(args.vendorCode);
    master.SetVendDesc(args.vendorName);
  }
  assets.SetData(master);
  const HRESULT updated = assets.Update();
  if (updated != S_OK) {
    scope.LogError("Update of asset master data %s failed\n", master.GetAsstNum());
  }
  return scope.SetReturnValue(updated);
}

void CKXAcquisition_Lines::StoreLine(const KXPostLinesArgs& args, int n, long transType,
                                     const CNQCurrency amounts[6], const CNQCurrency& quantity) {
  const CKXDocument_Line& line = *GetCurrentLine();
  CKXDocumentLineCntr& row =
      StartLineRow(line, {args.docNum, n, LineTargetFromCode(line.GetItemType()), args.fisYear,
                          args.periodNumber, transType, args.documentDate});
  row.SetDebit(amounts[0]);
  row.SetCredit(amounts[1]);
  row.SetCurrCode(line.GetCurrency());
  row.SetDebitLC(amounts[2]);
  row.SetCreditLC(amounts[3]);
  row.SetDebitSC(amounts[4]);
  row.SetCreditSC(amounts[5]);
  row.SetQty(quantity);
  GetLinePCol()->Add(row);
}

HRESULT CKXAcquisition_Lines::StoreLineItems(
    const KXPostLinesArgs& args, int n, long transType, const CNQCurrency& apc,
    const CNQCurrency& quantity,
    const std::function<HRESULT(const CKXTransactionLineItemCntr&)>& check) {
  CKXBoFixedAssets& assets = *GetFixedAsset();
  assets.SetFisYear(args.fisYear);
  CKXTransactionLineItemPCol items(Company(), args.docNum, 0, false);
  for (long i = 0; i < assets.getParamsCount(); ++i) {
    CKXFixedAssetsCntrParamsEx params;
    // An unreadable area stops the posting with an exception, so no area is left out silently.
    if (!assets.getParamsByIndex(i, params)) throw _com_error(1);
    CKXTransactionLineItemCntr item;
    item.SetDocNum(args.docNum);
    item.SetPosNum(n);
    item.SetDprArID(params.GetDprArID());
    item.SetAccount(GetCurrentLine()->GetCode());
    item.SetFisYear(args.fisYear);
    item.SetPostPrd(args.periodNumber);
    item.SetTrnsID(transType);
    item.SetPostDate(args.documentDate);
    // Each area gets the same value and quantity: an asset with three areas and a price of 1000 in
    // local currency gets three items of 1000.
    item.SetAPC(apc);
    item.SetQty(quantity);
    if (check) {
      const HRESULT checked = check(item);
      // A refusal stops before this area's item is added; items added for earlier areas are not
      // taken back here.
      if (checked != S_OK) return checked;
    }
    items.Add(item);
  }
  return S_OK;
}

HRESULT CKXAcquisition_Lines::PostLines(const KXPostLinesArgs& args,
                                        CKXDocument_LinePostings& postings, long& errorId,
                                        std::string& errorText) {
  CLogBase<CReturnValue<long>> scope("CKXAcquisition_Lines::PostLines", GetLogContext(), false,
                                     S_OK);
  // A collection set up earlier, for example by AddLines, is used again.
  if (!GetLinePCol()) SetLinePCol(std::make_unique<CKXDocumentLinePCol>(Company(), args.docNum));
  const int current = GetCurrentIndex();
  for (int i = 0; i < GetLineCount(); ++i) {
    SelectLine(i);
    const CKXDocument_Line& line = *GetCurrentLine();
    if (line.GetAccount().empty()) continue;
    // The same count from 1 that AddLinePostings gave the asset posting, also used as the number
    // of the stored row.
    const int n = i + 1;
    const long transType = PostingType(line);
    if (line.IsFixedAssetLine()) {
      HRESULT updated = S_OK;
      try {
        updated = UpdateMasterData(transType, args);
      } catch (const _com_error& error) {
        // Only names the message for the caller and passes the exception on. A result other than
        // S_OK does not come this way: it is returned below without a message.
        errorId = kxmsg::kAssetUpdateFailed;
        errorText = DocumentMessage(kxmsg::kAssetUpdateFailed, n);
        throw;
      }
      if (updated != S_OK) return scope.SetReturnValue(updated);
    }
    // Remains all zero for a line without price and when ledger posting is off; the row is stored
    // in both cases.
    CNQCurrency amounts[6];
    if (!line.GetPrice().IsZero() && args.glPosting) {
      const int id = postings.FindPosting(0, n, "FA");
      if (id < 0) {
        scope.LogError("Panic: Line not found in GL document: %d", n);
        throw _com_error(E_INVALIDARG);
      }
      const CKXDocument_LinePosting& posting = postings.GetPosting(id);
      const bool local = line.GetCurrency() == GetLocalCurrency();
      // In local currency the document amounts are the local ones, so 1000 appears in both pairs.
      // A foreign line of 100 worth 110 locally gives 100 here and 110 in the local pair.
      amounts[0] = local ? posting.GetDebit() : posting.GetDebitFC();
      amounts[1] = local ? posting.GetCredit() : posting.GetCreditFC();
      amounts[2] = posting.GetDebit();
      amounts[3] = posting.GetCredit();
      amounts[4] = posting.GetDebitSys();
      amounts[5] = posting.GetCreditSys();
    }
    StoreLine(args, n, transType, amounts, line.GetQuantity());
    const std::string user = Company()->UserName();
    if (!line.IsFixedAssetLine()) {
      scope.LogInfo("Posting to G/L account: '%s' by User: '%s'\n", line.GetCode(), user);
      continue;  // G/L account lines get no line items
    }
    scope.LogInfo(transType == kxTrnsAcquisition
                      ? "Acquisition of Fixed Asset: '%s' by User: '%s'\n"
                      : "Subsequent Acquisition of Fixed Asset: '%s' by User: '%s'\n",
                  line.GetCode(), user);
    // The local debit is the acquisition value of the items. With no check passed the call either
    // returns S_OK or throws, so its result is not tested.
    StoreLineItems(args, n, transType, amounts[2], line.GetQuantity(), nullptr);
  }
  SelectLine(current);
  return scope.SetReturnValue(S_OK);
}
