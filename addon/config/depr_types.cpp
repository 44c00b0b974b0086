#include "addon/config/depr_types.h"

#include <algorithm>

#include "addon/base/allocation.h"
#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/config/depr_method.h"
#include "addon/config/field_values.h"
#include "addon/config/text_join.h"
#include "framework/conditions.h"
#include "framework/log.h"
#include "framework/persistence_sql.h"
#include "platform/com_error.h"

using Persistence::CConditions;
using Persistence::CNQValueContainer;
using Persistence::TyFieldValues;
using Persistence::detail::TyRowSet;

namespace {

constexpr const char* kLevelSuffix[CKXDeprTypesCntr::kLevels] = {"01", "02", "03", "04", "05"};

// Countries whose texts are joined by country as well as by language.
bool JoinsByCountry(const std::string& country) {
  for (const char* joined : {"AU", "CA", "GB", "SG", "ZA"}) {
    if (country == joined) return true;
  }
  return false;
}

const CNQCurrency kHundred(100);

CNQCurrency PercentOf(const _variant_t& value) { return KXCurrencyOf(value) / kHundred; }

_variant_t StoredPercent(const CNQCurrency& fraction) {
  return _variant_t((fraction * kHundred).ToDouble());
}

_variant_t DateValue(const CNQDateTime& date) {
  return _variant_t::FromDate(date.IsNull() ? 0.0 : date.GetOleDate());
}

// Whether some rows of a table hold the value in the field (any row when the value is empty
// and `emptyMatchesAll`): a probe of at most one row.
class CKXUsageProbe : public Persistence::CNQPersistentCollectionProxy {
 public:
  CKXUsageProbe(const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& table,
                const std::string& field, const std::string& value, bool emptyMatchesAll) {
    Connect(company, table, true);
    SetCorrelationName("A");
    SetKeysOnly(true);
    SetMaxRecordCount(1);
    std::unique_ptr<CConditions> conditions;
    if (!(value.empty() && emptyMatchesAll)) {
      conditions =
          GetConditionsFromKeyFields(Persistence::TyFieldValues{{field, _variant_t(value)}});
    }
    Load({"Code"}, conditions.get());
    CConditions::Remove(conditions);
  }
  void MapToContainer(const TyFieldValues&, CNQValueContainer&) override {}
  void ContainerToMap(const CNQValueContainer&, TyFieldValues& values) override { values.clear(); }
};

bool IsUsedIn(const CLogScope& scope, const std::shared_ptr<QELtvbsCOM::ICompany>& company,
              const std::string& table, const std::string& typeId, bool emptyMatchesAll) {
  bool used = true;
  const HRESULT result = KXCatchDataErrors(scope, [&] {
    CKXUsageProbe probe(company, table, "U_DprTypID", typeId, emptyMatchesAll);
    used = probe.GetRecordCount() > 0;
  });
  return FAILED(result) || used;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CKXDeprTypesPCol

CKXDeprTypesPCol::CKXDeprTypesPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                   const CKXLanguage& language, const CKXCountry& country)
    : country_(country.str()), joined_by_country_(JoinsByCountry(country.str())) {
  Connect(company, "@KX_CDPT", true);
  const Persistence::TyFieldNames keys{"U_DprTypID"};
  SetKeysOnly(false);
  SetCorrelationName("A");
  KXLinkTextTable(*this, "@KX_CDPT1", "U_DprTypID", language,
                  joined_by_country_ ? &country : nullptr, {"U_Desc", "U_Lang", "U_Country"});
  // Several text rows of one type come together, in U_Country order (see ReadRows).
  SetSortFields("U_DprTypID");
  SetSortFields("T.U_Country");
  Load(keys, nullptr);
}

CKXDeprTypesPCol::~CKXDeprTypesPCol() = default;

// One row per type: of several text rows the one of the company's country, else the first.
std::shared_ptr<const TyRowSet> CKXDeprTypesPCol::ReadRows(const TyDataStamp& stamp) {
  std::shared_ptr<const TyRowSet> read = CNQPersistentCollectionProxy::ReadRows(stamp);
  if (joined_by_country_) return read;
  const auto column = [&](const char* name) {
    return static_cast<std::size_t>(std::find(read->columns.begin(), read->columns.end(), name) -
                                    read->columns.begin());
  };
  const std::size_t id = column("U_DprTypID");
  const std::size_t country = column("T.U_Country");
  if (id >= read->columns.size() || country >= read->columns.size()) return read;
  auto kept = std::make_shared<TyRowSet>();
  kept->columns = read->columns;
  for (const auto& row : read->rows) {
    if (!kept->rows.empty() && kept->rows.back()[id] == row[id]) {
      if (KXTextOf(row[country]) == country_ && KXTextOf(kept->rows.back()[country]) != country_) {
        kept->rows.back() = row;
      }
      continue;
    }
    kept->rows.push_back(row);
  }
  return kept;
}

void CKXDeprTypesPCol::MapToContainer(const TyFieldValues& values, CNQValueContainer& container) {
  auto& type = static_cast<CKXDeprTypesCntr&>(container);
  const auto text = [&](const char* field) { return KXTextOf(GetValue(values, field)); };
  const auto flag = [&](const char* field) { return IsYes(text(field)); };
  const auto integer = [&](const std::string& field) {
    return static_cast<int>(GetValue(values, field).ToLong());
  };
  type.SetDprTypID(text("U_DprTypID"));
  type.SetDefName(text("U_DefName"));
  type.SetLang(text("T.U_Lang"));
  type.SetCountry(text("T.U_Country"));
  type.SetDesc(text("T.U_Desc"));
  if (type.GetDesc().empty()) type.SetDesc(type.GetDefName());
  type.SetDefName(type.GetDesc());
  type.SetDpMethID(DeprMethodFromInt(integer("U_DpMethID")));
  type.SetDeprTo(KXCurrencyOf(GetValue(values, "U_DeprTo")));
  type.SetRounding(flag("U_Rounding"));
  type.SetInclude(flag("U_Include"));
  type.SetDprRtMon(flag("U_DprRtMon"));
  type.SetmaDecBa(flag("U_maDecBa"));
  type.SetSalvPerc(KXCurrencyOf(GetValue(values, "U_SalvPerc")));
  type.SetPerDpRev(KXCurrencyOf(GetValue(values, "U_PerDpRev")));
  type.SetPerAcq1(PeriodControlFromText(text("U_PerAcq1")));
  type.SetPerAcq2(PeriodControlFromText(text("U_PerAcq2")));
  type.SetPerRet(PeriodControlFromText(text("U_PerRet")));
  const auto proRata = [&](const char* field) {
    const std::string stored = text(field);
    return stored.empty() ? kxPeriodEDB : PeriodControlFromText(stored);
  };
  type.SetAcqPRTyp(proRata("U_AcqPRTyp"));
  type.SetSubPRTyp(proRata("U_SubPRTyp"));
  type.SetRtPRTyp(proRata("U_RtPRTyp"));
  type.SetValFrom(KXDateOf(GetValue(values, "U_ValFrom")));
  type.SetValTo(KXDateOf(GetValue(values, "U_ValTo")));
  type.SetsBase(DeprBaseFromText(text("U_sBase")));
  type.SetdBase(DeprBaseFromText(text("U_dBase")));
  type.SetsDivisor(DivisorFromText(text("U_sDivisor")));
  type.SetsPercent(PercentOf(GetValue(values, "U_sPercent")));
  type.SetdPercent(PercentOf(GetValue(values, "U_dPercent")));
  type.SetspMaxPe(PercentOf(GetValue(values, "U_spMaxPe")));
  for (int level = 0; level < CKXDeprTypesCntr::kLevels; ++level) {
    const std::string suffix = kLevelSuffix[level];
    type.SetMBase(level, DeprBaseFromText(KXTextOf(GetValue(values, "U_mBase" + suffix))));
    type.SetMYear(level, integer("U_mYear" + suffix));
    type.SetMPerc(level, PercentOf(GetValue(values, "U_mPerc" + suffix)));
  }
  type.SetdFactor(KXCurrencyOf(GetValue(values, "U_dFactor")));
  type.SetdAltDTyp(text("U_dAltDTyp"));
  type.SetspAdDpr(text("U_spAdDpr"));
  type.SetspAlDpr(text("U_spAlDpr"));
  type.SetDeprTpID(text("U_DeprTpID"));
  type.SetspConcP(integer("U_spConcP"));
  type.SetspMeth(SpecialMethodFromText(text("U_spMeth")));
}

void CKXDeprTypesPCol::ContainerToMap(const CNQValueContainer& container, TyFieldValues& values) {
  CLogBase<CReturnValue<void>> scope("CKXDeprTypesPCol::ContainerToMap", GetLogContext(), false);
  const auto& type = static_cast<const CKXDeprTypesCntr&>(container);
  try {
    values.clear();
    values["U_DprTypID"] = _variant_t(type.GetDprTypID());
    values["U_DefName"] = _variant_t(type.GetDefName());
    values["U_DpMethID"] = _variant_t(DeprMethodToInt(type.GetDpMethID()));
    values["U_DeprTo"] = _variant_t(type.GetDeprTo().ToDouble());
    values["U_Rounding"] = _variant_t(BoolToYesNo(type.GetRounding()));
    values["U_PerAcq1"] = _variant_t(PeriodControlToText(type.GetPerAcq1()));
    values["U_PerAcq2"] = _variant_t(PeriodControlToText(type.GetPerAcq2()));
    values["U_PerRet"] = _variant_t(PeriodControlToText(type.GetPerRet()));
    values["U_AcqPRTyp"] = _variant_t(PeriodControlToText(type.GetAcqPRTyp()));
    values["U_SubPRTyp"] = _variant_t(PeriodControlToText(type.GetSubPRTyp()));
    values["U_RtPRTyp"] = _variant_t(PeriodControlToText(type.GetRtPRTyp()));
    values["U_PerDpRev"] = StoredPercent(type.GetPerDpRev());
    values["U_DprRtMon"] = _variant_t(BoolToYesNo(type.GetDprRtMon()));
    values["U_ValFrom"] = DateValue(type.GetValFrom());
    values["U_ValTo"] = DateValue(type.GetValTo());
    values["U_sBase"] = _variant_t(DeprBaseToText(type.GetsBase()));
    values["U_sDivisor"] = _variant_t(DivisorToText(type.GetsDivisor()));
    values["U_sPercent"] = StoredPercent(type.GetsPercent());
    values["U_dBase"] = _variant_t(DeprBaseToText(type.GetdBase()));
    values["U_dPercent"] = StoredPercent(type.GetdPercent());
    values["U_dFactor"] = _variant_t(type.GetdFactor().ToDouble());
    values["U_dAltDTyp"] = _variant_t(type.GetdAltDTyp());
    for (int level = 0; level < CKXDeprTypesCntr::kLevels; ++level) {
      const std::string suffix = kLevelSuffix[level];
      values["U_mBase" + suffix] = _variant_t(DeprBaseToText(type.GetMBase(level)));
      values["U_mYear" + suffix] = _variant_t(type.GetMYear(level));
      values["U_mPerc" + suffix] = StoredPercent(type.GetMPerc(level));
    }
    values["U_maDecBa"] = _variant_t(BoolToYesNo(type.GetmaDecBa()));
    values["U_spMeth"] = _variant_t(SpecialMethodToText(type.GetspMeth()));
    values["U_spConcP"] = _variant_t(type.GetspConcP());
    values["U_spMaxPe"] = StoredPercent(type.GetspMaxPe());
    values["U_spAdDpr"] = _variant_t(type.GetspAdDpr());
    values["U_spAlDpr"] = _variant_t(type.GetspAlDpr());
    values["U_DeprTpID"] = _variant_t(type.GetDeprTpID());
    values["U_Include"] = _variant_t(BoolToYesNo(type.GetInclude()));
    values["U_SalvPerc"] = StoredPercent(type.GetSalvPerc());
  } catch (...) {
    scope.LogError("Error while putting container data to map");
    throw;
  }
}

bool CKXDeprTypesPCol::FindType(const std::string& id, CKXDeprTypesCntr& type) {
  type.Clear();
  if (!joined_by_country_ &&
      Find({{"U_DprTypID", _variant_t(id)}, {"T.U_Country", _variant_t(country_)}}, type)) {
    return true;
  }
  return Find({{"U_DprTypID", _variant_t(id)}}, type);
}

bool CKXDeprTypesPCol::ExistsType(const std::string& id) {
  return Exists({{"U_DprTypID", _variant_t(id)}});
}

void CKXDeprTypesPCol::AddType(const CKXDeprTypesCntr& type) { Add(type); }

void CKXDeprTypesPCol::UpdateType(const CKXDeprTypesCntr& type) {
  Update({{"U_DprTypID", _variant_t(type.GetDprTypID())}}, type);
}

void CKXDeprTypesPCol::RemoveType(const std::string& id) {
  Remove({{"U_DprTypID", _variant_t(id)}});
}

// ---------------------------------------------------------------------------------------------
// CKXDeprTypesDescPCol

CKXDeprTypesDescPCol::CKXDeprTypesDescPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                           const std::string& typeId)
    : CKXTextRowsPCol(company, "@KX_CDPT1", "U_DprTypID", _variant_t(typeId)) {}

CKXDeprTypesDescPCol::~CKXDeprTypesDescPCol() = default;

void CKXDeprTypesDescPCol::MapToContainer(const TyFieldValues& values,
                                          CNQValueContainer& container) {
  auto& type = static_cast<CKXDeprTypesCntr&>(container);
  type.SetDprTypID(KXTextOf(GetValue(values, "U_DprTypID")));
  type.SetLang(KXTextOf(GetValue(values, "U_Lang")));
  type.SetCountry(KXTextOf(GetValue(values, "U_Country")));
  type.SetDesc(KXTextOf(GetValue(values, "U_Desc")));
}

void CKXDeprTypesDescPCol::ContainerToMap(const CNQValueContainer& container,
                                          TyFieldValues& values) {
  const auto& type = static_cast<const CKXDeprTypesCntr&>(container);
  values.clear();
  values["U_DprTypID"] = _variant_t(type.GetDprTypID());
  values["U_Lang"] = _variant_t(type.GetLang());
  values["U_Country"] = _variant_t(type.GetCountry());
  values["U_Desc"] = _variant_t(type.GetDesc());
}

bool CKXDeprTypesDescPCol::FindText(const std::string& lang, const std::string& country,
                                    CKXDeprTypesCntr& type) {
  type.Clear();
  return Find(KeyOf(lang, country), type);
}

bool CKXDeprTypesDescPCol::ExistsText(const std::string& lang, const std::string& country) {
  return Exists(KeyOf(lang, country));
}

void CKXDeprTypesDescPCol::AddText(const CKXDeprTypesCntr& type) { Add(type); }

void CKXDeprTypesDescPCol::UpdateText(const CKXDeprTypesCntr& type) {
  Update(KeyOf(type.GetLang(), type.GetCountry()), type);
}

void CKXDeprTypesDescPCol::RemoveText(const std::string& lang, const std::string& country) {
  Remove(KeyOf(lang, country));
}

void CKXDeprTypesDescPCol::RemoveAllTexts() { RemoveAllRows(); }

// ---------------------------------------------------------------------------------------------
// CKXDeprTypes

CKXDeprTypes::CKXDeprTypes(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                           const CKXLanguage& language, const CKXCountry& country)
    : CNQBusinessObjectBrowser(company) {
  CLogBase<CReturnValue<void>> scope("CKXDeprTypes::CKXDeprTypes", GetLogContext(), false);
  std::unique_ptr<CKXDeprTypesPCol> collection =
      KXMakeUnique<CKXDeprTypesPCol>(scope, "CKXDeprTypesPCol", company, language, country);
  std::unique_ptr<CKXDeprTypesCntr> container =
      KXMakeUnique<CKXDeprTypesCntr>(scope, "CKXDeprTypesCntr");
  container->Clear();
  setPCol(std::move(collection));
  setCntr(std::move(container));
}

CKXDeprTypes::~CKXDeprTypes() = default;

CKXDeprTypesCntr* CKXDeprTypes::getCntr() const {
  return static_cast<CKXDeprTypesCntr*>(CNQBusinessObjectBrowser::getCntr());
}

CKXDeprTypesPCol& CKXDeprTypes::PCol() const { return *static_cast<CKXDeprTypesPCol*>(getPCol()); }

void CKXDeprTypes::GetData(CKXDeprTypesCntr& type) const { type.Assign(*getCntr()); }

HRESULT CKXDeprTypes::SetData(const CKXDeprTypesCntr& type) {
  CLogBase<CReturnValue<long>> scope("CKXDeprTypes::SetData", GetLogContext(), false, S_OK);
  getCntr()->Assign(type);
  return scope.GetReturnValue();
}

HRESULT CKXDeprTypes::Goto(const std::string& id) {
  CLogBase<CReturnValue<long>> scope("CKXDeprTypes::Goto", GetLogContext(), false, S_OK);
  bool found = false;
  const HRESULT thrown = KXCatchDataErrors(scope, [&] { found = PCol().FindType(id, *getCntr()); });
  if (FAILED(thrown) || !found) {
    getCntr()->Clear();
    return scope.SetReturnValue(FAILED(thrown) ? thrown : E_FAIL);
  }
  return scope.GetReturnValue();
}

HRESULT CKXDeprTypes::Refresh() {
  CLogBase<CReturnValue<long>> scope("CKXDeprTypes::Refresh", GetLogContext(), false, S_OK);
  return scope.SetReturnValue(CNQBusinessObjectBrowser::Refresh());
}

bool CKXDeprTypes::Exists(const std::string& id) { return PCol().ExistsType(id); }

std::unique_ptr<CKXDeprTypesDescPCol> CKXDeprTypes::MakeDescPCol(const CLogScope& scope,
                                                                 const std::string& typeId) {
  std::unique_ptr<CKXDeprTypesDescPCol> descriptions;
  KXTryAllocate(scope, "pCol", [&] {
    descriptions = std::make_unique<CKXDeprTypesDescPCol>(GetCompany(), typeId);
  });
  return descriptions;
}

HRESULT CKXDeprTypes::Add() {
  CLogBase<CReturnValue<long>> scope("CKXDeprTypes::Add", GetLogContext(), false, S_OK);
  const std::string key = getCntr()->GetDprTypID();
  const HRESULT result = KXWriteInTransaction(*this, scope, [&]() -> HRESULT {
    PCol().AddType(*getCntr());
    if (getCntr()->GetDesc().empty()) return S_OK;
    std::unique_ptr<CKXDeprTypesDescPCol> texts = MakeDescPCol(scope, key);
    if (!texts) return S_FALSE;  // the type is stored without its text
    texts->AddText(*getCntr());
    return S_OK;
  });
  if (SUCCEEDED(result)) {
    Refresh();
    Goto(key);
  }
  return scope.SetReturnValue(result);
}

void CKXDeprTypes::WriteText(CKXDeprTypesDescPCol& texts) {
  CKXDeprTypesCntr& type = *getCntr();
  if (texts.ExistsText(type.GetLang(), type.GetCountry())) {
    texts.UpdateText(type);
  } else if (type.GetLang() == "EN" && texts.ExistsText("EN", "US")) {
    type.SetCountry("US");
    texts.UpdateText(type);
  } else {
    texts.AddText(type);
  }
}

HRESULT CKXDeprTypes::Update() {
  CLogBase<CReturnValue<long>> scope("CKXDeprTypes::Update", GetLogContext(), false, S_OK);
  const std::string key = getCntr()->GetDprTypID();
  const HRESULT result = KXWriteInTransaction(*this, scope, [&]() -> HRESULT {
    PCol().UpdateType(*getCntr());
    std::unique_ptr<CKXDeprTypesDescPCol> texts = MakeDescPCol(scope, key);
    if (!texts) return S_FALSE;
    WriteText(*texts);
    return S_OK;
  });
  if (SUCCEEDED(result)) {
    Refresh();
    Goto(key);
  }
  return scope.SetReturnValue(result);
}

bool CKXDeprTypes::IsInUse(const CLogScope& scope) {
  if (hasAssigntmentClasses() || hasAssignmentAssets()) {
    scope.LogError("Depreciation type %s is in use and cannot be deleted.",
                   getCntr()->GetDprTypID());
    return true;
  }
  return false;
}

HRESULT CKXDeprTypes::Delete() {
  CLogBase<CReturnValue<long>> scope("CKXDeprTypes::Delete", GetLogContext(), false, S_OK);
  const std::string key = getCntr()->GetDprTypID();
  const HRESULT result = KXWriteInTransaction(*this, scope, [&]() -> HRESULT {
    if (IsInUse(scope)) return E_FAIL;
    std::unique_ptr<CKXDeprTypesDescPCol> texts = MakeDescPCol(scope, key);
    HRESULT step = S_OK;
    if (texts) {
      texts->RemoveAllTexts();
    } else {
      step = S_FALSE;  // the text rows stay
    }
    PCol().RemoveType(key);
    return step;
  });
  if (SUCCEEDED(result)) Refresh();
  return scope.SetReturnValue(result);
}

HRESULT CKXDeprTypes::CreateCopy() {
  CLogBase<CReturnValue<long>> scope("CKXDeprTypes::CreateCopy", GetLogContext(), false, S_OK);
  getCntr()->SetDprTypID("");
  getCntr()->SetDesc("");
  return scope.GetReturnValue();
}

bool CKXDeprTypes::hasAssigntmentClasses() {
  CLogBase<CReturnValue<void>> scope("CKXDeprTypes::hasAssigntmentClasses", GetLogContext(), false);
  return IsUsedIn(scope, GetCompany(), "@KX_CCLSDPA", getCntr()->GetDprTypID(), true);
}

bool CKXDeprTypes::hasAssignmentAssets() {
  CLogBase<CReturnValue<void>> scope("CKXDeprTypes::hasAssignmentAssets", GetLogContext(), false);
  return IsUsedIn(scope, GetCompany(), "@KX_OAMD2", getCntr()->GetDprTypID(), false);
}
