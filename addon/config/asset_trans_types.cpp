/*
 * Reads the transaction types through the generic code-table classes and converts their ids
 * between the stored text and the number used in the program. Reading turns the text into a
 * number, and a lookup turns the number back into text for the search key. Goto builds on that
 * lookup and adds one fresh read of the table before it gives up.
 */
#include "addon/config/asset_trans_types.h"

long TrnsIDFromString(const std::string& text) { return TextToLong(text); }

std::string TrnsIDToString(long id) { return std::to_string(id); }

void CKXAssetTransTypeCntr::Clear() {
  trns_id_ = 0;
  trns_name_.clear();
  desc_.clear();
}

namespace {

using C = CKXAssetTransTypeCntr;
using F = KXFields<C>;

// Each entry has a setter and no getter, so values go from the table into the container and not
// back.
constexpr F::Field kFields[] = {
    F::ReadOnly<KXReadConverted<KXText, TrnsIDFromString>, &C::SetTrnsID>("U_TrnsID"),
    F::ReadOnly<KXText, &C::SetTrnsName>("U_TrnsName"),
    F::ReadOnly<KXText, &C::SetDesc>("T.U_Desc"),
};
// Language and country are not read here, as this container has no members for them.
constexpr const char* kTextFields[] = {"U_Desc"};

void DescFallsBackToName(C& type) {
  if (type.GetDesc().empty()) type.SetDesc(type.GetTrnsName());
}

// The search value must have the type of the stored column, hence a text variant: 110 is looked up
// as "110". No leading zeros are added, so 5 would be looked up as "5".
_variant_t StoredTrnsID(long id) { return _variant_t(TrnsIDToString(id)); }

constexpr KXCodeTableDef<C> kTransTypes = {.table = "@KX_STRN",
                                           .textTable = "@KX_STRN1",
                                           .idField = "U_TrnsID",
                                           .storedId = &StoredTrnsID,
                                           .textFields = kTextFields,
                                           .fields = kFields,
                                           .afterRead = &DescFallsBackToName};

}  // namespace

CKXAssetTransTypesPCol::CKXAssetTransTypesPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                               const CKXLanguage& language,
                                               const CKXCountry& country)
    : TKXCodeTablePCol(company, kTransTypes, language, country) {}

CKXAssetTransTypes::CKXAssetTransTypes(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                       const CKXLanguage& language, const CKXCountry& country)
    : TKXCodeTable(company, language, country, "CKXAssetTransTypes::CKXAssetTransTypes") {}

// Find clears the container before it searches, so the previously current type is lost even when
// the result is E_FAIL.
HRESULT CKXAssetTransTypes::Goto(long id) {
  CLogBase<CReturnValue<long>> scope("CKXAssetTransTypes::Goto", GetLogContext(), false, S_OK);
  if (Rows().Find(id, *getCntr())) return scope.GetReturnValue();
  // A type added to the table after this object was loaded is found by the second search.
  Rows().Refresh(*getCntr());
  if (Rows().Find(id, *getCntr())) return scope.GetReturnValue();
  return scope.SetReturnValue(E_FAIL);
}
