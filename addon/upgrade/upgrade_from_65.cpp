/*
 * Converts the database in four steps: text rows get a country, depreciation areas are classified,
 * and then asset classes and assets get the posting area's data a second time under a derived
 * area. The area step must run before the last two, because it sets posting_area_ and
 * derived_area_, the keys they copy between. Rows pass through browser objects with one current
 * row: a row is read, given the derived area's ID and stored again. Apart from the line items, the
 * asset copies first look for an existing derived row, so a repeated run passes over what is
 * already there.
 */
#include "addon/upgrade/upgrade_from_65.h"

#include <functional>
#include <vector>

#include "addon/assets/asset_parameters.h"
#include "addon/assets/asset_year_values.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/base/allocation.h"
#include "addon/base/common.h"
#include "addon/base/transaction_frame.h"
#include "addon/config/asset_classes.h"
#include "addon/config/depreciation_areas.h"
#include "addon/config/language_country.h"
#include "addon/config/text_rows.h"
#include "addon/depreciation/depr_errors.h"
#include "addon/depreciation/planned_depreciation.h"
#include "addon/depreciation/posted_depreciation.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/upgrade/upgrade_sql.h"
#include "framework/log.h"
#include "framework/persistence_exception.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/ui/application.h"
#include "platform/com_error.h"

namespace {

constexpr int kPostingAreaType = 1;
constexpr int kAdditionalAreaType = 2;
// ClassifyAreas recognises an earlier run's derived area by this type, so AddDerivedArea must
// store the same value; otherwise a repeated run would add a second one.
constexpr int kDerivedAreaType = 3;
constexpr const char* kDerivedAreaName = "Derived Area";

// Makes a business object; an allocation failure logs "Out of memory: <what>" and gives
// E_OUTOFMEMORY.
template <typename T, typename... Args>
HRESULT Make(const CLogScope& scope, const char* what, std::unique_ptr<T>& object, Args&&... args) {
  // `object` is assigned only once the new object is fully built, so a failed allocation leaves
  // the pointer as it was. Callers return on a nonzero code before they use it.
  return KXTryAllocate(scope, what,
                       [&] { object = std::make_unique<T>(std::forward<Args>(args)...); });
}

}  // namespace

// `language` serves only steps that are called on their own: upgrade() replaces it before its
// first step.
CKXUpgradeFrom65::CKXUpgradeFrom65(std::shared_ptr<QELtvuiCOM::IApplication> application,
                                   std::shared_ptr<QELtvbsCOM::ICompany> company,
                                   std::string language, std::string country)
    : application_(std::move(application)),
      company_(std::move(company)),
      language_(std::move(language)),
      country_(std::move(country)) {
  CLogBase<CReturnValue<void>> scope("CKXUpgradeFrom65::CKXUpgradeFrom65", GetLogContext(), false);
}

// Defined here because the header only forward-declares the types held by `posting_` and `asset_`,
// and std::unique_ptr needs the complete type to delete its object.
CKXUpgradeFrom65::~CKXUpgradeFrom65() = default;

// The language number matters only for CN: 35 gives ZHTW, every other number ZH. A country that is
// not listed falls through to DE.
std::string CKXUpgradeFrom65::ConversionLanguage() const {
  if (country_ == "CN") return company_->LanguageNumber() == 35 ? "ZHTW" : "ZH";
  if (country_ == "KR") return "KO";
  if (country_ == "SG") return "EN";
  return "DE";
}

HRESULT CKXUpgradeFrom65::upgrade() {
  CLogBase<CReturnValue<long>> scope("CKXUpgradeFrom65::upgrade", GetLogContext(), false, 0);
  // Stays null without an application or when the bar cannot be created; the conversion then runs
  // the same, only without a display.
  std::shared_ptr<QELtvuiCOM::IProgressBar> bar;
  try {
    if (application_)
      bar = application_->CreateProgressBar("Upgrade of the fixed assets to release 6.7", 5, false);
  } catch (const _com_error&) {
    scope.LogError("Failed to create progress bar -- continue without");
  }
  auto progress = [&bar](int value) {
    if (bar) bar->SetValue(value);
  };
  // Has to come before the steps, since the area step stores language_ in its rows and the
  // browsers of areas and classes are opened with it.
  language_ = ConversionLanguage();
  progress(0);
  scope.SetReturnValue(upgradeDesc());
  progress(1);
  // A step runs only while the result is still 0, so the first failure, that of upgradeDesc()
  // included, becomes the return value and the later steps are not called.
  const std::function<HRESULT()> steps[] = {[this] { return upgradeDeprAreas(); },
                                            [this] { return upgradeAssetClasses(); },
                                            [this] { return upgradeAssets(); }};
  // Positions on the bar's scale of 5: the texts end at 1, the areas at 2, the classes at 3, and
  // the assets cover the last two units.
  const int positions[] = {2, 3, 5};
  for (int i = 0; i < 3 && scope.GetReturnValue() == 0; ++i) {
    scope.SetReturnValue(steps[i]());
    progress(positions[i]);
  }
  if (bar) bar->Stop();
  return scope.GetReturnValue();
}

HRESULT CKXUpgradeFrom65::upgradeDesc() {
  CLogBase<CReturnValue<long>> scope("CKXUpgradeFrom65::upgradeDesc", GetLogContext(), false, 0);
  auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) return scope.GetReturnValue();
  const int serverType = company_->DbServerType();
  for (const KXLanguageTextTable& texts : kLanguageTextTables) {
    // A refused start ends the step; a table that cannot be filled fails it, and the other
    // tables are still filled.
    bool started = false;
    const KXTransactionFrame frame{.commitFailed = "Error while inserting country",
                                   .mapError = [&](const CLogScope&) -> HRESULT {
                                     // The bare throw raises the exception being handled once more
                                     // to find its type, so this function may be called only while
                                     // a catch block is active. A _com_error becomes E_FAIL; any
                                     // other type passes on to the caller.
                                     try {
                                       throw;
                                     } catch (const _com_error&) {
                                       scope.LogError(started ? "Error while inserting country"
                                                              : "Cannot start a transaction");
                                       return E_FAIL;
                                     }
                                   }};
    // Each table has its own transaction, with the deletion first. If text 7 is stored once
    // without a country and once with the company's, filling first would leave two equal rows for
    // text 7, and the deletion would no longer find one without a country.
    const HRESULT filled = KXInTransaction(company_, scope, frame, [&] {
      // Set as the body's first act, so a value still false afterwards means that the transaction
      // was never opened.
      started = true;
      // A resumed conversion meets the delta's rows again beside those it already filled.
      for (const std::string& sql :
           {RemoveCountrylessDuplicatesStatement(serverType, texts.table, texts.idField, country_),
            FillCountryStatement(serverType, texts.table, country_)}) {
        scope.LogDbg2("%s", sql);
        const HRESULT result = recordset->DoQuery(sql);
        // Raised as the type that mapError catches; this also keeps the fill from running after a
        // failed deletion.
        if (FAILED(result)) throw _com_error(result, sql);
      }
      return S_OK;
    });
    if (!started) return scope.SetReturnValue(E_FAIL);
    if (FAILED(filled)) scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

// Leaves its result in posting_, posting_area_ and derived_area_ for the later steps. If no area
// posts to the general ledger, posting_ is not set, which upgradeDeprAreas() turns into a failure.
HRESULT CKXUpgradeFrom65::ClassifyAreas(CKXDeprAreas& areas, bool& derivedFound,
                                        std::vector<CKXDeprAreasCntr>& additional) {
  long highest = 0;
  HRESULT result = areas.First();
  while (!areas.EoF() && result == 0) {
    CKXDeprAreasCntr area;
    areas.GetData(area);
    // Tested before the type, so an area that posts to the general ledger counts as the posting
    // area whatever type it has stored.
    if (area.GetPostGL()) {
      posting_ = std::make_unique<CKXDeprAreasCntr>(area);
      posting_->SetAreaType(kPostingAreaType);
      posting_area_ = area.GetDprArID();
      highest = std::max<long>(highest, area.GetDprArID());
    } else if (area.GetAreaType() == kDerivedAreaType) {
      derived_area_ = area.GetDprArID();
      derivedFound = true;
      // `highest` may be incomplete at this point, which does no harm: it is used only when there
      // is no derived area.
      break;
    } else {
      highest = std::max<long>(highest, area.GetDprArID());
      area.SetAreaType(kAdditionalAreaType);
      area.SetCountry(country_);
      area.SetLang(language_);
      area.SetDefName(area.GetDesc());
      additional.push_back(area);
    }
    result = areas.Next();
  }
  // Reaching the end is the normal finish, so the code of the Next() that ran past the last row
  // does not count as a failure.
  if (areas.EoF()) result = 0;
  // The new ID lies above every existing one: areas 1 (posting), 2 and 5 give highest 5 and
  // derived area 105. An ID found in the loop is kept.
  if (!derivedFound) derived_area_ = highest + 100;
  return result;
}

void CKXUpgradeFrom65::StoreAdditionalAreas(const CLogScope& scope, CKXDeprAreas& areas,
                                            const std::vector<CKXDeprAreasCntr>& additional) {
  for (const CKXDeprAreasCntr& area : additional) {
    areas.SetData(area);
    if (areas.Update() != S_OK)
      scope.LogError("Update of additional depreciation area %d failed", area.GetDprArID());
  }
}

// Starts from a full copy of the posting area so that settings not named here carry over. Requires
// posting_, which ClassifyAreas fills.
HRESULT CKXUpgradeFrom65::AddDerivedArea(CKXDeprAreas& areas) {
  CKXDeprAreasCntr derived(*posting_);
  derived.SetDprArID(static_cast<int>(derived_area_));
  derived.SetAreaType(kDerivedAreaType);
  // Must be off: ClassifyAreas tests this flag before the type, so a copy that still posts to the
  // general ledger would be taken for the posting area on the next run.
  derived.SetPostGL(false);
  derived.SetCountry(country_);
  derived.SetLang(language_);
  derived.SetDesc(kDerivedAreaName);
  derived.SetDefName(kDerivedAreaName);
  // The link to a derived area belongs to the posting area; the copy must not carry one over.
  derived.SetDrvdArea(0);
  areas.SetData(derived);
  return areas.Add();
}

// Writes the link from the posting area to the derived one, whether this run added that area or
// found it.
HRESULT CKXUpgradeFrom65::StorePostingArea(CKXDeprAreas& areas) {
  CKXDeprAreasCntr posting(*posting_);
  posting.SetAreaType(kPostingAreaType);
  posting.SetDrvdArea(static_cast<int>(derived_area_));
  posting.SetCountry(country_);
  posting.SetLang(language_);
  posting.SetDefName(posting.GetDesc());
  areas.SetData(posting);
  return areas.Update();
}

HRESULT CKXUpgradeFrom65::upgradeDeprAreas() {
  // The area step logs under the conversion's own name.
  CLogBase<CReturnValue<long>> scope("CKXUpgradeFrom65::upgrade", GetLogContext(), false, 0);
  std::unique_ptr<CKXDeprAreas> areas;
  HRESULT result = Make(scope, "CKXDeprAreas", areas, company_, CKXLanguage(language_),
                        CKXCountry(country_), false);
  if (result != 0) return scope.SetReturnValue(result);
  result = KXGuardedStep(scope, [&] {
    bool derivedFound = false;
    std::vector<CKXDeprAreasCntr> additional;
    HRESULT step = ClassifyAreas(*areas, derivedFound, additional);
    if (step == 0 && !posting_) {
      scope.LogError("No depreciation area posts to the general ledger");
      step = E_FAIL;
    }
    // StoreAdditionalAreas gives no result, so its failures do not stop the two calls after it.
    // The posting area comes last: a failed AddDerivedArea then leaves no link to an area that was
    // not stored.
    if (step == 0) StoreAdditionalAreas(scope, *areas, additional);
    if (step == 0 && !derivedFound) step = AddDerivedArea(*areas);
    if (step == 0) step = StorePostingArea(*areas);
    return step;
  });
  return scope.SetReturnValue(result);
}

// Needs the IDs set by upgradeDeprAreas(). A class whose derived parameters were copied before is
// simply written again with the same source.
HRESULT CKXUpgradeFrom65::upgradeAssetClasses() {
  CLogBase<CReturnValue<long>> scope("CKXUpgradeFrom65::upgradeAssetClasses", GetLogContext(),
                                     false, 0);
  std::unique_ptr<CKXAssetClasses> classes;
  HRESULT result =
      Make(scope, "CKXAssetClasses", classes, company_, CKXLanguage(language_), CKXCountry(""));
  if (result != 0) return scope.SetReturnValue(result);
  result = KXGuardedStep(scope, [&] {
    HRESULT step = classes->First();
    while (!classes->EoF() && step == 0) {
      CKXAssetClassesCntrEvalParams posting;
      CKXAssetClassesCntrEvalParams derived;
      // Both lookups must succeed, else the step ends with E_FAIL. The values read into `derived`
      // are replaced right after, so the second call serves only as a check.
      if (!classes->GetEvalParams(static_cast<int>(posting_area_), posting) ||
          !classes->GetEvalParams(static_cast<int>(derived_area_), derived))
        return E_FAIL;
      derived = posting;
      // The assignment also copied the posting area's ID; without this line SetEvalParams would
      // receive the posting area's entry again.
      derived.SetDprArID(static_cast<int>(derived_area_));
      classes->SetEvalParams(derived);
      step = classes->Update();
      if (step == 0) step = classes->Next();
    }
    return classes->EoF() ? S_OK : step;
  });
  return scope.SetReturnValue(result);
}

// Works on the asset that upgradeAssets() has made current in asset_, which is null outside that
// method. Each kind of row is copied only when the one before it gave 0.
HRESULT CKXUpgradeFrom65::CopyAssetYear(const std::string& fisYear) {
  asset_->SetFisYear(fisYear);
  const long posting = posting_area_;
  const long derived = derived_area_;
  HRESULT result = S_OK;
  CKXFixedAssetsCntrParamsEx params;
  CKXFixedAssetsCntrParamsEx existingParams;
  // A year without posting parameters is no error, and an entry already present under the derived
  // area is kept as it is.
  if (asset_->getParams(posting, params) && !asset_->getParams(derived, existingParams)) {
    params.SetDprArID(derived);
    result = asset_->addParamsItem(params);
    if (result == 0) result = asset_->UpdateParams(fisYear);
  }
  CKXFixedAssetsCntrValuesEx values;
  CKXFixedAssetsCntrValuesEx existingValues;
  // Decided apart from the parameters, so a year that already has derived parameters but no
  // derived values gets just the missing part.
  if (result == 0 && asset_->getYearValue(posting, values) &&
      !asset_->getYearValue(derived, existingValues)) {
    values.SetDprArID(derived);
    result = asset_->addValuesItem(values);
    if (result == 0) result = asset_->UpdateValues(fisYear);
  }
  const std::string asstNum = asset_->GetAsstNum();
  if (result == 0) result = upgradeTransaction(asstNum, fisYear);
  if (result == 0) result = upgradeDepreciations(asstNum, fisYear);
  return result;
}

// Visits every fiscal year of one asset before moving to the next: 3 assets and 4 years give 12
// calls of CopyAssetYear(). Both loops test `step`, so the first failure ends them together.
HRESULT CKXUpgradeFrom65::upgradeAssets() {
  CLogBase<CReturnValue<long>> scope("CKXUpgradeFrom65::upgradeAssets", GetLogContext(), false, 0);
  std::unique_ptr<HmxUtilities::CboFisYears> years;
  HRESULT result = Make(scope, "CboFisYears", years, company_);
  if (result != 0) return scope.SetReturnValue(result);
  result = Make(scope, "ptrFisYears", asset_, company_, application_);
  if (result != 0) return scope.SetReturnValue(result);
  result = KXGuardedStep(scope, [&] {
    // Has to precede the loops, which take the number and the codes of the years from this
    // collection.
    years->LoadAllPersistent(false);
    HRESULT step = asset_->First();
    while (!asset_->IsEof() && step == 0) {
      for (int i = 0; i < years->GetSize() && step == 0; ++i)
        step = CopyAssetYear(years->GetCategoryAt(i));
      if (step == 0) step = asset_->Next();
    }
    return asset_->IsEof() ? S_OK : step;
  });
  // Done on failure too, so the asset browser lives only as long as this step.
  asset_.reset();
  return scope.SetReturnValue(result);
}

HRESULT CKXUpgradeFrom65::upgradeTransaction(const std::string& asstNum,
                                             const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXUpgradeFrom65::upgradeTransaction", GetLogContext(), false,
                                     0);
  std::unique_ptr<CKXTransactionLineItems> items;
  HRESULT result = Make(scope, "ptrTrnsLineItems (CKXTransactionLineItems)", items, company_,
                        asstNum, fisYear, false);
  if (result != 0) return scope.SetReturnValue(result);
  result = KXGuardedStep(scope, [&] {
    // The posting area's items first: adding to the collection while walking it would move
    // the walk.
    std::vector<CKXTransactionLineItemCntr> copies;
    // Only the end of the collection or a FAILED code stops the walk; other nonzero codes do not.
    for (HRESULT step = items->First(); !items->EoF(); step = items->Next()) {
      if (FAILED(step)) return step;
      CKXTransactionLineItemCntr item;
      items->GetData(item);
      if (item.GetDprArID() == posting_area_) copies.push_back(item);
    }
    for (CKXTransactionLineItemCntr& copy : copies) {
      copy.SetDprArID(derived_area_);
      // Each line is tried by itself. A refused one is logged with its document and position, the
      // rest still go in, and the result stays S_OK, so such a line does not stop the conversion.
      try {
        items->GetPCol()->Add(copy);
      } catch (const Persistence::CNQPersistenceException&) {
        scope.LogError(
            "Add of a transaction line item for derived area failed, asset: %s, doc: "
            "%s/pos: %d",
            asstNum, copy.GetDocNum(), copy.GetPosNum());
      } catch (const _com_error&) {
        scope.LogError(
            "Add of a transaction line item for derived area failed, asset: %s, doc: "
            "%s/pos: %d",
            asstNum, copy.GetDocNum(), copy.GetPosNum());
      }
    }
    return S_OK;
  });
  return scope.SetReturnValue(result);
}

// The period rows are copied only after the plan copy gave 0.
HRESULT CKXUpgradeFrom65::upgradeDepreciations(const std::string& asstNum,
                                               const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXUpgradeFrom65::upgradeDepreciations", GetLogContext(),
                                     false, 0);
  HRESULT result = upgradeDeprPlan(asstNum, fisYear);
  if (result == 0) result = upgradeDeprPosted(asstNum, fisYear);
  return scope.SetReturnValue(result);
}

namespace {

// Copies the rows of the posting area of a plan or period browser under the derived area; a
// row the derived area has already is left alone. Row: the container type; Key: Goto's second
// key of a row.
template <typename Browser, typename Row, typename Key>
HRESULT CopyRowsToDerivedArea(Browser& rows, long posting, long derived, Key key) {
  // Rows are collected before anything is added, because Goto, SetData and Add below use the same
  // browser as the walk and would disturb its position.
  std::vector<Row> copies;
  for (HRESULT step = rows.First(); !rows.EoF(); step = rows.Next()) {
    if (FAILED(step)) return step;
    Row row;
    rows.GetData(row);
    if (row.GetDprArID() == posting) copies.push_back(row);
  }
  for (Row& copy : copies) {
    // With posting area 1 and derived area 105, a posting row of period 3 is looked up as (105,
    // 3). If that row exists, it is skipped; otherwise the copy gets ID 105 and is added. A second
    // run therefore adds only what an interrupted one left out.
    if (SUCCEEDED(rows.Goto(derived, key(copy)))) continue;
    copy.SetDprArID(derived);
    rows.SetData(copy);
    // Unlike a refused line item in upgradeTransaction(), the first failed add ends the copying
    // and is returned.
    const HRESULT result = rows.Add(false);
    if (result != 0) return result;
  }
  return S_OK;
}

}  // namespace

HRESULT CKXUpgradeFrom65::upgradeDeprPlan(const std::string& asstNum, const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXUpgradeFrom65::upgradeDeprPlan", GetLogContext(), false,
                                     0);
  std::unique_ptr<CKXDeprValuesPlan> plan;
  HRESULT result = Make(scope, "ptrDeprPlan (CKXDeprValuesPlan)", plan, company_, asstNum, fisYear);
  if (result != 0) return scope.SetReturnValue(result);
  result = KXGuardedStep(scope, [&] {
    // Plan rows are looked up by GetRefFrom(), the posted rows further down by GetPeriod(). The
    // key has to be the one this browser's Goto() expects, or existing derived rows would be
    // missed and added again.
    return CopyRowsToDerivedArea<CKXDeprValuesPlan, CKXDeprValuesCntr>(
        *plan, posting_area_, derived_area_,
        [](const CKXDeprValuesCntr& row) { return row.GetRefFrom(); });
  });
  return scope.SetReturnValue(result);
}

HRESULT CKXUpgradeFrom65::upgradeDeprPosted(const std::string& asstNum,
                                            const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXUpgradeFrom65::upgradeDeprPosted", GetLogContext(), false,
                                     0);
  std::unique_ptr<CKXDeprValuesPosted> posted;
  HRESULT result =
      Make(scope, "ptrDeprPosted (CKXDeprValuesPosted)", posted, company_, asstNum, fisYear);
  if (result != 0) return scope.SetReturnValue(result);
  result = KXGuardedStep(scope, [&] {
    return CopyRowsToDerivedArea<CKXDeprValuesPosted, CKXDeprValuesPostedCntr>(
        *posted, posting_area_, derived_area_,
        [](const CKXDeprValuesPostedCntr& row) { return row.GetPeriod(); });
  });
  return scope.SetReturnValue(result);
}
