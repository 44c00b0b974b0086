#include "addon/run/depr_run_asset_periods.h"

#include <algorithm>

#include "addon/base/field_values.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "platform/com_error.h"

namespace {

// The statement's columns, in this order.
enum Column {
  kAsset,
  kClass,
  kAcqDate,
  kDxDate,
  kPeriod,
  kFrom,
  kTo,
  kOrdPlan,
  kOrdPosted,
  kSpecPlan,
  kSpecPosted,
  kOrdTaken,
  kSpecTaken,
  kSpecKey,
};

KXRunPeriodRow PeriodOf(const QELtvbsCOM::IRecordset& rows) {
  KXRunPeriodRow row;
  row.period = rows.FieldValue(kPeriod).ToLong();
  row.from = KXDateOf(rows.FieldValue(kFrom));
  row.to = KXDateOf(rows.FieldValue(kTo));
  row.ordPlan = KXCurrencyOf(rows.FieldValue(kOrdPlan));
  row.ordPosted = KXCurrencyOf(rows.FieldValue(kOrdPosted));
  row.specPlan = KXCurrencyOf(rows.FieldValue(kSpecPlan));
  row.specPosted = KXCurrencyOf(rows.FieldValue(kSpecPosted));
  row.ordTaken = KXCurrencyOf(rows.FieldValue(kOrdTaken));
  row.specTaken = KXCurrencyOf(rows.FieldValue(kSpecTaken));
  row.specKey = KXTextOf(rows.FieldValue(kSpecKey));
  return row;
}

// The asset's master data of the row, its period rows still to come.
void StartAsset(const QELtvbsCOM::IRecordset& rows, KXRunAssetPeriods& asset) {
  asset.asset = KXTextOf(rows.FieldValue(kAsset));
  asset.assetClass = KXTextOf(rows.FieldValue(kClass));
  const CNQDateTime transferred = KXDateOf(rows.FieldValue(kDxDate));
  const CNQDateTime firstValue =
      transferred.IsNull() ? KXDateOf(rows.FieldValue(kAcqDate)) : transferred;
  asset.hasPostings = !firstValue.IsNull();
  asset.periods.clear();
}

// The asset handed on with its period rows in the order of periods (the statement orders the
// assets alone, so that the server need not sort each asset's rows).
HRESULT Handed(KXRunAssetPeriods& asset, long count,
               const std::function<HRESULT(const KXRunAssetPeriods&, long)>& step) {
  std::sort(asset.periods.begin(), asset.periods.end(),
            [](const KXRunPeriodRow& a, const KXRunPeriodRow& b) { return a.period < b.period; });
  return step(asset, count);
}

}  // namespace

std::string KXAssetPeriodsStatement(int serverType, const std::string& year, int area) {
  const bool bare = serverType == 2 || serverType == 5;
  const auto column = [&](const char* alias, const char* name) {
    std::string text = alias;
    text += '.';
    if (serverType == 5) text += '"';
    text += name;
    if (serverType == 5) text += '"';
    return text;
  };
  const std::string masters = bare ? "@KX_OAMD" : "[@KX_OAMD]";
  const std::string periods = bare ? "@KX_ODPV" : "[@KX_ODPV]";
  std::string literal = serverType == 2 || serverType == 3 || serverType == 5 ? "" : "N";
  literal += host::data::QuoteSqlText(year);
  std::string columns;
  for (const char* name : {"U_AsstNum", "U_ItemCode", "U_AcqDate", "U_DxDate"}) {
    columns += column("M", name) + ", ";
  }
  for (const char* name : {"U_Period", "U_DateFrom", "U_DateTo", "U_OrDpPlan", "U_OrDpAct",
                           "U_SpDpPlan", "U_SpDpAct", "U_OrDpArd", "U_SpDpArd"}) {
    columns += column("P", name) + ", ";
  }
  columns += column("P", "U_SpDpKey");
  return "SELECT " + columns + " FROM " + masters + " M LEFT JOIN " + periods + " P ON " +
         column("P", "U_AsstNum") + " = " + column("M", "U_AsstNum") + " AND " +
         column("P", "U_FisYear") + " = " + literal + " AND " + column("P", "U_DprArID") +
         " = " + std::to_string(area) + " ORDER BY " + column("M", "U_AsstNum") + " ASC";
}

HRESULT KXForEachAssetPeriods(
    QELtvbsCOM::ICompany& company, const std::string& year, int area,
    const std::function<HRESULT(const KXRunAssetPeriods&, long)>& step) {
  auto rows = company.GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!rows) throw _com_error(E_FAIL, "No recordset");
  rows->DoQueryForward(KXAssetPeriodsStatement(company.DbServerType(), year, area));
  KXRunAssetPeriods asset;
  long count = 0;
  for (; !rows->EoF(); rows->MoveNext()) {
    const std::string number = KXTextOf(rows->FieldValue(kAsset));
    if (count == 0 || number != asset.asset) {
      if (count > 0) {
        const HRESULT result = Handed(asset, count, step);
        if (FAILED(result)) return result;
      }
      ++count;
      StartAsset(*rows, asset);
    }
    if (!rows->FieldValue(kPeriod).IsNull()) asset.periods.push_back(PeriodOf(*rows));
  }
  return count > 0 ? Handed(asset, count, step) : S_OK;
}
