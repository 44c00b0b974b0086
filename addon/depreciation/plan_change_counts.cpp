/*
 * Declares the tables whose changes can alter the result of a depreciation run and drives the
 * counting of those changes. One static list feeds the functions: setup hands each table's counted
 * columns to the host, reading collects one count per table in list order, and the bulk variant
 * picks the tables flagged for it. Period amounts written by SQL statement take a separate path
 * that raises the period rows' count itself. Two readings are comparable position by position
 * because both follow the same list.
 */
#include "addon/depreciation/plan_change_counts.h"

#include "host/data/change_counts.h"
#include "host/data/recordset.h"

namespace {

// Shared by the list and KXWritePeriodAmounts, so the count raised there belongs to the same table
// that a reading covers.
constexpr const char* kPeriodRows = "@KX_ODPV";

// Passes on the counted columns and the changed-values flag. The runsOwn and notDeciding lists
// stay behind, so moving a column between those two does not alter what is counted.
host::data::ChangeCounting CountingOf(const KXRunInputTable& table) {
  return {.columns = table.counted, .changedValuesOnly = table.changedValuesOnly};
}

}  // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The order fixes the positions in KXPlanChangeCounts: @KX_ODPV is at index 0, @KX_ODPVN at 1,
// @KX_OAMD at 2.
const std::vector<KXRunInputTable>& KXRunInputTables() {
  static const std::vector<KXRunInputTable> tables = {
      {.name = kPeriodRows,
       .counted = {"Code", "Name", "U_AsstNum", "U_FisYear", "U_DprArID", "U_Period", "U_DateFrom",
                   "U_DateTo", "U_OrDpPlan", "U_SpDpPlan", "U_PrftCntr", "U_Project"},
       .runsOwn = {"U_OrDpAct", "U_SpDpAct", "U_OrDpArd", "U_SpDpArd", "U_SpDpKey"},
       .bulk = true},
      {.name = "@KX_ODPVN", .bulk = true},
      {.name = "@KX_OAMD",
       .counted = {"U_AsstNum", "U_ItemCode", "U_StatusID", "U_AcqDate", "U_DxDate", "U_DxFsYear",
                   "U_DxPeriod"},
       .notDeciding = {"Code", "Name", "U_InvNum", "U_Desc", "U_DescS", "U_CapDate", "U_RetDate",
                       "U_VendCode", "U_VendDesc", "U_SerNum", "U_User01", "U_User02", "U_User03",
                       "U_User04", "U_CreaDate", "U_CreaTime", "U_CreaUser", "U_UpdtDate",
                       "U_UpdtTime", "U_UpdtUser", "U_ToBeDeact"},
       .changedValuesOnly = true,
       .bulk = true},
      // The account determinations, the classes' area rows, the areas, the settings.
      {.name = "@KX_CDTN"},
      {.name = "@KX_CCLSDPA"},
      {.name = "@KX_CDPA"},
      {.name = "@KX_SMOD"},
      // The assets' project and distribution-rule assignments (a run summarised by them).
      {.name = "@KX_OPRJ", .bulk = true},
      {.name = "@KX_OOCR", .bulk = true},
      // The host's classes (items marked as asset classes, their low-value limits), the
      // accounts' own projects, the fiscal periods and their categories.
      {.name = "OITM",
       .counted = {"ItemCode", "U_KX_IsFA", "U_KX_LVAFrom", "U_KX_LVA"},
       .notDeciding = {"ItemName", "FrgnName", "ItmsGrpCod", "VatGroupPu", "VatGourpSa",
                       "TaxCodeAR", "TaxCodeAP", "IndirctTax", "TaxType", "InvntItem", "SellItem",
                       "PrchseItem", "validFor", "CreateDate", "UpdateDate", "U_KX_TypID",
                       "U_KX_NumID"},
       .changedValuesOnly = true},
      {.name = "OACT",
       .counted = {"AcctCode", "Project"},
       .notDeciding = {"AcctName", "FormatCode", "Postable", "ActType", "FatherNum", "Levels",
                       "ActCurr", "OverCode", "Frozen", "segment_0", "segment_1", "segment_2",
                       "segment_3", "segment_4", "segment_5", "segment_6", "segment_7",
                       "segment_8", "segment_9"},
       .changedValuesOnly = true},
      {.name = "OFPR"},
      {.name = "OACP"},
  };
  return tables;
}

void KXCountPlanChanges(QELtvbsCOM::ICompany& company) {
  for (const KXRunInputTable& table : KXRunInputTables()) {
    host::data::CountTableChanges(company, table.name, CountingOf(table));
  }
}

std::optional<KXPlanChangeCounts> KXPlanChangeCountsOf(QELtvbsCOM::ICompany& company) {
  KXPlanChangeCounts counts;
  for (const KXRunInputTable& table : KXRunInputTables()) {
    const auto count = host::data::TableChangeCount(company, table.name);
    // All or nothing: if the third table has no count, the two already gathered are dropped. A
    // count of zero still goes in, since the test asks for presence, not value.
    if (!count) return std::nullopt;
    counts.push_back(*count);
  }
  return counts;
}

void KXCountPlanChangesOnceInTransaction(QELtvbsCOM::ICompany& company) {
  std::vector<std::string> names;
  for (const KXRunInputTable& table : KXRunInputTables()) {
    // Tables without the flag, such as @KX_CDPA or OACT, are left out and keep their usual
    // counting.
    if (table.bulk) names.emplace_back(table.name);
  }
  host::data::CountChangesOnceInTransaction(company, names);
}

HRESULT KXWritePeriodAmounts(QELtvbsCOM::ICompany& company, QELtvbsCOM::IRecordset& recordset,
                             const std::string& statement) {
  const HRESULT result = recordset.DoQuery(statement);
  // Success decides, not the number of rows touched; a failed statement leaves the count alone.
  // The statement is not inspected, so the caller must keep it to the run's own columns of the
  // period rows.
  if (SUCCEEDED(result)) host::data::NoteUncountedWrite(company, kPeriodRows);
  return result;
}
