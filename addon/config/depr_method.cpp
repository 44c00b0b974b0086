/*
 * Describes the table of depreciation methods as data and leaves the reading to the shared
 * code-table classes. The field list and the names of the two tables are gathered in kMethods,
 * which the collection hands to its base class; the browser class adds only its name for that
 * base. A row passes through the field setters first and then through a hook that fills in a
 * missing description.
 */
#include "addon/config/depr_method.h"

// A stored 7 stays 7, while 8, -1 and 0 all become 0, so code that switches on the method has just
// one value for unknown.
int DeprMethodFromInt(int stored) { return stored >= 1 && stored <= 7 ? stored : 0; }

int DeprMethodToInt(int method) { return DeprMethodFromInt(method); }

// A cleared record has id 1, the first valid method, whereas a newly constructed one has id 0
// until Clear or a setter runs.
void CKXDeprMethodCntr::Clear() {
  id_ = 1;
  name_.clear();
  lang_.clear();
  country_.clear();
  desc_.clear();
}

namespace {

using C = CKXDeprMethodCntr;
using F = KXFields<C>;

// The id is converted while it is read, so a stored 9 reaches SetDpMethID as 0. The columns with
// the prefix T. belong to the joined text row and have a setter only, so they are never written
// back with the method.
constexpr F::Field kFields[] = {
    F::Column<KXReadConverted<KXInt, DeprMethodFromInt>, &C::GetDpMethID, &C::SetDpMethID>(
        "U_DpMethID"),
    F::Column<KXText, &C::GetDpMethNm, &C::SetDpMethNm>("U_DpMethNm"),
    F::ReadOnly<KXText, &C::SetLang>("T.U_Lang"),
    F::ReadOnly<KXText, &C::SetCountry>("T.U_Country"),
    F::ReadOnly<KXText, &C::SetDesc>("T.U_Desc"),
};
constexpr const char* kTextFields[] = {"U_Lang", "U_Country", "U_Desc"};

// This needs both the name and the description of the row, so it is attached as afterRead and not
// to a single field. A description that is already there is left alone.
void DescFallsBackToName(C& method) {
  if (method.GetDesc().empty()) method.SetDesc(method.GetDpMethNm());
}

// textFields names the columns without a prefix, while kFields reads the same three as T. columns;
// a text column added to one list has to be added to the other.
constexpr KXCodeTableDef<C> kMethods = {.table = "@KX_SDPM",
                                        .textTable = "@KX_SDPM1",
                                        .idField = "U_DpMethID",
                                        .storedId = &KXInt::Write,
                                        .textFields = kTextFields,
                                        .fields = kFields,
                                        .afterRead = &DescFallsBackToName};

}  // namespace

CKXDeprMethodPCol::CKXDeprMethodPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                     const CKXLanguage& language, const CKXCountry& country)
    : TKXCodeTablePCol(company, kMethods, language, country) {}

CKXDeprMethod::CKXDeprMethod(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                             const CKXLanguage& language, const CKXCountry& country)
    : TKXCodeTable(company, language, country, "CKXDeprMethod::CKXDeprMethod") {}
