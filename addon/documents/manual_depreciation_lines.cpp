/*
 * Fills manual depreciation lines during editing and checks them for posting. A line's accounts
 * follow from its asset's class and the transaction type, so entering an asset and switching the
 * document type both end in DetermineAccounts. Validate makes each line with an asset current,
 * runs its checks in a fixed order and stops at the first refusal. The value check reads the
 * posting period, so InitializeFiscalPeriod has to run before it. The asset object is shared and
 * works as a cursor: many methods move it, so it must stand on the line's asset before its data is
 * read.
 */
#include "addon/documents/manual_depreciation_lines.h"

#include <string>
#include <vector>

#include "addon/assets/asset_documents.h"
#include "addon/assets/asset_year_values.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/config/account_determination.h"
#include "addon/config/depr_types.h"
#include "addon/config/depreciation_areas.h"
#include "addon/depreciation/asset_values.h"
#include "addon/documents/document_line_postings.h"
#include "addon/documents/document_messages.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "host/data/accounts.h"
#include "host/data/company.h"
#include "host/data/items.h"
#include "platform/com_error.h"

CKXManDepreciation_Line::CKXManDepreciation_Line(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company,
    const std::shared_ptr<QELtvuiCOM::IApplication>& application)
    : CKXDocument_Line(company, application) {
  Clear();
}

CKXManDepreciation_Line::~CKXManDepreciation_Line() = default;

// The direct depreciation and G/L flags are not reset here; TakeCode sets the first once an asset
// is accepted, FillGLDocumentLines the second.
void CKXManDepreciation_Line::Clear() {
  CKXDocument_Line::Clear();
  depr_account_.clear();
  accum_depr_account_.clear();
  dpr_area_ = kxAllAreas;
}

CKXManDepreciation_Lines::CKXManDepreciation_Lines(
    const std::shared_ptr<QELtvuiCOM::IApplication>& application,
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, CKXBoFixedAssets* fixedAssets,
    long transType)
    : CKXDocument_Lines(company, application, fixedAssets),
      trans_type_(transType),
      posting_period_(std::make_unique<HmxUtilities::CboOFPR>()),
      depr_areas_(std::make_unique<CKXDeprAreas>(company, CKXLanguage("EN"),
                                                 CKXCountry(company->Country()), false)),
      depr_types_(std::make_unique<CKXDeprTypes>(company, CKXLanguage("EN"),
                                                 CKXCountry(company->Country()))) {}

// The lines go while this object is still complete, before its own members and the base class are
// destroyed.
CKXManDepreciation_Lines::~CKXManDepreciation_Lines() { RemoveAllLines(); }

// The cast is unchecked: it holds because Add and AddLines create lines of this class only. There
// must be a current line.
CKXManDepreciation_Line& CKXManDepreciation_Lines::CurrentManLine() const {
  return static_cast<CKXManDepreciation_Line&>(*GetCurrentLine());
}

CKXManDepreciation_Line& CKXManDepreciation_Lines::LineAt(int index) const {
  return static_cast<CKXManDepreciation_Line&>(*GetLines()[index]);
}

// ---------------------------------------------------------------------------------------------
// Editing

void CKXManDepreciation_Lines::SetDocType(const std::string& docType) {
  CLogBase<CReturnValue<void>> scope("CKXManDepreciation_Lines::SetDocType", GetLogContext(),
                                     false);
  trans_type_ = docType == "PL"   ? kxManualOrdinary
                : docType == "UP" ? kxManualUnplanned
                                  : kxManualSpecial;
  // For a special type the accounts also depend on decreases_base_, so that flag has to be set
  // before this call. A line whose asset cannot be loaded keeps the accounts it had.
  for (int i = 0; i < GetLineCount(); ++i) {
    CKXManDepreciation_Line& line = LineAt(i);
    if (line.GetCode().empty()) continue;
    try {
      // A COM error is caught per line, so one bad asset does not keep the remaining lines from
      // following the new type.
      if (GetFixedAsset()->Goto(line.GetCode()) == S_OK) DetermineAccounts(line);
    } catch (const _com_error&) {
      scope.LogError("No account determination for asset %s", line.GetCode());
    }
  }
}

// Works on the asset the shared object stands on, not on the line's code, so that object has to be
// positioned first.
HRESULT CKXManDepreciation_Lines::DetermineAccounts(CKXManDepreciation_Line& line) {
  const std::string itemCode = GetFixedAsset()->GetItemCode();
  auto items = Company()->GetBusinessObjectAs<QELtvbsCOM::IItems>(QELtvbsCOM::oItems);
  // If the item cannot be read, the lookup goes on with the item code held by the asset.
  const std::string code = items && items->GetByKey(itemCode) ? items->ItemCode : itemCode;
  KXCDTN_Array row;
  // The determination is taken for the area that posts to the general ledger, whatever area the
  // line itself names.
  if (FindClassAccounts(Determinations(), code, GetServices()->GetDprAreaIDForGL(Company()), row) !=
      S_OK) {
    return 1;
  }
  line.SetAcctDetn(row.GetAcctDetn());
  line.SetAccount(row.GetAcBalanc());
  // A special type uses the special account pair only if it decreases the base. With
  // kxManualSpecial and decreases_base_ false, the last branch applies and the line gets the
  // unplanned pair.
  if (trans_type_ == kxManualOrdinary) {
    line.SetDeprAccount(row.Get(kxCdtnAcOrd));
    line.SetAccumDeprAccount(row.Get(kxCdtnAcOrdAcc));
  } else if (trans_type_ == kxManualSpecial && decreases_base_) {
    line.SetDeprAccount(row.Get(kxCdtnAcSp));
    line.SetAccumDeprAccount(row.Get(kxCdtnAcSpAcc));
  } else {
    line.SetDeprAccount(row.Get(kxCdtnAcUnp));
    line.SetAccumDeprAccount(row.Get(kxCdtnAcUnpAcc));
  }
  return S_OK;
}

// These are the four values DetermineAccounts writes, read from the current line.
std::vector<std::string> CKXManDepreciation_Lines::LineAccounts() const {
  const CKXManDepreciation_Line& line = CurrentManLine();
  return {line.GetAcctDetn(), line.GetAccount(), line.GetDeprAccount(), line.GetAccumDeprAccount()};
}

HRESULT CKXManDepreciation_Lines::TakeLineAccounts() { return DetermineAccounts(CurrentManLine()); }

// Branches exactly as DetermineAccounts does, so that a missing account is reported under the
// field it was taken from. The two have to change together.
long CKXManDepreciation_Lines::DeprAccountField() const {
  if (trans_type_ == kxManualOrdinary) return kxFieldOrdinaryAccount;
  if (trans_type_ == kxManualSpecial && decreases_base_) return kxFieldSpecialAccount;
  return kxFieldUnplannedAccount;
}

// Result 1 covers an emptied code, a duplicate asset and a missing account determination; a failed
// load or area lookup passes on its own result.
HRESULT CKXManDepreciation_Lines::TakeCode(const std::string& code) {
  CLogBase<CReturnValue<long>> scope("CKXManDepreciation_Lines::SetCode", GetLogContext(), false,
                                     S_OK);
  CKXManDepreciation_Line& line = CurrentManLine();
  if (code.empty()) {
    line.SetCode("");
    line.SetName("");
    line.SetAccount("");
    line.SetAcctDetn("");
    line.SetDeprAccount("");
    return scope.SetReturnValue(1);
  }
  const HRESULT loaded = GotoAsset(code, scope);
  if (loaded != S_OK) return scope.SetReturnValue(loaded);
  // From here on the number held by the loaded asset is used, not the text that was entered, both
  // for the comparison and for the line.
  const std::string asset = GetFixedAsset()->GetAsstNum();
  for (int i = 0; i < GetLineCount(); ++i) {
    if (i == GetCurrentIndex()) continue;
    // Only another line covering all areas blocks the asset at this point. If A1 is already there
    // for area "1", a second A1 line is accepted, since its area can still be chosen;
    // CheckDuplicate compares the areas later.
    if (LineAt(i).GetCode() == asset && LineAt(i).GetDprArea() == kxAllAreas) {
      RefuseLine(kxmsg::kSeveralLinesWithSameAsset,
                 DocumentMessage(kxmsg::kSeveralLinesWithSameAsset));
      return scope.SetReturnValue(1);
    }
  }
  // Accounts come before code and name, so a class without a determination leaves the line's
  // previous code in place.
  if (DetermineAccounts(line) != S_OK) return scope.SetReturnValue(1);
  line.SetCode(asset);
  line.SetName(GetFixedAsset()->GetDesc());
  // If this lookup fails, the line already holds the new asset and accounts; only the direct flag
  // is still the old one.
  const HRESULT area = depr_areas_->Goto(GetServices()->GetDprAreaIDForGL(Company()));
  if (area != S_OK) {
    RefuseLine(kxmsg::kLineParametersNeedArea,
               DocumentMessage(kxmsg::kLineParametersNeedArea, GetCurrentIndex() + 1));
    return scope.SetReturnValue(area);
  }
  // The flag decides which account AddLinePostings credits and whether ValidateLine demands an
  // accumulated depreciation account.
  line.SetDirectDp(depr_areas_->getCntr()->GetDirectDp());
  return scope.SetReturnValue(S_OK);
}

int CKXManDepreciation_Lines::Add() {
  return AddEmptyLine(std::make_unique<CKXManDepreciation_Line>(Company(), GetApplication()));
}

HRESULT CKXManDepreciation_Lines::SetTax(const std::string& taxCode) {
  GetCurrentLine()->SetTaxCode(taxCode);
  return S_OK;
}

void CKXManDepreciation_Lines::Log() { LogLineCodes("CKXManDepreciation_Lines::Log"); }

// Goes from the date to its fiscal year, from there to the period number and then to the period.
// Validation later takes both the fiscal year and the due date from that period.
HRESULT CKXManDepreciation_Lines::InitializeFiscalPeriod(const CNQDateTime& date) {
  const HmxUtilities::CboFisYear year(Company(), date);
  return year.GetPeriodByNum(year.GetPeriodNumByDate(date), *posting_period_) ? S_OK : E_FAIL;
}

// ---------------------------------------------------------------------------------------------
// Validation

HRESULT CKXManDepreciation_Lines::Validate(const CNQDateTime& date, bool, const std::string&) {
  CLogBase<CReturnValue<long>> scope("CKXManDepreciation_Lines::Validate", GetLogContext(), false,
                                     S_OK);
  for (int i = 0; i < GetLineCount(); ++i) {
    if (LineAt(i).GetCode().empty()) continue;
    // The checks below read the current line, so it has to be selected first.
    SelectLine(i);
    const HRESULT result = ValidateLine(i, date);
    if (result != S_OK) return scope.SetReturnValue(result);
  }
  return scope.SetReturnValue(S_OK);
}

// The order matters: several checks take no asset code and rely on the asset or line already
// established, so they stay behind the existence check. The value check comes last because it
// expects an existing asset and an assigned area.
HRESULT CKXManDepreciation_Lines::ValidateLine(int index, const CNQDateTime& date) {
  CKXManDepreciation_Line& line = CurrentManLine();
  const int n = index + 1;
  const std::string asset = line.GetCode();
  const HRESULT duplicate = CheckDuplicate(line.GetDprArea());
  if (duplicate != S_OK) return duplicate;
  if (AssetExists(asset) != S_OK)
    return RefuseLine(kxmsg::kLineAssetDoesNotExist,
                      DocumentMessage(kxmsg::kLineAssetDoesNotExist, asset, n));
  if (RefuseMissingDeprType() != S_OK) return 1;
  if (!GLAccountExists(line.GetAccount()))
    return RefuseMissingAccount(line.GetAccount(), line.GetAcctDetn(), kxFieldBalanceAccount, n);
  if (!GLAccountExists(line.GetDeprAccount()))
    return RefuseMissingAccount(line.GetDeprAccount(), line.GetAcctDetn(), DeprAccountField(), n);
  if (!IsAssetActive())
    return RefuseLine(kxmsg::kLineAssetInactive,
                      DocumentMessage(kxmsg::kLineAssetInactive, asset, n));
  if (!HasAcquisitionPosting())
    return RefuseLine(kxmsg::kAssetHasNoAcquisition,
                      DocumentMessage(kxmsg::kAssetHasNoAcquisition, asset, n));
  if (IsBeforeAcquisitionDate(date))
    return RefuseLine(kxmsg::kDocumentBeforeAcquisition,
                      DocumentMessage(kxmsg::kDocumentBeforeAcquisition, asset));
  // Rating 2 lets the line pass but marks it as having later postings, 3 refuses it, and other
  // ratings change nothing.
  const int later = CheckLaterPostings(date);
  if (later == 2) line.SetLaterPostings(true);
  if (later == 3)
    return RefuseLine(kxmsg::kLaterIncompatiblePostings,
                      DocumentMessage(kxmsg::kLaterIncompatiblePostings, asset));
  if (line.GetDprArea() != kxAllAreas) {
    // An area other than "*" must be numeric text, because std::stol throws on anything else.
    const long areaId = std::stol(line.GetDprArea());
    const HRESULT assigned = CheckDprArea(areaId);
    if (assigned != S_OK) {
      RefuseLine(kxmsg::kAreaNotAssignedToLineAsset,
                 DocumentMessage(kxmsg::kAreaNotAssignedToLineAsset, areaId, asset, n));
      return assigned;
    }
  }
  // A direct line credits the balance account, checked above, so its accumulated depreciation
  // account may be empty.
  if (!line.IsDirectDp() && !GLAccountExists(line.GetAccumDeprAccount())) {
    return RefuseLine(kxmsg::kLineDepreciationAccountDoesNotExist,
                      DocumentMessage(kxmsg::kLineDepreciationAccountDoesNotExist,
                                      line.GetAccumDeprAccount(), n));
  }
  return ValidateValues(index);
}

HRESULT CKXManDepreciation_Lines::ValidateValues(int index) {
  const int n = index + 1;
  int kind = 0;
  const HRESULT checked = CheckNBV(posting_period_->GetCategory(), *posting_period_, kind);
  if (checked == S_OK) return S_OK;
  // Neither success nor a limit violation: the values could not be determined, and the line is
  // refused with the message for a missing asset.
  if (checked != 1) {
    RefuseLine(kxmsg::kLineAssetDoesNotExist,
               DocumentMessage(kxmsg::kLineAssetDoesNotExist, GetCode(), n));
    return checked;
  }
  if (kind == 1)
    return RefuseLine(kxmsg::kLineDepreciationAboveNetValue,
                      DocumentMessage(kxmsg::kLineDepreciationAboveNetValue, n));
  if (kind == 2)
    return RefuseLine(kxmsg::kLineAcquisitionCostZero,
                      DocumentMessage(kxmsg::kLineAcquisitionCostZero, n));
  // Reached when the value computation itself returned 1 and no limit was broken, so kind is still
  // 0.
  return 1;
}

std::vector<KXTypedLineValue> CKXManDepreciation_Lines::TypedValues() const {
  return {{kxmsg::kManualDepreciationAmount, GetPrice()}};
}

// Lines of one asset may only stand side by side if their areas differ and none of them is "*".
// Areas "1" and "2" pass, "1" and "*" are refused as the same asset, and "1" twice is refused as
// the same asset and area.
HRESULT CKXManDepreciation_Lines::CheckDuplicate(const std::string& area) {
  const std::string& asset = GetCode();
  for (int i = 0; i < GetLineCount(); ++i) {
    if (i == GetCurrentIndex() || LineAt(i).GetCode() != asset) continue;
    const std::string& other = LineAt(i).GetDprArea();
    if (area == kxAllAreas || other == kxAllAreas)
      return RefuseLine(kxmsg::kSeveralLinesWithSameAsset,
                        DocumentMessage(kxmsg::kSeveralLinesWithSameAsset));
    if (other == area)
      return RefuseLine(kxmsg::kSeveralLinesWithSameAssetArea,
                        DocumentMessage(kxmsg::kSeveralLinesWithSameAssetArea, asset, area));
  }
  return S_OK;
}

HRESULT CKXManDepreciation_Lines::CheckDprArea(long areaId) {
  CLogBase<CReturnValue<long>> scope("CKXManDepreciation_Lines::CheckDprArea", GetLogContext(),
                                     false, S_OK);
  CKXBoFixedAssets& assets = *GetFixedAsset();
  // The year is read before the asset is loaded again and put back afterwards, so the lookup does
  // not depend on what loading does to it. Without a year, the posting period's year is used.
  const std::string fisYear = assets.GetFisYear();
  if (GotoAsset(GetCode(), scope) != S_OK) RaiseAssetGone(GetCode());
  assets.SetFisYear(fisYear.empty() ? posting_period_->GetCategory() : fisYear);
  CKXFixedAssetsCntrParamsEx row;
  return scope.SetReturnValue(assets.getParams(areaId, row) ? S_OK : 1);
}

// The whole amount is tested against every chosen area separately. With "*", an amount of 500 and
// areas that allow 800 and 400, the second area refuses the line. An asset without parameter rows
// gives S_OK.
HRESULT CKXManDepreciation_Lines::CheckNBV(const std::string& fisYear,
                                           const HmxUtilities::CboOFPR& period, int& kind) {
  CLogBase<CReturnValue<long>> scope("CKXManDepreciation_Lines::CheckNBV", GetLogContext(), false,
                                     S_OK);
  const CKXManDepreciation_Line& line = CurrentManLine();
  CKXBoFixedAssets& assets = *GetFixedAsset();
  if (GotoAsset(line.GetCode(), scope) != S_OK) RaiseAssetGone(line.GetCode());
  assets.SetFisYear(fisYear);
  std::vector<CKXFixedAssetsCntrParamsEx> rows;
  if (line.GetDprArea() == kxAllAreas) {
    for (long i = 0; i < assets.getParamsCount(); ++i) {
      CKXFixedAssetsCntrParamsEx row;
      if (!assets.getParamsByIndex(i, row)) throw _com_error(E_FAIL);
      rows.push_back(row);
    }
  } else {
    CKXFixedAssetsCntrParamsEx row;
    // A missing area throws here instead of giving 1, since ValidateLine has already confirmed the
    // assignment through CheckDprArea.
    if (!assets.getParams(std::stol(line.GetDprArea()), row)) throw _com_error(E_FAIL);
    rows.push_back(row);
  }
  HRESULT computed = S_OK;
  for (const auto& row : rows) {
    const HRESULT result =
        CheckRowValues(fisYear, period, row.GetDprArID(), row.GetDprTypID(), kind, computed);
    if (result != S_OK) return scope.SetReturnValue(result);
  }
  return scope.SetReturnValue(computed);
}

// The computation's own result goes out through computed and does not stop the limit checks here.
// The return value is E_FAIL for a COM error, or 1 with kind set for a broken limit.
HRESULT CKXManDepreciation_Lines::CheckRowValues(const std::string& fisYear,
                                                 const HmxUtilities::CboOFPR& period, long areaId,
                                                 const std::string& deprType, int& kind,
                                                 HRESULT& computed) {
  CLogBase<CReturnValue<long>> scope("CKXManDepreciation_Lines::CheckNBV", GetLogContext(), false,
                                     S_OK);
  const std::string asset = GetCode();
  CNQCurrency remainder, nbv, apc, planned, salvagePercent, salvage;
  try {
    if (depr_types_->Goto(deprType) != S_OK) {
      scope.LogError("Depreciation Type %s not found for asset %s", deprType, asset);
      // Caught by the handler below, so an unknown type also ends as E_FAIL.
      throw _com_error(E_FAIL);
    }
    remainder = depr_types_->GetDeprTo();
    CKXFixedAssetCalculatorExtended calculator(Company(), asset);
    computed = calculator.computeAssetValue(fisYear, areaId, period.GetTDueDate(),
                                            period.GetTDueDate(), CNQDateTime(), CNQDateTime());
    nbv = calculator.GetNBVEndOfYear();
    apc = calculator.GetAPCEndOfYear();
    planned = calculator.GetPlanDeprOfYear();
    salvagePercent = depr_types_->GetSalvPerc();
    CKXFixedAssetsCntrValuesEx values;
    // Without stored values for this year and area, salvage keeps its initial value.
    if (CKXFixedAssetYearValues(Company(), asset).getYearValue(fisYear, areaId, values) == S_OK) {
      salvage = values.GetSalvageV();
    }
  } catch (const _com_error&) {
    scope.LogError("Error while computing NBV for asset '%s'.\n", asset);
    return E_FAIL;
  }
  const CNQCurrency& amount = GetPrice();
  // Tested first, so kind 2 wins if both limits are broken.
  if (apc < amount) {
    kind = 2;
    scope.LogError("APC for asset '%s' is less than depreciation value: %s < %s.\n", asset,
                   apc.ToBSTR(), amount.ToBSTR());
    return 1;
  }
  const bool bySalvage = !salvagePercent.IsZero();
  // The year's planned depreciation is added back to the year-end net value, then the part that
  // must remain is taken off: the salvage value if the type has a salvage percentage, else the
  // type's remainder. With a net value of 600, planned 200 and remainder 1 the limit is 799; an
  // amount of 799 passes and 800 is refused.
  const CNQCurrency limit = nbv + planned - (bySalvage ? salvage : remainder);
  if (limit < amount) {
    kind = 1;
    scope.LogError(
        bySalvage
            ? "NBV - salvage value for asset '%s' is less than depreciation value: %s < %s.\n"
            : "NBV - reminder value for asset '%s' is less than depreciation value: %s < %s.\n",
        asset, limit.ToBSTR(), amount.ToBSTR());
    return 1;
  }
  return S_OK;
}
