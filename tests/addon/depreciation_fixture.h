// An asset company (asset_company_fixture.h) with helpers that store an asset's year values,
// line items, plan slices and period rows of the fiscal year 2024 (monthly periods).
#pragma once

#include <string>

#include "addon/assets/asset_year_values.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/depreciation/planned_depreciation.h"
#include "addon/depreciation/posted_depreciation.h"
#include "asset_company_fixture.h"

namespace depreciation_test {

inline CNQDateTime Day(int year, int month, int day) { return CNQDateTime(year, month, day); }
// Amounts are passed as text, so a value such as 12.3456 is written without a binary
// floating-point literal.
inline CNQCurrency Amount(const char* text) { return CNQCurrency(text); }

// One line item to store.
struct Item {
  std::string doc;
  long area = 1;
  std::string asset = "A1";
  // 110 is the type the acquisition tests find on an asset's first acquisition.
  long type = 110;
  CNQDateTime date;
  long period = 0;
  const char* apc = "0";
  const char* ordinary = "0";
  const char* unplanned = "0";
  const char* special = "0";
  std::string specialKey;
  const char* qty = "0";
  std::string transferTo;
  bool canceled = false;
};

class DepreciationCompanyTest : public asset_test::AssetCompanyTest {
 protected:
  // The asset gets one piece, and the special amount goes under S1 in the first of the row's
  // special depreciation slots; the other slots stay as a new row has them.
  void StoreYearValues(const std::string& asset, const std::string& year, long area,
                       const char* apc, const char* ordinary, const char* unplanned,
                       const char* special) {
    CKXFixedAssetsPColValues values(company_, asset);
    CKXFixedAssetsCntrValues row;
    row.SetAsstNum(asset);
    row.SetFisYear(year);
    row.SetDprArID(area);
    row.SetAPC(Amount(apc));
    row.SetQty(CNQCurrency(1));
    row.SetOrDpAcc(Amount(ordinary));
    row.SetUnDpAcc(Amount(unplanned));
    row.SetSpDpKey1("S1");
    row.SetSpDpAcc1(Amount(special));
    values.Add(row);
  }

  void StoreItem(const Item& spec) {
    CKXTransactionLineItemPCol items(company_, spec.doc, 0, false);
    CKXTransactionLineItemCntr item;
    item.SetDocNum(spec.doc);
    // Position and year are fixed: two specs with the same document number both come out as
    // position 1 of 2024, told apart by their area.
    item.SetPosNum(1);
    item.SetDprArID(spec.area);
    item.SetAccount(spec.asset);
    item.SetFisYear("2024");
    item.SetPostPrd(spec.period);
    item.SetTrnsID(spec.type);
    item.SetPostDate(spec.date);
    item.SetAPC(Amount(spec.apc));
    item.SetOrDp(Amount(spec.ordinary));
    item.SetUnDp(Amount(spec.unplanned));
    item.SetSpDp(Amount(spec.special));
    item.SetSpDpKey(spec.specialKey);
    item.SetQty(Amount(spec.qty));
    item.SetTrnfAsst(spec.transferTo);
    item.SetCanceled(spec.canceled);
    items.Add(item);
  }

  void StorePlan(const std::string& asset, long area, const CNQDateTime& from,
                 const CNQDateTime& to, const char* ordinary, const char* special = "0") {
    CKXDeprValuesPlan plan(company_, asset, "2024");
    CKXDeprValuesCntr row;
    row.SetAsstNum(asset);
    row.SetDprArID(area);
    row.SetRefFrom(from);
    row.SetRefTo(to);
    row.SetFisYear("2024");
    row.SetOrDpPlan(Amount(ordinary));
    row.SetSpDpKey("S1");
    row.SetSpDpPlan(Amount(special));
    plan.SetData(row);
    // A fatal assertion in a helper ends the helper alone. The test is marked as failed but goes
    // on, so what follows in it may run without the row.
    ASSERT_EQ(plan.Add(false), S_OK) << Log();
  }

  // A period row of 2024 (the period's last day from the calendar; no first day stored).
  void StorePeriod(const std::string& asset, long area, long period, const char* planned,
                   const char* posted = "0", const char* special = "0",
                   const char* specialPosted = "0") {
    CKXDeprValuesPosted rows(company_, asset, "2024");
    CKXDeprValuesPostedCntr row;
    row.SetAsstNum(asset);
    row.SetFisYear("2024");
    row.SetDprArID(area);
    row.SetPeriod(period);
    // The last day is found by stepping past the period and one day back, which handles months of
    // different length: period 2 gives 1 March less one day, 29 February 2024.
    CNQDateTime to = Day(2024, 1, 1);
    to.AddMonths(static_cast<int>(period)).AddDays(-1);
    row.SetDateTo(to);
    row.SetOrDpPlan(Amount(planned));
    row.SetOrDpAct(Amount(posted));
    row.SetSpDpKey("S1");
    row.SetSpDpPlan(Amount(special));
    row.SetSpDpAct(Amount(specialPosted));
    rows.SetData(row);
    ASSERT_EQ(rows.Add(false), S_OK) << Log();
  }

  void SetCalculationBasis(const std::string& basis) {
    // The basis is pasted into the statement, so it must hold no apostrophe. The UPDATE goes past
    // the classes that read the setting, and the caches are cleared so that the next read does not
    // return the earlier record.
    company_->Execute("UPDATE \"@KX_SMOD\" SET U_DeprCalc = '" + basis + "'");
    Persistence::CDBRecordCache::ClearAllCaches();
  }
};

}  // namespace depreciation_test
