/*
 * Binds the generic code-table classes to the asset status tables. The field list pairs columns
 * with container accessors, the table definition joins it to the table names and callbacks, and
 * the two constructors only pass their arguments on. Loading happens while the collection is
 * built, so a finished CKXAssetStatus already has its rows.
 */
#include "addon/config/asset_status.h"

// The range is checked only where the column is read: a stored 7 arrives as 0, while SetStatusID
// itself takes any number.
int AssetStatusFromInt(int stored) { return stored >= 1 && stored <= 4 ? stored : 0; }

void CKXAssetStatusCntr::Clear() {
  // A newly constructed container has id 0, a cleared one id 1. TKXCodeTable clears its container
  // last, so GetStatusID gives 1 before a row is chosen.
  status_id_ = 1;
  def_name_.clear();
  lang_.clear();
  name_.clear();
  desc_.clear();
  country_.clear();
}

namespace {

using C = CKXAssetStatusCntr;
using F = KXFields<C>;

constexpr F::Field kFields[] = {
    F::Column<KXReadConverted<KXInt, AssetStatusFromInt>, &C::GetStatusID, &C::SetStatusID>(
        "U_StatusID"),
    F::Column<KXText, &C::GetDefName, &C::SetDefName>("U_DefName"),
    F::ReadOnly<KXText, &C::SetLang>("T.U_Lang"),
    F::ReadOnly<KXText, &C::SetCountry>("T.U_Country"),
    F::ReadOnly<KXText, &C::SetName>("T.U_Name"),
    F::ReadOnly<KXText, &C::SetDesc>("T.U_Desc"),
};
// Bare names for the text join; kFields reads the same four back under the alias T, so both lists
// change together.
constexpr const char* kTextFields[] = {"U_Lang", "U_Country", "U_Name", "U_Desc"};

// Name and description are tested separately: a text row with a name but no description keeps its
// name and takes only the description from the default.
void NamesFallBackToDefName(C& status) {
  if (status.GetName().empty()) status.SetName(status.GetDefName());
  if (status.GetDesc().empty()) status.SetDesc(status.GetDefName());
}

// The collection keeps a reference to this definition, not a copy, so it has to stay at namespace
// scope.
constexpr KXCodeTableDef<C> kStatuses = {.table = "@KX_SSTA",
                                          .textTable = "@KX_SSTA1",
                                          .idField = "U_StatusID",
                                          .storedId = &KXInt::Write,
                                          .textFields = kTextFields,
                                          .fields = kFields,
                                          .afterRead = &NamesFallBackToDefName};

}  // namespace

CKXAssetStatusPCol::CKXAssetStatusPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                       const CKXLanguage& language, const CKXCountry& country)
    : TKXCodeTablePCol(company, kStatuses, language, country) {}

CKXAssetStatus::CKXAssetStatus(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                               const CKXLanguage& language, const CKXCountry& country)
    : TKXCodeTable(company, language, country, "CKXAssetStatus::CKXAssetStatus") {}
