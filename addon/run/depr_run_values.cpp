/*
 * Collects the amounts a run posts as rows and totals them in further passes. Add makes one row
 * per asset and looks up its accounts, SeperateDeprValue splits such a row by its slices,
 * AccumulateDeprValues totals rows into the values to post, and SeperateDeprValuesByAcctDetn
 * reduces those to one row per run and determination. GetAccounts leaves its result in
 * determination_, from which SetAccounts copies, so the two belong together. The summarize flags
 * have to be set before rows are totalled.
 */
#include "addon/run/depr_run_values.h"

#include <charconv>
#include <new>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/allocation.h"
#include "addon/base/common.h"
#include "framework/languages.h"
#include "framework/log.h"
#include "host/ui/application.h"
#include "platform/com_error.h"

namespace {

CKXLanguage LanguageOf(const std::shared_ptr<QELtvuiCOM::IApplication>& application) {
  return CKXLanguage(
      nq::IsoFromHostLanguage(application ? application->Language() : nq::kLanguageEnglish));
}

// The id of a determination's decimal text; 0 when it is no number.
int IdOf(const std::string& text) {
  int id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  // The number must use up the whole text: "12" gives 12, but "12a" gives 0, as does a number too
  // large for int.
  return error == std::errc() && end == text.data() + text.size() ? id : 0;
}

// Looks at the credit side alone, because Add and SeperateDeprValue set debit and credit to the
// same amount. Special amounts that cancel out, such as 50 and -50, count as none.
bool HasSpecial(const CKXDeprRunPostingDetailCntr& row) { return !row.GetCredSpDp().IsZero(); }

void AddAmounts(CKXDeprRunPostingDetailCntr& target, const CKXDeprRunPostingDetailCntr& row) {
  target.SetCredit(target.GetCredit() + row.GetCredit());
  target.SetDebit(target.GetDebit() + row.GetDebit());
  target.SetCredSpDp(target.GetCredSpDp() + row.GetCredSpDp());
  target.SetDebiSpDp(target.GetDebiSpDp() + row.GetDebiSpDp());
}

}  // namespace

CKXDeprRunValues::CKXDeprRunValues(std::shared_ptr<QELtvuiCOM::IApplication> application,
                                   std::shared_ptr<QELtvbsCOM::ICompany> company, bool postGL,
                                   bool directDp)
    : application_(std::move(application)),
      company_(std::move(company)),
      post_gl_(postGL),
      direct_dp_(directDp) {
  CLogBase<CReturnValue<void>> scope("CKXDeprRunValues::CKXDeprRunValues", GetLogContext(), false);
  asset_classes_ = KXMakeUnique<CKXAssetClasses>(scope, "CKXAssetClasses", company_,
                                                 LanguageOf(application_), CKXCountry(""));
  determinations_ = KXMakeUnique<CKXAccountDetermination>(scope, "CKXAccountDetermination",
                                                          application_, company_, false);
}

CKXDeprRunValues::~CKXDeprRunValues() { RemoveAll(); }

long CKXDeprRunValues::AddNewItem() {
  try {
    rows_.push_back(std::make_unique<CKXDeprRunPostingDetailCntr>());
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return GetCount() - 1;
}

long CKXDeprRunValues::Add(const CKXDeprRunPostingDetailCntr& row) {
  const long index = AddNewItem();
  if (index >= 0) GetItem(index).CopyFrom(row);
  return index;
}

long CKXDeprRunValues::Add(const CKXBoFixedAssets& assets, const CKXDeprRunParams& params,
                           const KXDeprRunSums& sums) {
  return Add(assets.GetAsstNum(), assets.GetItemCode(), params, sums);
}

long CKXDeprRunValues::Add(const std::string& asset, const std::string& assetClass,
                           const CKXDeprRunParams& params, const KXDeprRunSums& sums) {
  CLogBase<CReturnValue<long>> scope("CKXDeprRunValues::Add", GetLogContext(), false, 0);
  const long index = AddNewItem();
  if (index < 0) {
    scope.LogError("AddNewItem failed.");
    return scope.SetReturnValue(-1);
  }
  CKXDeprRunPostingDetailCntr& row = GetItem(index);
  row.SetRunID(params.GetRunID());
  row.SetDprArID(params.GetDprArID());
  row.SetAsstNum(asset);
  // With 1200 planned and 900 posted, 300 remain. The difference turns negative when more was
  // posted than planned, and it goes to both debit and credit, so the row balances.
  const CNQCurrency ordinary = sums.OrdPlan - sums.OrdPosted;
  const CNQCurrency special = sums.SpecPlan - sums.SpecPosted;
  row.SetDebit(ordinary);
  row.SetCredit(ordinary);
  row.SetDebiSpDp(special);
  row.SetCredSpDp(special);
  // The index comes back whether or not accounts were found, so a caller that needs to know has to
  // look at the row's determination, which then stays 0.
  if (GetAccounts(assetClass, params.GetDprArID())) {
    SetAccounts(row);
  } else {
    scope.LogError("No matching account determination: Class=%s, DeprArea=%d.", assetClass,
                   params.GetDprArID());
  }
  return scope.SetReturnValue(index);
}

void CKXDeprRunValues::SetAccounts(CKXDeprRunPostingDetailCntr& row) const {
  row.SetAcOrdDp(determination_.Get(kxCdtnAcOrd));
  row.SetAcSpeDp(determination_.Get(kxCdtnAcSp));
  row.SetAcBalanc(direct_dp_ ? determination_.Get(kxCdtnAcBalanc)
                             : determination_.Get(kxCdtnAcOrdAcc));
  row.SetAcSpeBal(direct_dp_ ? determination_.Get(kxCdtnAcBalanc)
                             : determination_.Get(kxCdtnAcSpAcc));
  row.SetAcctDetn(IdOf(determination_.GetAcctDetn()));
}

HRESULT CKXDeprRunValues::FindDetermination(const std::string& assetClass, int area,
                                            KXCDTN_Array& row) {
  const auto key = std::make_pair(assetClass, area);
  if (const auto known = found_.find(key); known != found_.end()) {
    row = known->second;
    return S_OK;
  }
  HRESULT result = asset_classes_->Goto(assetClass);
  // A success code other than S_OK also means that nothing was found, so it is turned into a
  // failure.
  if (result != S_OK) return FAILED(result) ? result : E_FAIL;
  if (!asset_classes_->GetEvalParams(area, area_params_)) return E_FAIL;
  result = determinations_->Find(std::to_string(area_params_.GetAcctDetn()), row);
  if (result != S_OK) return FAILED(result) ? result : E_FAIL;
  // Only a complete lookup is remembered; a class and area without a determination go through the
  // steps again on the next call.
  found_.emplace(key, row);
  return S_OK;
}

bool CKXDeprRunValues::GetAccounts(const std::string& assetClass, int area) {
  if (!post_gl_) {
    determination_ = KXCDTN_Array();
    // Without posting to the G/L nothing is looked up, so the rows share determination 0 and only
    // the codes can keep them apart when totalled.
    determination_.Set(kxCdtnAcctDetn, "0");
    return true;
  }
  // After a failure determination_ may still hold the accounts of the previous asset, which is why
  // Add calls SetAccounts only on true.
  return FindDetermination(assetClass, area, determination_) == S_OK;
}

HRESULT CKXDeprRunValues::GetAccountsExternal(const std::string& assetClass, int area,
                                              KXCDTN_Array& row) {
  if (!post_gl_) return S_OK;
  return FindDetermination(assetClass, area, row);
}

long CKXDeprRunValues::FindItem(const CKXDeprRunPostingDetailCntr& row) const {
  for (long i = 0; i < GetCount(); ++i) {
    const CKXDeprRunPostingDetailCntr& item = GetItem(i);
    if (item.GetAcctDetn() != row.GetAcctDetn()) continue;
    if (sum_by_project_ && item.OrdProject != row.OrdProject) continue;
    if (sum_by_distr_rule_ && item.OrdDistrRule != row.OrdDistrRule) continue;
    // Special codes count only when both sides have special amounts: a row with ordinary 100 and
    // special 0 joins an item whatever special project it names.
    if (HasSpecial(item) && HasSpecial(row)) {
      if (sum_by_project_ && item.SpecProject != row.SpecProject) continue;
      if (sum_by_distr_rule_ && item.SpecDistrRule != row.SpecDistrRule) continue;
    }
    return i;
  }
  return -1;
}

long CKXDeprRunValues::Accumulate(const CKXDeprRunPostingDetailCntr& row) {
  long index = FindItem(row);
  if (index < 0) {
    index = Add(row);
    if (index >= 0) GetItem(index).SetAsstNum("*");
    return index;
  }
  CKXDeprRunPostingDetailCntr& item = GetItem(index);
  // A row without special depreciation takes the special codes of the first row totalled into
  // it that brings some, which would otherwise be posted on the codes of the first.
  if (!HasSpecial(item) && HasSpecial(row)) {
    item.SpecProject = row.SpecProject;
    item.SpecDistrRule = row.SpecDistrRule;
  }
  // Has to follow the test above: once the special amount is added, the item would count as having
  // special depreciation and would keep its old codes.
  AddAmounts(item, row);
  return index;
}

long CKXDeprRunValues::AccumulateByAcctDetn(const CKXDeprRunPostingDetailCntr& row) {
  for (long i = 0; i < GetCount(); ++i) {
    CKXDeprRunPostingDetailCntr& item = GetItem(i);
    if (item.GetRunID() == row.GetRunID() && item.GetAcctDetn() == row.GetAcctDetn()) {
      AddAmounts(item, row);
      // A first row without amounts has no entry number; the determination's row takes it
      // from any of its rows.
      if (item.GetGLDocNum().empty()) item.SetGLDocNum(row.GetGLDocNum());
      return i;
    }
  }
  const long index = Add(row);
  if (index >= 0) GetItem(index).SetAsstNum("*");
  return index;
}

void CKXDeprRunValues::Log() const {
  CLogBase<CReturnValue<void>> scope("CKXDeprRunValues::Log", GetLogContext(), false);
  for (const auto& row : rows_) {
    scope.LogDbg0(
        "RunID=%d, DprAr=%d, DocNum=%s, Asset=%s, AccDpr=%s, AccBal=%s, AccSpDp=%s, "
        "AccSpBal=%s, Debit=%s, Debit[Spec]=%s, AcctDetn=%d.",
        row->GetRunID(), row->GetDprArID(), row->GetGLDocNum(), row->GetAsstNum(),
        row->GetAcOrdDp(), row->GetAcBalanc(), row->GetAcSpeDp(), row->GetAcSpeBal(),
        row->GetDebit().ToBSTR(), row->GetDebiSpDp().ToBSTR(), row->GetAcctDetn());
  }
}

// The slice amounts replace those of the row, so the total is kept only if the slices add up to
// it: 300 with slices of 200 and 100 becomes two rows. Each copy carries the slices along, so
// passing it in again would split it once more.
void SeperateDeprValue(const CKXDeprRunPostingDetailCntr& row, CKXDeprRunValues& target) {
  const CostAccountingPairArray& slices = row.CostAccountingSlices;
  if (slices.GetCount() == 0) {
    target.Add(row);
    return;
  }
  for (long s = 0; s < slices.GetCount(); ++s) {
    const long index = target.Add(row);
    if (index < 0) continue;
    CKXDeprRunPostingDetailCntr& copy = target.GetItem(index);
    copy.SetDebit(slices[s].Amount);
    copy.SetCredit(slices[s].Amount);
    copy.SetDebiSpDp(slices[s].Amount2);
    copy.SetCredSpDp(slices[s].Amount2);
    copy.OrdProject = slices[s].PrjCode;
    copy.OrdDistrRule = slices[s].OCRCode;
    copy.SpecProject = slices[s].PrjCode2;
    copy.SpecDistrRule = slices[s].OCRCode2;
  }
}

// The summarize flags of target decide what is merged, not those of source. The two must be
// different objects, since a row totalled into its own list would find itself and double.
HRESULT AccumulateDeprValues(const CKXDeprRunValues& source, CKXDeprRunValues& target) {
  for (long i = 0; i < source.GetCount(); ++i) target.Accumulate(source.GetItem(i));
  return S_OK;
}

// Codes no longer matter here: 300 on one project and 100 on another become 400 for their
// determination. The entry number comes from the first row that has one, so the source rows must
// hold theirs before this call.
HRESULT SeperateDeprValuesByAcctDetn(const CKXDeprRunValues& source, CKXDeprRunValues& target) {
  for (long i = 0; i < source.GetCount(); ++i) target.AccumulateByAcctDetn(source.GetItem(i));
  return S_OK;
}
