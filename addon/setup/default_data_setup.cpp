/*
 * Runs the SQL for the installation flag and for item group 100, and creates the default-data
 * providers. The database server type selects the wording of each statement, which a recordset
 * made by the company then executes. The flag and item group operations turn a _com_error into a
 * logged return value, whereas the two creation functions catch a failed allocation only. Both of
 * these choose their set through DefaultSetOfCountry, so the classes and the types of one company
 * come from the same set.
 */
#include "addon/setup/default_data_setup.h"

#include <new>

#include "addon/base/transaction_frame.h"
#include "addon/setup/default_asset_classes.h"
#include "addon/setup/default_depr_types.h"
#include "host/data/company.h"
#include "host/data/item_groups.h"
#include "host/data/recordset.h"
#include "platform/com_error.h"

namespace {

using QELtvbsCOM::ICompany;
using QELtvbsCOM::IRecordset;

constexpr const char* kDefaultItemGroupName = "Diriz Izovor";

// The variants differ in quoting alone: type 5 puts the column names in double quotes, and every
// type but 2 and 5 puts the table name in brackets. A change to the query has to be made in all
// three.
std::string SysInitQuery(int serverType) {
  switch (serverType) {
    case 2:
      return "SELECT U_SysInit FROM @KX_SMOD WHERE Code ='00000000'";
    case 5:
      return "SELECT \"U_SysInit\" FROM @KX_SMOD WHERE \"Code\" ='00000000'";
    default:
      return "SELECT U_SysInit FROM [@KX_SMOD] WHERE Code ='00000000'";
  }
}

// An UPDATE touches existing rows only, so the row '00000000' must be there before the flag can be
// stored; without it GetSysInit keeps returning 0.
std::string SysInitUpdate(int serverType) {
  switch (serverType) {
    case 2:
      return "UPDATE @KX_SMOD SET  U_SysInit = 1 WHERE Code ='00000000'";
    case 5:
      return "UPDATE @KX_SMOD SET  \"U_SysInit\" = 1 WHERE \"Code\" ='00000000'";
    default:
      return "UPDATE [@KX_SMOD] SET  U_SysInit = 1 WHERE Code ='00000000'";
  }
}

// The caller looks only at whether a row comes back, not at its value.
std::string ItemGroupQuery(int serverType) {
  return serverType == 5 ? "SELECT \"ItmsGrpCod\" FROM OITB WHERE \"ItmsGrpCod\" = 100"
                         : "SELECT ItmsGrpCod FROM OITB WHERE ItmsGrpCod = 100";
}

// Moves the group with the host's number to 100; by number, so that no other group is touched.
std::string ItemGroupRenumbering(int serverType, int number) {
  // For a group that the host numbered 42 the statement ends in "WHERE ItmsGrpCod = 42".
  const std::string code = std::to_string(number);
  return serverType == 5 ? "UPDATE OITB SET \"ItmsGrpCod\" = 100 WHERE \"ItmsGrpCod\" = " + code
                         : "UPDATE OITB SET ItmsGrpCod = 100 WHERE ItmsGrpCod = " + code;
}

std::shared_ptr<IRecordset> NewRecordset(ICompany& company) {
  return company.GetBusinessObjectAs<IRecordset>(QELtvbsCOM::oRecordset);
}

// Adds the group and renumbers it; the caller's transaction decides.
HRESULT AddDefaultItemGroup(ICompany& company, IRecordset& recordset, const CLogScope& scope) {
  auto group = company.GetBusinessObjectAs<QELtvbsCOM::IItemGroups>(QELtvbsCOM::oItemGroups);
  if (!group) throw _com_error(E_FAIL, "GetBusinessObject(oItemGroups) failed");
  group->GroupName = kDefaultItemGroupName;
  // A refusal is a nonzero return value here, not an exception, so it is turned into E_FAIL for
  // the surrounding transaction to see.
  if (group->Add() != 0) {
    scope.LogError("Failed to add an item group with name '%s'", kDefaultItemGroupName);
    return E_FAIL;
  }
  // The number is read only after Add has succeeded, because the host gives it to the group on
  // adding. The result of the update becomes the result of the whole step.
  return recordset.DoQuery(ItemGroupRenumbering(company.DbServerType(), group->Number()));
}

}  // namespace

long GetSysInit(const std::shared_ptr<ICompany>& company, NQLogContext context) {
  CLogBase<CReturnValue<void>> scope("CKXDispatch::GetSysInit", context, false);
  try {
    const std::string sql = SysInitQuery(company->DbServerType());
    const auto recordset = NewRecordset(*company);
    if (!recordset) {
      scope.LogError("GetSysInit: Initializing Record Set failed!\n");
      return 0;
    }
    // Any non-negative code counts as success. A failed query and an empty result both fall
    // through to the 0 at the end.
    if (recordset->DoQuery(sql) >= 0 && recordset->RecordCount() > 0)
      return recordset->FieldValue(0).ToLong();
  } catch (const _com_error&) {
    scope.LogError("GetSysInit: Exception caught!\n");
  }
  return 0;
}

HRESULT SetSysInit(const std::shared_ptr<ICompany>& company, NQLogContext context) {
  CLogBase<CReturnValue<long>> scope("CKXDispatch::SetSysInit", context, false, S_OK);
  try {
    const std::string sql = SysInitUpdate(company->DbServerType());
    const auto recordset = NewRecordset(*company);
    if (!recordset) {
      scope.LogError("SetSysInit: Initializing Record Set failed!\n");
      // The value 1 is not negative, so FAILED() does not catch it; a caller has to compare with
      // S_OK.
      return scope.SetReturnValue(1);
    }
    return scope.SetReturnValue(recordset->DoQuery(sql));
  } catch (const _com_error& error) {
    scope.LogError("SetSysInit: Exception caught: %s\n", error.Description());
    return scope.SetReturnValue(error.Error());
  }
}

HRESULT CheckCompanyDefaultItemGroup(const std::shared_ptr<ICompany>& company,
                                     NQLogContext context) {
  CLogBase<CReturnValue<long>> scope("CKXDispatch::CheckCompanyDefaultItemGroup", context, false,
                                     S_OK);
  try {
    const auto recordset = NewRecordset(*company);
    if (!recordset) throw _com_error(E_FAIL, "GetBusinessObject(oRecordset) failed");
    recordset->DoQuery(ItemGroupQuery(company->DbServerType()));
    // A group that is present ends the call before a transaction is opened, which makes repeated
    // calls harmless.
    if (recordset->RecordCount() > 0) return S_OK;
    static const KXTransactionFrame kFrame{.failsUnlessOk = true};
    // Adding and renumbering share one transaction, so that a failed renumbering does not leave
    // the group behind under the host's own number. The recordset that ran the query is used again
    // for the update.
    return scope.SetReturnValue(KXInTransaction(
        company, scope, kFrame, [&] { return AddDefaultItemGroup(*company, *recordset, scope); }));
  } catch (const _com_error& error) {
    scope.LogError("COM error: %d/%s", error.Error(), error.Description());
    return scope.SetReturnValue(error.Error());
  }
}

std::string DefaultSetOfCountry(const std::string& countryCode) {
  // Each set code on the right must be one that GetDefaultTable knows, since the provider's
  // constructor throws for any other. The code also becomes part of the provider's name in the
  // log.
  static const char* const kCountries[][2] = {
      {"DE", "DE"}, {"AT", "AT"}, {"CH", "CH"}, {"BE", "BE"}, {"CA", "CA"}, {"ES", "ES"},
      {"FI", "FI"}, {"FR", "FR"}, {"GB", "GB"}, {"NL", "NL"}, {"PT", "PT"}, {"SE", "SV"},
      {"KR", "KR"}, {"CN", "CN"}, {"SG", "SG"}, {"DK", "DK"}, {"AU", "AU"}, {"NZ", "AU"},
      {"HU", "HU"}, {"ZA", "ZA"}, {"NO", "NO"}};
  for (const auto& [country, set] : kCountries) {
    if (countryCode == country) return set;
  }
  // An empty country code ends here too.
  return "generic";
}

std::unique_ptr<CKXDefaultAssetClassesBase> CreateDefaultAssetClasses(
    const std::string& countryCode, const std::shared_ptr<ICompany>& company,
    const std::string& isoLanguage) {
  try {
    // The std::out_of_range of an unknown set is not caught below and reaches the caller; null
    // stands for lack of memory alone.
    return std::make_unique<CKXDefaultAssetClassesOfSet>(company, isoLanguage, countryCode,
                                                         DefaultSetOfCountry(countryCode));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::unique_ptr<CKXDefaultDeprTypesBase> CreateDefaultDeprTypes(
    const std::string& countryCode, const std::shared_ptr<ICompany>& company,
    const std::string& isoLanguage) {
  try {
    // As with the asset classes, an unknown set throws past this function instead of giving null.
    return std::make_unique<CKXDefaultDeprTypesOfSet>(company, isoLanguage, countryCode,
                                                      DefaultSetOfCountry(countryCode));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
