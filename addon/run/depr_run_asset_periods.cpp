/*
 * Walks the asset register once in the order of asset numbers and hands each asset, with its
 * period rows, to a callback. Up to three side statements, for projects, rules and plan slices,
 * are read in step with the main one like a merge join, so that just one asset's rows are gathered
 * at a time. This relies on the statements' order of asset numbers agreeing with the string
 * comparison in AssetOrderedRows. Order within an asset is partly left to this code, which sorts
 * periods and slices before the callback sees them.
 */
#include "addon/run/depr_run_asset_periods.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "addon/base/field_values.h"
#include "addon/hostdata/host_posting_periods.h"
#include "addon/run/depr_run_sql_names.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "platform/com_error.h"

namespace {

// The statement's columns, in this order.
enum Column {
  // The values are positions in the SELECT list of KXAssetPeriodsStatement: four columns of M,
  // then ten of P, so kPeriod is 4. A column added in only one of the two places shifts those
  // behind it.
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
  // The transfer date goes before the acquisition date, which counts only when the former is null.
  // With neither, hasPostings becomes false.
  const CNQDateTime firstValue =
      transferred.IsNull() ? KXDateOf(rows.FieldValue(kAcqDate)) : transferred;
  asset.hasPostings = !firstValue.IsNull();
  // The walk reuses one object for its assets, so the periods of the asset before have to go.
  asset.periods.clear();
}

// A column of a table's alias, in the company's dialect.
std::string Column(int serverType, const char* alias, const char* name) {
  return std::string(alias) + "." + KXSqlColumnName(serverType, name);
}

// Rows of one statement in the order of asset numbers (its first column), read as the walk
// goes and handed over an asset at a time, each row made a T by `read`.
template <typename T>
class AssetOrderedRows {
 public:
  using Reader = T (*)(const QELtvbsCOM::IRecordset&);

  AssetOrderedRows(QELtvbsCOM::ICompany& company, const std::string& statement, Reader read)
      : read_(read) {
    rows_ = company.GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
    if (!rows_) throw _com_error(E_FAIL, "No recordset");
    // The statement runs on construction; its rows then wait until Take reaches their asset.
    rows_->DoQueryForward(statement);
  }

  // The asset's rows into `target`; the rows of assets before it (not in the register) are
  // passed over.
  void Take(const std::string& asset, std::vector<T>& target) {
    // Emptied first, so that an asset without rows does not keep those of the one before.
    target.clear();
    for (; !rows_->EoF(); rows_->MoveNext()) {
      const std::string number = KXTextOf(rows_->FieldValue(0));
      // Stops without moving on, which leaves this row for a later call. With rows A1, A1, A3, a
      // call for A1 takes two, one for A2 takes none and one for A3 finds its row. Calls must come
      // in rising order, as the recordset never goes back.
      if (number > asset) break;
      if (number < asset) continue;
      target.push_back(read_(*rows_));
    }
  }

 private:
  std::shared_ptr<QELtvbsCOM::IRecordset> rows_;
  Reader read_;
};

KXCostAccountingAssignment AssignmentOf(const QELtvbsCOM::IRecordset& rows) {
  // Column 0 is the asset number, which Take has compared already.
  return {KXDateOf(rows.FieldValue(1)), KXDateOf(rows.FieldValue(2)), KXTextOf(rows.FieldValue(3))};
}

// A plan slice with its Code, which orders slices of one area that start on the same day.
struct CodedSlice {
  KXStoredSlice slice;
  std::string code;
};

CodedSlice SliceOf(const QELtvbsCOM::IRecordset& rows) {
  // Follows the members of KXStoredSlice, not the SELECT list of KXPlanSlicesStatement: the year
  // comes from column 10, and the key in column 8 stands before its amount in column 7.
  return {{KXTextOf(rows.FieldValue(0)), KXTextOf(rows.FieldValue(10)), rows.FieldValue(1).ToLong(),
           KXDateOf(rows.FieldValue(2)), KXDateOf(rows.FieldValue(3)), KXTextOf(rows.FieldValue(4)),
           KXTextOf(rows.FieldValue(5)), KXCurrencyOf(rows.FieldValue(6)),
           KXTextOf(rows.FieldValue(8)), KXCurrencyOf(rows.FieldValue(7))},
          KXTextOf(rows.FieldValue(9))};
}

// The store's order of one asset's slices: area, start (none first), Code.
bool StoredBefore(const CodedSlice& a, const CodedSlice& b) {
  if (a.slice.dprArID != b.slice.dprArID) return a.slice.dprArID < b.slice.dprArID;
  const CNQDateTime& x = a.slice.refFrom;
  const CNQDateTime& y = b.slice.refFrom;
  // Decides when exactly one start is null; two nulls or two equal days fall through to the Code.
  if (x.IsNull() != y.IsNull()) return x.IsNull();
  if (!x.IsNull() && x != y) return x < y;
  // Compared as text, so "10" comes before "9".
  return a.code < b.code;
}

}  // namespace

std::string KXAssetPeriodsStatement(int serverType, const std::string& year, int area,
                                    const CNQDateTime& keyDate) {
  const auto column = [&](const char* alias, const char* name) {
    return Column(serverType, alias, name);
  };
  const std::string masters = KXSqlTableName(serverType, "@KX_OAMD");
  const std::string periods = KXSqlTableName(serverType, "@KX_ODPV");
  const std::string literal = host::data::QuoteSqlTextFor(year, serverType);
  std::string columns;
  for (const char* name : {"U_AsstNum", "U_ItemCode", "U_AcqDate", "U_DxDate"}) {
    columns += column("M", name) + ", ";
  }
  for (const char* name : {"U_Period", "U_DateFrom", "U_DateTo", "U_OrDpPlan", "U_OrDpAct",
                           "U_SpDpPlan", "U_SpDpAct", "U_OrDpArd", "U_SpDpArd"}) {
    columns += column("P", name) + ", ";
  }
  columns += column("P", "U_SpDpKey");
  const auto period = [&](const char* name) { return column("P", name); };
  const std::string to = period("U_DateTo");
  // Joins a period that has no end, ends by the key date or meets KXRunAmountsHeld. For a key date
  // of 30 June, a period ending on 31 July comes only by the last condition. The null test is
  // needed because a comparison with NULL is not true in SQL.
  const std::string decides =
      "(" + to + " IS NULL OR " + to +
      " <= " + HmxUtilities::CNQPersistentOFPR::DateLiteral(serverType, keyDate) + " OR " +
      KXRunAmountsHeld(period) + ")";
  // The conditions on P stand in the join and not in a WHERE, so an asset without a matching
  // period still gives one row, with nulls for P.
  return "SELECT " + columns + " FROM " + masters + " M LEFT JOIN " + periods + " P ON " +
         column("P", "U_AsstNum") + " = " + column("M", "U_AsstNum") + " AND " +
         column("P", "U_FisYear") + " = " + literal + " AND " + column("P", "U_DprArID") + " = " +
         std::to_string(area) + " AND " + decides + " ORDER BY " + column("M", "U_AsstNum") +
         " ASC";
}

std::string KXPlanSlicesStatement(int serverType, const std::string& year) {
  const auto column = [&](const char* name) { return Column(serverType, "A", name); };
  std::string columns;
  for (const char* name : {"U_AsstNum", "U_DprArID", "U_RefFrom", "U_RefTo", "U_PrftCntr",
                           "U_Project", "U_OrDpPlan", "U_SpDpPlan", "U_SpDpKey", "Code"}) {
    columns += column(name) + ", ";
  }
  // In the order of the index on asset and year, so that no server sorts the whole year.
  return "SELECT " + columns + column("U_FisYear") + " FROM " +
         KXSqlTableName(serverType, "@KX_ODPVN") + " A WHERE " + column("U_FisYear") + " = " +
         host::data::QuoteSqlTextFor(year, serverType) + " ORDER BY " + column("U_AsstNum") +
         " ASC";
}

std::string KXAssignmentsStatement(int serverType, bool projects) {
  const auto column = [&](const char* name) { return Column(serverType, "A", name); };
  // Both tables give the same four columns in the same order, so AssignmentOf reads either.
  // U_PosNum settles the order within an asset, which Take keeps.
  return "SELECT " + column("U_AsstNum") + ", " + column("U_FrmDate") + ", " + column("U_ToDate") +
         ", " + column(projects ? "U_PrjCode" : "U_OCRCode") + " FROM " +
         KXSqlTableName(serverType, projects ? "@KX_OPRJ" : "@KX_OOCR") + " A ORDER BY " +
         column("U_AsstNum") + " ASC, " + column("U_PosNum") + " ASC";
}

HRESULT KXForEachAssetPeriods(QELtvbsCOM::ICompany& company, const std::string& year, int area,
                              const CNQDateTime& keyDate, KXRunAssignments assignments,
                              const std::function<HRESULT(const KXRunAssetPeriods&, long)>& step) {
  auto rows = company.GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!rows) throw _com_error(E_FAIL, "No recordset");
  rows->DoQueryForward(KXAssetPeriodsStatement(company.DbServerType(), year, area, keyDate));
  const int type = company.DbServerType();
  std::optional<AssetOrderedRows<KXCostAccountingAssignment>> projects;
  std::optional<AssetOrderedRows<KXCostAccountingAssignment>> rules;
  std::optional<AssetOrderedRows<CodedSlice>> slices;
  // A statement not asked for is never run, and its list in the asset stays empty.
  if (assignments.projects)
    projects.emplace(company, KXAssignmentsStatement(type, true), AssignmentOf);
  if (assignments.rules) rules.emplace(company, KXAssignmentsStatement(type, false), AssignmentOf);
  if (!assignments.planYear.empty())
    slices.emplace(company, KXPlanSlicesStatement(type, assignments.planYear), SliceOf);
  std::vector<CodedSlice> coded;
  const auto handed = [&](KXRunAssetPeriods& asset, long count) {
    if (projects) projects->Take(asset.asset, asset.projects);
    if (rules) rules->Take(asset.asset, asset.rules);
    // Needed besides the clearing in Take, which empties `coded` and not this list.
    asset.slices.clear();
    if (slices) {
      slices->Take(asset.asset, coded);
      // The statement orders by asset alone; area, start and Code are settled here, after which
      // the Code is dropped.
      std::sort(coded.begin(), coded.end(), StoredBefore);
      for (CodedSlice& c : coded) asset.slices.push_back(std::move(c.slice));
    }
    // The statement orders the assets alone, so that the server need not sort each one's rows.
    std::sort(asset.periods.begin(), asset.periods.end(),
              [](const KXRunPeriodRow& a, const KXRunPeriodRow& b) { return a.period < b.period; });
    return step(asset, count);
  };
  KXRunAssetPeriods asset;
  long count = 0;
  for (; !rows->EoF(); rows->MoveNext()) {
    const std::string number = KXTextOf(rows->FieldValue(kAsset));
    // The test for the first row matters for a blank asset number, which would equal the still
    // empty asset.asset and never be started.
    if (count == 0 || number != asset.asset) {
      // An asset is complete only once another number appears. A failed step ends the walk with
      // its result.
      if (count > 0) {
        const HRESULT result = handed(asset, count);
        if (FAILED(result)) return result;
      }
      ++count;
      StartAsset(*rows, asset);
    }
    // A null period marks an asset the join found no period for; it is handed on with an empty
    // list.
    if (!rows->FieldValue(kPeriod).IsNull()) asset.periods.push_back(PeriodOf(*rows));
  }
  // No further number follows the last asset, so it is handed over here. With no assets at all the
  // step is never called and the result is S_OK.
  return count > 0 ? handed(asset, count) : S_OK;
}
