/*
 * Binds three collections to their tables and pairs the columns with the accessors of each row
 * type. The class collection sets up its load parameters in the constructor and answers look-ups
 * by item code, deriving a short name after a read. The collections of area rows and labels load
 * at once in their constructors, under a restriction chosen there, and add writes and checks
 * addressed by key values. Their key order starts with the item code, so the rows of one class
 * come out next to each other, which the grouping in CKXAssetClasses depends on.
 */
#include "addon/config/asset_class_collections.h"

#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "framework/conditions.h"
#include "host/data/company.h"

using Persistence::CConditions;
using Persistence::TyFieldValues;

namespace {

// Ten characters after the at sign; cut to eight, KX_CCLSDPA becomes the KX_CCLSD of the short
// name below.
constexpr const char* kEvalParamsTable = "@KX_CCLSDPA";
// Server type 2 keeps eight characters of a user table's name.
constexpr const char* kEvalParamsTableShort = "@KX_CCLSD";
// Counted in characters, not bytes: a short name with umlauts may take more than 40 bytes.
constexpr std::size_t kShortNameLength = 40;

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t count) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so a cut can't fall
    // inside one.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // Cuts in front of the character after the last wanted one. With "Büro" (five bytes) and count
    // 2, B and ü raise the counter to 2, the second byte of ü is skipped, and r at byte 3 returns
    // the first three bytes, "Bü".
    if (characters++ == count) return text.substr(0, i);
  }
  // Reached when the text has `count` characters or fewer; it comes back whole.
  return text;
}

// Loads the rows the restriction allows (all without one) in the collection's key order.
void LoadRestricted(Persistence::CNQPersistentCollectionProxy& collection,
                    const Persistence::TyFieldNames& keys, const TyFieldValues* restriction) {
  if (!restriction) {
    collection.Load(keys, nullptr);
    return;
  }
  std::unique_ptr<CConditions> conditions =
      collection.GetConditionsFromKeyFields(*restriction);
  // Load gets a plain pointer, so the conditions must live until it returns; they are removed
  // afterwards.
  collection.Load(keys, conditions.get());
  CConditions::Remove(conditions);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CKXAssetClassesPCol

CKXAssetClassesPCol::CKXAssetClassesPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  Connect(company, "OITM", false, "CKXAssetClassesPCol");
  SetKeysOnly(false);
  // These names and the entries of kClassFields below cover the same columns; a new column has to
  // go into both. VatGourpSa is spelled as the table spells it.
  GetLoadParameter().SetFields({"ItemCode", "ItemName", "FrgnName", "ItmsGrpCod", "VatGroupPu",
                                "VatGourpSa", "TaxCodeAR", "TaxCodeAP", "IndirctTax", "TaxType",
                                "U_KX_IsFA", "U_KX_TypID", "U_KX_NumID", "U_KX_LVAFrom",
                                "U_KX_LVA"});
  GetLoadParameter().SetKeyFields({"ItemCode"});
  // Limits the load to items flagged as asset classes, which is why FindClass finds no ordinary
  // item.
  std::unique_ptr<CConditions> conditions =
      GetConditionsFromKeyFields(Persistence::TyFieldValues{{"U_KX_IsFA", _variant_t("Y")}});
  GetLoadParameter().SetConditions(conditions.get());
  CConditions::Remove(conditions);
  GetLoadParameter().SetPrefetchKeys(0, nullptr, 0);
}

CKXAssetClassesPCol::~CKXAssetClassesPCol() = default;

namespace {

using ClassRow = CKXAssetClassesCntr;
using ClassFields = KXFields<ClassRow>;
// The asset type alone goes through a conversion when read: the stored number passes
// AssetTypeFromInt before it reaches SetTypID.
constexpr ClassFields::Field kClassFields[] = {
    ClassFields::Column<KXText, &ClassRow::GetItemCode, &ClassRow::SetItemCode>("ItemCode"),
    ClassFields::Column<KXText, &ClassRow::GetItemName, &ClassRow::SetItemName>("ItemName"),
    ClassFields::Column<KXText, &ClassRow::GetFrgnName, &ClassRow::SetFrgnName>("FrgnName"),
    ClassFields::Column<KXInt, &ClassRow::GetItmsGrpCod, &ClassRow::SetItmsGrpCod>("ItmsGrpCod"),
    ClassFields::Column<KXText, &ClassRow::GetVatGroupPu, &ClassRow::SetVatGroupPu>("VatGroupPu"),
    ClassFields::Column<KXText, &ClassRow::GetVatGourpSa, &ClassRow::SetVatGourpSa>("VatGourpSa"),
    ClassFields::Column<KXYesNo, &ClassRow::GetIsFA, &ClassRow::SetIsFA>("U_KX_IsFA"),
    ClassFields::Column<KXReadConverted<KXInt, AssetTypeFromInt>, &ClassRow::GetTypID,
                        &ClassRow::SetTypID>("U_KX_TypID"),
    ClassFields::Column<KXInt, &ClassRow::GetNumID, &ClassRow::SetNumID>("U_KX_NumID"),
    ClassFields::Column<KXAmount, &ClassRow::GetLVAFrom, &ClassRow::SetLVAFrom>("U_KX_LVAFrom"),
    ClassFields::Column<KXAmount, &ClassRow::GetLVA, &ClassRow::SetLVA>("U_KX_LVA"),
    ClassFields::Column<KXText, &ClassRow::GetTaxCodeAR, &ClassRow::SetTaxCodeAR>("TaxCodeAR"),
    ClassFields::Column<KXText, &ClassRow::GetTaxCodeAP, &ClassRow::SetTaxCodeAP>("TaxCodeAP"),
    ClassFields::Column<KXYesNo, &ClassRow::GetIndirctTax, &ClassRow::SetIndirctTax>("IndirctTax"),
    ClassFields::Column<KXText, &ClassRow::GetTaxType, &ClassRow::SetTaxType>("TaxType"),
};

}  // namespace

KXFieldList<CKXAssetClassesCntr> CKXAssetClassesPCol::Fields() const { return kClassFields; }

// The short name has no column of its own, so it is worked out from the item name just read: a
// name of 50 characters keeps its first 40, a shorter one is taken over unchanged.
void CKXAssetClassesPCol::AfterRead(CKXAssetClassesCntr& assetClass,
                                    const Persistence::TyFieldValues& /*values*/) const {
  assetClass.SetItemNameShort(FirstCharacters(assetClass.GetItemName(), kShortNameLength));
}

bool CKXAssetClassesPCol::FindClass(const std::string& code, CKXAssetClassesCntr& assetClass) {
  // Cleared before the search, so that a code that isn't found can't leave the values of the
  // caller's previous class behind.
  assetClass.Clear();
  return FindByKey({{"ItemCode", _variant_t(code)}}, assetClass);
}

bool CKXAssetClassesPCol::Exists(const std::string& code) {
  // Asks the record cache and fills no row, so the caller's current class stays as it is.
  return ExistsInCache({{"ItemCode", _variant_t(code)}});
}

// ---------------------------------------------------------------------------------------------
// CKXAssetClassesPColEvalParams

CKXAssetClassesPColEvalParams::CKXAssetClassesPColEvalParams(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, long maxRecords, int area,
    const std::string& deprType, int acctDetn) {
  Connect(company, TableName(company->DbServerType()), true);
  SetCorrelationName("A");
  // Item code first, area second: GroupRows starts a new group when the code changes and needs the
  // rows of a class side by side.
  const Persistence::TyFieldNames keys{"U_ItemCode", "U_DprArID"};
  SetKeysOnly(false);
  // Has to precede the load in the branches below; 0 or less sets no limit.
  if (maxRecords > 0) SetMaxRecordCount(maxRecords);
  // The first matching branch wins and the later arguments are ignored: area 2 together with
  // determination 5 loads the active rows of area 2, whatever determination they name. This is
  // also the one branch that leaves out inactive rows.
  if (area >= 1) {
    const TyFieldValues restriction{{"U_Active", _variant_t("Y")}, {"U_DprArID", _variant_t(area)}};
    LoadRestricted(*this, keys, &restriction);
  } else if (!deprType.empty()) {
    const TyFieldValues restriction{{"U_DprTypID", _variant_t(deprType)}};
    LoadRestricted(*this, keys, &restriction);
  } else if (acctDetn > 0) {
    const TyFieldValues restriction{{"U_AcctDetn", _variant_t(acctDetn)}};
    LoadRestricted(*this, keys, &restriction);
  } else {
    // No restriction given: the rows of all classes and areas, inactive ones included.
    // CKXAssetClasses loads its rows this way.
    LoadRestricted(*this, keys, nullptr);
  }
}

CKXAssetClassesPColEvalParams::~CKXAssetClassesPColEvalParams() = default;

const char* CKXAssetClassesPColEvalParams::TableName(int serverType) {
  return serverType == QELtvbsCOM::kServerTypeFetchFirst ? kEvalParamsTableShort : kEvalParamsTable;
}

namespace {

using EvalParamRow = CKXAssetClassesCntrEvalParams;
using EvalParamFields = KXFields<EvalParamRow>;
// Unlike the host's item columns, the columns of this table carry the U_ prefix of user fields,
// also in the key values used below.
constexpr EvalParamFields::Field kEvalParamFields[] = {
    EvalParamFields::Column<KXText, &EvalParamRow::GetItemCode, &EvalParamRow::SetItemCode>(
        "U_ItemCode"),
    EvalParamFields::Column<KXInt, &EvalParamRow::GetDprArID, &EvalParamRow::SetDprArID>(
        "U_DprArID"),
    EvalParamFields::Column<KXYesNo, &EvalParamRow::GetActive, &EvalParamRow::SetActive>(
        "U_Active"),
    EvalParamFields::Column<KXInt, &EvalParamRow::GetAcctDetn, &EvalParamRow::SetAcctDetn>(
        "U_AcctDetn"),
    EvalParamFields::Column<KXText, &EvalParamRow::GetDprTypID, &EvalParamRow::SetDprTypID>(
        "U_DprTypID"),
    EvalParamFields::Column<KXInt, &EvalParamRow::GetUseLife, &EvalParamRow::SetUseLife>(
        "U_UseLife"),
};

}  // namespace

KXFieldList<CKXAssetClassesCntrEvalParams> CKXAssetClassesPColEvalParams::Fields() const {
  return kEvalParamFields;
}

void CKXAssetClassesPColEvalParams::Update(const CKXAssetClassesCntrEvalParams& row) {
  // Calls the inherited Update with key values, which the using declaration in the class keeps
  // visible beside this overload. The key comes from the row itself, so a changed code or area
  // addresses another stored row.
  Update(
      {{"U_ItemCode", _variant_t(row.GetItemCode())}, {"U_DprArID", _variant_t(row.GetDprArID())}},
      row);
}

void CKXAssetClassesPColEvalParams::Remove(const std::string& code, int area) {
  Remove({{"U_ItemCode", _variant_t(code)}, {"U_DprArID", _variant_t(area)}});
}

void CKXAssetClassesPColEvalParams::RemoveByClass(const std::string& code) {
  // Gives just the first part of the key, so the range spans the rows of the class in all areas.
  RemoveRange({{"U_ItemCode", _variant_t(code)}});
}

bool CKXAssetClassesPColEvalParams::Exists(const std::string& code, int area) {
  return Exists({{"U_ItemCode", _variant_t(code)}, {"U_DprArID", _variant_t(area)}});
}

// ---------------------------------------------------------------------------------------------
// CKXAssetClassesPColUserFields

CKXAssetClassesPColUserFields::CKXAssetClassesPColUserFields(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const CKXLanguage& language) {
  Connect(company, "@KX_CUDF1", true);
  SetCorrelationName("A");
  SetKeysOnly(false);
  // One language per collection; for another language a new collection must be built, as
  // CKXAssetClasses::loadUserFields does.
  const TyFieldValues restriction{{"U_Lang", _variant_t(language.str())}};
  // Here too the item code leads the key, so that GroupRows can gather the labels class by class.
  LoadRestricted(*this, {"U_ItemCode", "U_FieldID", "U_Lang"}, &restriction);
}

CKXAssetClassesPColUserFields::~CKXAssetClassesPColUserFields() = default;

namespace {

using UserFieldRow = CKXAssetClassesCntrUserFields;
using UserFieldFields = KXFields<UserFieldRow>;
constexpr UserFieldFields::Field kUserFieldFields[] = {
    UserFieldFields::Column<KXText, &UserFieldRow::GetItemCode, &UserFieldRow::SetItemCode>(
        "U_ItemCode"),
    UserFieldFields::Column<KXText, &UserFieldRow::GetFieldID, &UserFieldRow::SetFieldID>(
        "U_FieldID"),
    UserFieldFields::Column<KXText, &UserFieldRow::GetLang, &UserFieldRow::SetLang>("U_Lang"),
    UserFieldFields::Column<KXText, &UserFieldRow::GetDesc, &UserFieldRow::SetDesc>("U_Desc"),
};

}  // namespace

KXFieldList<CKXAssetClassesCntrUserFields> CKXAssetClassesPColUserFields::Fields() const {
  return kUserFieldFields;
}

void CKXAssetClassesPColUserFields::Update(const CKXAssetClassesCntrUserFields& row) {
  // All three key parts are needed: the same field of a class has one label per language.
  Update({{"U_ItemCode", _variant_t(row.GetItemCode())},
          {"U_FieldID", _variant_t(row.GetFieldID())},
          {"U_Lang", _variant_t(row.GetLang())}},
         row);
}

void CKXAssetClassesPColUserFields::RemoveByClass(const std::string& code) {
  // Without U_Lang in the key values the range isn't tied to the language the collection was
  // loaded for.
  RemoveRange({{"U_ItemCode", _variant_t(code)}});
}

void CKXAssetClassesPColUserFields::RemoveByClass(const std::string& code,
                                                  const CKXLanguage& language) {
  // The language comes from the argument, not from the one given to the constructor.
  RemoveRange({{"U_ItemCode", _variant_t(code)}, {"U_Lang", _variant_t(language.str())}});
}

bool CKXAssetClassesPColUserFields::Exists(const std::string& code, const std::string& field,
                                           const std::string& language) {
  return Exists({{"U_ItemCode", _variant_t(code)},
                 {"U_FieldID", _variant_t(field)},
                 {"U_Lang", _variant_t(language)}});
}
