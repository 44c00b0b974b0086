/*
 * Turns rows of depreciation types into records and back, and puts a browser with its checks,
 * writes and in-use questions on top. One constant field table drives both directions and also
 * supplies the id column of the text rows. A row that is read passes through ReadRows, which folds
 * several text rows of a type into one, then through the field converters, and last through
 * AfterRead, which settles the name. The browser's hooks share the current record, reached through
 * getCntr; they check it, store it, choose its text row and ask whether other tables name it.
 */
#include "addon/config/depr_types.h"

#include <algorithm>
#include <vector>

#include "addon/base/allocation.h"
#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "addon/config/config_messages.h"
#include "addon/config/depr_method.h"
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

// Countries whose texts are joined by country as well as by language.
bool JoinsByCountry(const std::string& country) {
  // The comparison is exact, so a lower-case or empty country code is not in the list and gets the
  // join by language alone.
  for (const char* joined : {"AU", "CA", "GB", "SG", "ZA"}) {
    if (country == joined) return true;
  }
  return false;
}

// Shared by both conversions below, so that reading and writing a percentage stay each other's
// inverse.
const CNQCurrency kHundred(100);

// A stored 12.5 becomes the fraction 0.125.
CNQCurrency PercentOf(const _variant_t& value) { return KXCurrencyOf(value) / kHundred; }

// The way back: 0.125 times 100 is handed over as the double 12.5.
_variant_t StoredPercent(const CNQCurrency& fraction) {
  return _variant_t((fraction * kHundred).ToDouble());
}

// Whether some rows of a table hold the value in the field (any row when the value is empty
// and `emptyMatchesAll`): a probe of at most one row.
class CKXUsageProbe : public Persistence::CNQPersistentCollectionProxy {
 public:
  // The table, the keys-only mode and the limit of one record are set before Load, which works
  // with them. The conditions stay null only for an empty value with emptyMatchesAll, and Load
  // then runs without a filter. With emptyMatchesAll false an empty value is looked for like any
  // other.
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
    // Released only here because Load still needs the pointer in the line above.
    CConditions::Remove(conditions);
  }
  // The probe is asked for its record count alone, so neither direction has anything to map.
  void MapToContainer(const TyFieldValues&, CNQValueContainer&) override {}
  void ContainerToMap(const CNQValueContainer&, TyFieldValues& values) override { values.clear(); }
};

bool IsUsedIn(const CLogScope& scope, const std::shared_ptr<QELtvbsCOM::ICompany>& company,
              const std::string& table, const std::string& typeId, bool emptyMatchesAll) {
  // Starts as true and is also overruled by a failed result at the end: a probe that cannot be
  // carried out counts as "in use". A deletion that depends on the answer is then refused rather
  // than let through on missing knowledge.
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
  // The connection, the text link and the sort order all have to stand before Load at the end.
  Connect(company, "@KX_CDPT", true);
  const Persistence::TyFieldNames keys{"U_DprTypID"};
  SetKeysOnly(false);
  SetCorrelationName("A");
  // A null country leaves the join to the language, which can give several rows for one type. The
  // country column is fetched in both cases, because ReadRows and FindRecord choose by it.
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
  // The base class reads the joined rows; what follows only thins them out and leaves their
  // columns and order alone.
  std::shared_ptr<const TyRowSet> read = CNQPersistentCollectionProxy::ReadRows(stamp);
  // With the country in the join there is at most one text row per type, so nothing needs folding.
  if (joined_by_country_) return read;
  // Gives the position of a column, or the number of columns when the name is not there, since
  // std::find then returns the end.
  const auto column = [&](const char* name) {
    return static_cast<std::size_t>(std::find(read->columns.begin(), read->columns.end(), name) -
                                    read->columns.begin());
  };
  const std::size_t id = column("U_DprTypID");
  const std::size_t country = column("T.U_Country");
  // Without the id or the country column the rows cannot be compared, so they are passed on
  // unfolded; indexing a row with such a position would run past its end.
  if (id >= read->columns.size() || country >= read->columns.size()) return read;
  // The rows that were read are shared and const, so the selection goes into a new set.
  auto kept = std::make_shared<TyRowSet>();
  kept->columns = read->columns;
  for (const auto& row : read->rows) {
    // Only the row kept last is compared, which is enough because the sort by type id puts rows of
    // one type next to each other. Without that sort a type could be listed twice.
    if (!kept->rows.empty() && kept->rows.back()[id] == row[id]) {
      // The company's country replaces a row of another country, but never one that already
      // matches. For a company of "DE" and the text rows "AT", "DE", "US" of one type, "AT" is
      // kept first, "DE" takes its place and "US" is dropped. With "AT" and "US" alone, "AT"
      // stays.
      if (KXTextOf(row[country]) == country_ && KXTextOf(kept->rows.back()[country]) != country_) {
        kept->rows.back() = row;
      }
      continue;
    }
    kept->rows.push_back(row);
  }
  return kept;
}

namespace {

using TypeRow = CKXDeprTypesCntr;
using TypeFields = KXFields<TypeRow>;

// A percentage: stored as a percent, held as a fraction.
struct KXPercent {
  static CNQCurrency Read(const _variant_t& value) { return PercentOf(value); }
  static _variant_t Write(const CNQCurrency& fraction) { return StoredPercent(fraction); }
};
// Read as stored, written as a percentage of the value.
struct KXAmountWrittenAsPercent {
  static CNQCurrency Read(const _variant_t& value) { return KXCurrencyOf(value); }
  static _variant_t Write(const CNQCurrency& fraction) { return StoredPercent(fraction); }
};
// A pro-rata period control: an empty text is the exact day.
struct KXProRata {
  // The empty text is caught before PeriodControlFromText sees it. It is not kept as empty: the
  // record holds kxPeriodEDB, and a later write stores the text that PeriodControlToText gives for
  // that code.
  static int Read(const _variant_t& value) {
    const std::string stored = KXTextOf(value);
    return stored.empty() ? kxPeriodEDB : PeriodControlFromText(stored);
  }
  static _variant_t Write(int code) { return _variant_t(PeriodControlToText(code)); }
};
using KXPeriodControl = KXConverted<KXText, PeriodControlFromText, PeriodControlToText>;
using KXDeprBase = KXConverted<KXText, DeprBaseFromText, DeprBaseToText>;

// The level counts from 0 while the column names count from 01, so level 0 belongs to "U_mBase01"
// and level 4 to "U_mBase05". Level and column are given separately in the table and must be kept
// in step by hand.
template <int Level>
constexpr TypeFields::Field LevelBase(const char* column) {
  return TypeFields::Element<KXDeprBase, &TypeRow::GetMBase, &TypeRow::SetMBase, Level>(column);
}
template <int Level>
constexpr TypeFields::Field LevelYears(const char* column) {
  return TypeFields::Element<KXInt, &TypeRow::GetMYear, &TypeRow::SetMYear, Level>(column);
}
// Level percentages are held as fractions like the single ones, which is why CheckRecord can test
// them all against 0 and 1.
template <int Level>
constexpr TypeFields::Field LevelPercent(const char* column) {
  return TypeFields::Element<KXPercent, &TypeRow::GetMPerc, &TypeRow::SetMPerc, Level>(column);
}

// The description comes from the text row ("T.U_Desc"); AfterRead makes it the DefName.
constexpr TypeFields::Field kTypeFields[] = {
    TypeFields::Column<KXText, &TypeRow::GetDprTypID, &TypeRow::SetDprTypID>("U_DprTypID"),
    TypeFields::Column<KXText, &TypeRow::GetDefName, &TypeRow::SetDefName>("U_DefName"),
    TypeFields::ReadOnly<KXText, &TypeRow::SetLang>("T.U_Lang"),
    TypeFields::ReadOnly<KXText, &TypeRow::SetCountry>("T.U_Country"),
    TypeFields::ReadOnly<KXText, &TypeRow::SetDesc>("T.U_Desc"),
    TypeFields::Column<KXConverted<KXInt, DeprMethodFromInt, DeprMethodToInt>,
                       &TypeRow::GetDpMethID, &TypeRow::SetDpMethID>("U_DpMethID"),
    TypeFields::Column<KXAmount, &TypeRow::GetDeprTo, &TypeRow::SetDeprTo>("U_DeprTo"),
    TypeFields::Column<KXYesNo, &TypeRow::GetRounding, &TypeRow::SetRounding>("U_Rounding"),
    TypeFields::Column<KXYesNo, &TypeRow::GetInclude, &TypeRow::SetInclude>("U_Include"),
    TypeFields::Column<KXYesNo, &TypeRow::GetDprRtMon, &TypeRow::SetDprRtMon>("U_DprRtMon"),
    TypeFields::Column<KXYesNo, &TypeRow::GetmaDecBa, &TypeRow::SetmaDecBa>("U_maDecBa"),
    TypeFields::Column<KXAmountWrittenAsPercent, &TypeRow::GetSalvPerc, &TypeRow::SetSalvPerc>(
        "U_SalvPerc"),
    TypeFields::Column<KXAmountWrittenAsPercent, &TypeRow::GetPerDpRev, &TypeRow::SetPerDpRev>(
        "U_PerDpRev"),
    TypeFields::Column<KXPeriodControl, &TypeRow::GetPerAcq1, &TypeRow::SetPerAcq1>("U_PerAcq1"),
    TypeFields::Column<KXPeriodControl, &TypeRow::GetPerAcq2, &TypeRow::SetPerAcq2>("U_PerAcq2"),
    TypeFields::Column<KXPeriodControl, &TypeRow::GetPerRet, &TypeRow::SetPerRet>("U_PerRet"),
    TypeFields::Column<KXProRata, &TypeRow::GetAcqPRTyp, &TypeRow::SetAcqPRTyp>("U_AcqPRTyp"),
    TypeFields::Column<KXProRata, &TypeRow::GetSubPRTyp, &TypeRow::SetSubPRTyp>("U_SubPRTyp"),
    TypeFields::Column<KXProRata, &TypeRow::GetRtPRTyp, &TypeRow::SetRtPRTyp>("U_RtPRTyp"),
    TypeFields::Column<KXDate, &TypeRow::GetValFrom, &TypeRow::SetValFrom>("U_ValFrom"),
    TypeFields::Column<KXDate, &TypeRow::GetValTo, &TypeRow::SetValTo>("U_ValTo"),
    TypeFields::Column<KXDeprBase, &TypeRow::GetsBase, &TypeRow::SetsBase>("U_sBase"),
    TypeFields::Column<KXDeprBase, &TypeRow::GetdBase, &TypeRow::SetdBase>("U_dBase"),
    TypeFields::Column<KXConverted<KXText, DivisorFromText, DivisorToText>, &TypeRow::GetsDivisor,
                       &TypeRow::SetsDivisor>("U_sDivisor"),
    TypeFields::Column<KXPercent, &TypeRow::GetsPercent, &TypeRow::SetsPercent>("U_sPercent"),
    TypeFields::Column<KXPercent, &TypeRow::GetdPercent, &TypeRow::SetdPercent>("U_dPercent"),
    TypeFields::Column<KXPercent, &TypeRow::GetspMaxPe, &TypeRow::SetspMaxPe>("U_spMaxPe"),
    LevelBase<0>("U_mBase01"),
    LevelYears<0>("U_mYear01"),
    LevelPercent<0>("U_mPerc01"),
    LevelBase<1>("U_mBase02"),
    LevelYears<1>("U_mYear02"),
    LevelPercent<1>("U_mPerc02"),
    LevelBase<2>("U_mBase03"),
    LevelYears<2>("U_mYear03"),
    LevelPercent<2>("U_mPerc03"),
    LevelBase<3>("U_mBase04"),
    LevelYears<3>("U_mYear04"),
    LevelPercent<3>("U_mPerc04"),
    LevelBase<4>("U_mBase05"),
    LevelYears<4>("U_mYear05"),
    LevelPercent<4>("U_mPerc05"),
    TypeFields::Column<KXAmount, &TypeRow::GetdFactor, &TypeRow::SetdFactor>("U_dFactor"),
    TypeFields::Column<KXText, &TypeRow::GetdAltDTyp, &TypeRow::SetdAltDTyp>("U_dAltDTyp"),
    TypeFields::Column<KXText, &TypeRow::GetspAdDpr, &TypeRow::SetspAdDpr>("U_spAdDpr"),
    TypeFields::Column<KXText, &TypeRow::GetspAlDpr, &TypeRow::SetspAlDpr>("U_spAlDpr"),
    TypeFields::Column<KXText, &TypeRow::GetDeprTpID, &TypeRow::SetDeprTpID>("U_DeprTpID"),
    TypeFields::Column<KXInt, &TypeRow::GetspConcP, &TypeRow::SetspConcP>("U_spConcP"),
    TypeFields::Column<KXConverted<KXText, SpecialMethodFromText, SpecialMethodToText>,
                       &TypeRow::GetspMeth, &TypeRow::SetspMeth>("U_spMeth"),
};

}  // namespace

// The first entry of the table must stay the type id: the fields of the text rows are built from
// kTypeFields[0].
KXFieldList<CKXDeprTypesCntr> CKXDeprTypesPCol::Fields() const { return kTypeFields; }

void CKXDeprTypesPCol::AfterRead(CKXDeprTypesCntr& type,
                                 const Persistence::TyFieldValues& /*values*/) const {
  // The order matters. An empty description first takes the stored name, and only then is the
  // description copied over the name. With the name "Linear" and no text both end as "Linear";
  // with the text "Straight line" both end as "Straight line". Swapped, a missing text would wipe
  // out the name.
  if (type.GetDesc().empty()) type.SetDesc(type.GetDefName());
  type.SetDefName(type.GetDesc());
}

void CKXDeprTypesPCol::ContainerToMap(const CNQValueContainer& container, TyFieldValues& values) {
  CLogBase<CReturnValue<void>> scope("CKXDeprTypesPCol::ContainerToMap", GetLogContext(), false);
  try {
    TKXFieldListPCol::ContainerToMap(container, values);
  } catch (...) {
    // Only adds a log entry; the exception goes on, so the write that asked for the map does not
    // continue with a half-filled one.
    scope.LogError("Error while putting container data to map");
    throw;
  }
}

bool CKXDeprTypesPCol::FindRecord(const std::string& id, CKXDeprTypesCntr& type) {
  type.Clear();
  // Where the join is by language alone, the row of the company's country is asked for first. If
  // there is none, the search by id below still finds the type with another country's text or with
  // no text.
  if (!joined_by_country_ &&
      Find({{"U_DprTypID", _variant_t(id)}, {"T.U_Country", _variant_t(country_)}}, type)) {
    return true;
  }
  return Find({{"U_DprTypID", _variant_t(id)}}, type);
}

bool CKXDeprTypesPCol::ExistsRecord(const std::string& id) {
  return Exists({{"U_DprTypID", _variant_t(id)}});
}

void CKXDeprTypesPCol::AddRecord(const CKXDeprTypesCntr& type) { Add(type); }

void CKXDeprTypesPCol::UpdateRecord(const CKXDeprTypesCntr& type) {
  // The row is addressed by the id in the record itself, so the id must not have been changed
  // since the record was read.
  Update({{"U_DprTypID", _variant_t(type.GetDprTypID())}}, type);
}

void CKXDeprTypesPCol::RemoveRecord(const std::string& id) {
  Remove({{"U_DprTypID", _variant_t(id)}});
}

// ---------------------------------------------------------------------------------------------
// CKXDeprTypesDescPCol

namespace {

// The text rows name the record by the id column of its own list.
constexpr auto kTypeTextFields = KXTextRowFields<TypeRow>(kTypeFields[0]);

}  // namespace

CKXDeprTypesDescPCol::CKXDeprTypesDescPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                           const std::string& typeId)
    : TKXTextRowsPCol(company, "@KX_CDPT1", kTypeTextFields, _variant_t(typeId)) {}

// ---------------------------------------------------------------------------------------------
// CKXDeprTypes

CKXDeprTypes::CKXDeprTypes(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                           const CKXLanguage& language, const CKXCountry& country)
    : TKXTextRecordBrowser(company, language, country, "CKXDeprTypes", "CKXDeprTypesPCol",
                           "CKXDeprTypesCntr") {}

CKXDeprTypes::~CKXDeprTypes() = default;

HRESULT CKXDeprTypes::CheckNewId(const CLogScope& scope, const std::string& id) {
  // Exists is evaluated as an argument, so the lookup takes place even for an id that is too long.
  // Six characters are accepted, seven are not.
  return KXCheckNewCode(*this, scope, kxmsg::kDepreciationTypeExists, id, kIdLength, Exists(id));
}

HRESULT CKXDeprTypes::CheckRecord(const CLogScope& scope) {
  const CKXDeprTypesCntr& type = *getCntr();
  // Gathers every percentage to be checked, the single ones here and one per level below. A
  // percentage field added to the record has to be added here too, or it is stored unchecked.
  std::vector<CNQCurrency> fractions = {type.GetsPercent(), type.GetdPercent(),
                                        type.GetspMaxPe(), type.GetSalvPerc(),
                                        type.GetPerDpRev()};
  for (int level = 0; level < CKXDeprTypesCntr::kLevels; ++level) {
    fractions.push_back(type.GetMPerc(level));
  }
  for (const CNQCurrency& fraction : fractions) {
    // Both ends are allowed: an sPercent of 0, 0.25 or 1 passes, while 1.5, which would be stored
    // as 150, or a negative one is refused. The first value out of range ends the check.
    if (fraction < CNQCurrency() || fraction > CNQCurrency(1)) {
      return KXRefuse(*this, scope, kxmsg::kPercentageOutOfRange);
    }
  }
  return S_OK;
}

HRESULT CKXDeprTypes::StoreRecord(const std::string& /*id*/) {
  // The id parameter is not needed because UpdateRecord takes the id from the record. A failed
  // write arrives as an exception, so reaching the next line means success.
  PCol().UpdateRecord(*getCntr());
  return S_OK;
}

void CKXDeprTypes::WriteText(CKXDeprTypesDescPCol& texts) {
  CKXDeprTypesCntr& type = *getCntr();
  if (texts.ExistsText(type.GetLang(), type.GetCountry())) {
    texts.UpdateText(type);
  } else if (type.GetLang() == "EN" && texts.ExistsText("EN", "US")) {
    // The record is switched to "US" so that UpdateText addresses the existing row. An "EN" record
    // of "NZ" with only an (EN, US) text thus overwrites that text and adds no row of its own. The
    // change stays in the current record afterwards.
    type.SetCountry("US");
    texts.UpdateText(type);
  } else {
    texts.AddText(type);
  }
}

bool CKXDeprTypes::IsInUse(const CLogScope& scope) {
  // The asset table is asked only when no asset class names the type. A probe that failed also
  // answers true and ends in the same refusal.
  if (hasAssigntmentClasses() || hasAssignmentAssets()) {
    scope.LogError("Depreciation type %s is in use and cannot be deleted.",
                   getCntr()->GetDprTypID());
    return true;
  }
  return false;
}

HRESULT CKXDeprTypes::CreateCopy() {
  CLogBase<CReturnValue<long>> scope("CKXDeprTypes::CreateCopy", GetLogContext(), false, S_OK);
  // Only the record in memory changes. The other fields, DefName, language and country among them,
  // keep the values of the type that was copied.
  getCntr()->SetDprTypID("");
  getCntr()->SetDesc("");
  return scope.GetReturnValue();
}

bool CKXDeprTypes::hasAssigntmentClasses() {
  CLogBase<CReturnValue<void>> scope("CKXDeprTypes::hasAssigntmentClasses", GetLogContext(), false);
  // The last argument makes an empty id match any row of the table, as after CreateCopy.
  return IsUsedIn(scope, GetCompany(), "@KX_CCLSDPA", getCntr()->GetDprTypID(), true);
}

bool CKXDeprTypes::hasAssignmentAssets() {
  CLogBase<CReturnValue<void>> scope("CKXDeprTypes::hasAssignmentAssets", GetLogContext(), false);
  // Here an empty id is searched for as an empty field, so it matches only asset rows that carry
  // no type, unlike in the question about classes.
  return IsUsedIn(scope, GetCompany(), "@KX_OAMD2", getCntr()->GetDprTypID(), false);
}
