/*
 * Binds the generic code-table classes to the asset type tables and adds a lookup by id. Rows are
 * read through the field list, which limits the id and fills the texts, and then pass the fallback
 * for the description. Goto copies one of them into the container that GetAsstTpID and GetDesc
 * read from.
 */
#include "addon/config/asset_type.h"

// 3 stays 3, while 4 and -1 both become 0.
int AssetTypeFromInt(int stored) { return stored >= 1 && stored <= 3 ? stored : 0; }

void CKXAssetTypeCntr::Clear() {
  id_ = 1;
  name_.clear();
  lang_.clear();
  country_.clear();
  desc_.clear();
}

namespace {

using C = CKXAssetTypeCntr;
using F = KXFields<C>;

// The id and name have a getter and a setter; the columns of the joined text row have only a
// setter.
constexpr F::Field kFields[] = {
    F::Column<KXReadConverted<KXInt, AssetTypeFromInt>, &C::GetAsstTpID, &C::SetAsstTpID>(
        "U_AsstTpID"),
    F::Column<KXText, &C::GetAsstTpNm, &C::SetAsstTpNm>("U_AsstTpNm"),
    F::ReadOnly<KXText, &C::SetLang>("T.U_Lang"),
    F::ReadOnly<KXText, &C::SetCountry>("T.U_Country"),
    F::ReadOnly<KXText, &C::SetDesc>("T.U_Desc"),
};
constexpr const char* kTextFields[] = {"U_Lang", "U_Country", "U_Desc"};

// Runs after a row's fields are set, so the name is already there to copy; if it is empty too, the
// description stays empty.
void DescFallsBackToName(C& type) {
  if (type.GetDesc().empty()) type.SetDesc(type.GetAsstTpNm());
}

constexpr KXCodeTableDef<C> kTypes = {.table = "@KX_STYP",
                                      .textTable = "@KX_STYP1",
                                      .idField = "U_AsstTpID",
                                      .storedId = &KXInt::Write,
                                      .textFields = kTextFields,
                                      .fields = kFields,
                                      .afterRead = &DescFallsBackToName};

}  // namespace

CKXAssetTypePCol::CKXAssetTypePCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                   const CKXLanguage& language, const CKXCountry& country)
    : TKXCodeTablePCol(company, kTypes, language, country) {}

CKXAssetType::CKXAssetType(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                           const CKXLanguage& language, const CKXCountry& country)
    : TKXCodeTable(company, language, country, "CKXAssetType::CKXAssetType") {}

// Searches once, without the second read of the table that CKXAssetTransTypes::Goto makes.
HRESULT CKXAssetType::Goto(int id) {
  CLogBase<CReturnValue<long>> scope("CKXAssetType::Goto", GetLogContext(), false, S_OK);
  if (Rows().Find(id, *getCntr())) return scope.GetReturnValue();
  // After a failure the container shows id 1 with an empty description. That id is also a valid
  // type, so callers must go by the return value and not by GetAsstTpID.
  getCntr()->Clear();
  return scope.SetReturnValue(E_FAIL);
}
