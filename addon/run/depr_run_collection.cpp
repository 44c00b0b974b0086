// The collection step of the depreciation run: the planned depreciation not yet posted per
// asset, the asset's period row updated, and the periods marked as posted.
#include <algorithm>
#include <cstdint>
#include <string>

#include "addon/assets/asset_walk.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "addon/base/messages.h"
#include "addon/hostdata/fiscal_year_cache.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/run/depr_run_engine.h"
#include "addon/run/depr_run_sql_names.h"
#include "addon/run/run_messages.h"
#include "framework/languages.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "platform/com_error.h"

namespace {

// Whether a row's marks differ from its plan (a NULL on either side counts as different).
std::string KXMarksDiffer(int serverType) {
  // The sums statement counts rows with this condition and the period change statement marks rows
  // with it. Both must keep using the same one, since WritePeriodChanges compares the count with
  // the number of rows written.
  const auto column = [&](const char* name) { return KXSqlColumnName(serverType, name); };
  const auto differs = [&](const char* marked, const char* plan) {
    return column(marked) + " <> " + column(plan) + " OR " + column(marked) + " IS NULL OR " +
           column(plan) + " IS NULL";
  };
  return "(" + differs("U_OrDpArd", "U_OrDpPlan") + " OR " + differs("U_SpDpArd", "U_SpDpPlan") +
         ")";
}

}  // namespace

// The plan of the periods up to `period` and, beyond it, what runs marked as taken over there,
// against all the year's posted amounts: a run that posted later periods (its posting period
// after its key date) recorded them in its own posting period's row. A row after the period
// that holds nothing posted or marked adds nothing, and is left out before the sums.
std::string KXSumsStatement(int serverType, const std::string& year, int area, int period) {
  const auto column = [&](const char* name) { return KXSqlColumnName(serverType, name); };
  const std::string number = std::to_string(period);
  const std::string upTo = column("U_Period") + " <= " + number;
  // A sum over nothing but NULL values is NULL; zero keeps the comparisons and the caller's
  // conversion to an amount working.
  const auto sumOf = [](const std::string& value) { return "COALESCE(SUM(" + value + "), 0)"; };
  // With 100 planned in each of periods 1 to 5 and an earlier run that posted all 500 in period 5,
  // a run up to period 3 gets 300 of plan plus 200 of marks against 500 posted, so nothing is
  // open.
  const auto taken = [&](const char* plan, const char* marked) {
    return sumOf("CASE WHEN " + upTo + " THEN " + column(plan) + " ELSE " + column(marked) +
                 " END");
  };
  const auto sum = [&](const char* name) { return sumOf(column(name)); };
  // The CASE has no ELSE, so a row that does not match gives NULL and is not counted. `where` is
  // the comparison with its number, such as " < 3".
  const auto unmarked = [&](const std::string& where) {
    return "COUNT(CASE WHEN " + column("U_Period") + where + " AND " + KXMarksDiffer(serverType) +
           " THEN 1 END)";
  };
  const std::string ordPlan = taken("U_OrDpPlan", "U_OrDpArd");
  const std::string specPlan = taken("U_SpDpPlan", "U_SpDpArd");
  const std::string table = KXSqlTableName(serverType, "@KX_ODPV");
  const std::string masters = KXSqlTableName(serverType, "@KX_OAMD");
  const std::string literal = host::data::QuoteSqlTextFor(year, serverType);
  // For server types 2, 3 and 5 every grouped asset comes back and the caller drops the balanced
  // ones. Elsewhere HAVING drops them, but keeps a balanced asset with unmarked rows up to the
  // period, because the caller must still see it to set marks_apart_.
  const std::string open = serverType == 2 || serverType == 3 || serverType == 5
                               ? ""
                               : " HAVING (" + ordPlan + " != " + sum("U_OrDpAct") + ") OR (" +
                                     specPlan + " != " + sum("U_SpDpAct") + ") OR " +
                                     unmarked(" <= " + number) + " > 0";
  // NULL only for an asset without master record.
  const std::string assetClass = "(SELECT COALESCE(M." + column("U_ItemCode") + ", '') FROM " +
                                 masters + " M WHERE M." + column("U_AsstNum") + " = P." +
                                 column("U_AsstNum") + ") AS ItemCode";
  const std::string decides = "(" + upTo + " OR " + KXRunAmountsHeld(column) + ")";
  // The caller reads these columns by position, 0 for the asset to 7 for MarkAt, so their order
  // here is fixed. MarksBefore and MarkAt are counted apart because the write of an asset matches
  // its period row in any case and needs only the number of the others.
  return "SELECT " + column("U_AsstNum") + ", " + ordPlan + " AS SumOrdPlan, " + sum("U_OrDpAct") +
         " AS SumOrdAct, " + specPlan + " AS SumSpPlan, " + sum("U_SpDpAct") + " AS SumSpAct, " +
         assetClass + ", " + unmarked(" < " + number) + " AS MarksBefore, " +
         unmarked(" = " + number) + " AS MarkAt FROM " + table + " P WHERE " + column("U_FisYear") +
         " = " + literal + " AND " + column("U_DprArID") + " = " + std::to_string(area) + " AND " +
         decides + " GROUP BY " + column("U_AsstNum") + open + " ORDER BY " + column("U_AsstNum") +
         " ASC ";
}

// The mark statement of the year and area up to the period, in the company's dialect. A row
// already marked is left alone: its page is not written again.
std::string KXMarkPostedStatement(int serverType, const std::string& year, int area, int period) {
  // Marking copies the plan into the marks and leaves the posted amounts alone, so it can follow
  // or precede the writes that add to them.
  const auto column = [&](const char* name) { return KXSqlColumnName(serverType, name); };
  const std::string table = KXSqlTableName(serverType, "@KX_ODPV");
  const std::string literal = host::data::QuoteSqlTextFor(year, serverType);
  return "UPDATE " + table + " SET " + column("U_OrDpArd") + " = " + column("U_OrDpPlan") + ", " +
         column("U_SpDpArd") + " = " + column("U_SpDpPlan") + " WHERE " + column("U_FisYear") +
         " = " + literal + " AND " + column("U_DprArID") + " = " + std::to_string(area) + " AND " +
         column("U_Period") + " <= " + std::to_string(period) + " AND " + KXMarksDiffer(serverType);
}

// Builds the one UPDATE that adds an asset's amounts to its period row and, when asked, marks its
// rows up to that period. The value of marksBefore chooses the form. With period 3, kKXMarkedApart
// changes row 3 without marking it, 0 changes and marks row 3, and 2 also marks the two rows
// before it whose marks differ from their plan.
std::string KXPeriodChangeStatement(int serverType, const std::string& year, int area,
                                    const KXPeriodRowChange& change) {
  const auto column = [&](const char* name) { return KXSqlColumnName(serverType, name); };
  const auto text = [&](const std::string& value) {
    return host::data::QuoteSqlTextFor(value, serverType);
  };
  const std::string period = column("U_Period") + " = " + std::to_string(change.period);
  // Zero still means marking: the period row itself is marked although no row before it needs it.
  const bool marks = change.marksBefore != kKXMarkedApart;
  const bool marksBefore = change.marksBefore > 0;
  // Rows before the period, matched to be marked, keep what they hold but their marks.
  const auto atPeriod = [&](const char* name, const std::string& value) {
    return column(name) + " = " +
           (marksBefore
                ? "CASE WHEN " + period + " THEN " + value + " ELSE " + column(name) + " END"
                : value);
  };
  const auto added = [&](const char* name, const CNQCurrency& amount) {
    // The amount is added to what the row holds, so executing the statement twice would post it
    // twice.
    return atPeriod(name, "ROUND(" + column(name) + " + " + amount.ToBSTR() + ", 2)");
  };
  const std::string table = KXSqlTableName(serverType, "@KX_ODPV");
  std::string statement = "UPDATE " + table + " SET " + added("U_OrDpAct", change.ordinary) + ", " +
                          added("U_SpDpAct", change.special) + ", " +
                          atPeriod("U_SpDpKey", text(change.specKey));
  // Needs no CASE on the period: every row the WHERE clause matches in this form is to be marked.
  if (marks) {
    statement += ", " + column("U_OrDpArd") + " = " + column("U_OrDpPlan") + ", " +
                 column("U_SpDpArd") + " = " + column("U_SpDpPlan");
  }
  statement += " WHERE " + column("U_AsstNum") + " = " + text(change.asset) + " AND " +
               column("U_FisYear") + " = " + text(year) + " AND " + column("U_DprArID") + " = " +
               std::to_string(area) + " AND ";
  // The period row is matched even when its marks already equal its plan, since it must take the
  // amounts. Earlier rows that are already marked stay unmatched, which keeps the number of
  // written rows at marksBefore plus one.
  if (marksBefore) {
    return statement + column("U_Period") + " <= " + std::to_string(change.period) + " AND (" +
           period + " OR " + KXMarksDiffer(serverType) + ")";
  }
  return statement + period;
}

// Succeeds only when every asset class has the area and has it active. The first class that does
// not ends the check with a message naming it, and a register without asset classes fails as well.
HRESULT CKXDepreciationRunEngine::IsDeprAreaActive(int area) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::IsDeprAreaActive", GetLogContext(),
                                     false, S_OK);
  // The classes are loaded on first need and kept in the engine.
  if (!asset_classes_) LoadSettings(scope);
  if (asset_classes_->First() != S_OK) {
    scope.LogError("Asset Class does not exist.");
    SetLastError(E_FAIL, "Asset Class does not exist.");
    return scope.SetReturnValue(E_FAIL);
  }
  for (; !asset_classes_->EoF(); asset_classes_->Next()) {
    CKXAssetClassesCntrEvalParams params;
    const std::string code = asset_classes_->GetItemCode();
    // Zero stands for a class that passes; otherwise this is both the error code and the number of
    // the text shown to the user.
    long message = 0;
    if (!asset_classes_->GetEvalParams(area, params)) {
      scope.LogError("Depr. area %d has not been assigned to asset class %s ", area, code);
      message = kxmsg::kAreaNotInClass;
    } else if (!params.GetActive()) {
      scope.LogError("Depr. area %d has not been active for asset class %s ", area, code);
      message = kxmsg::kAreaInactiveInClass;
    }
    if (message != 0) {
      CNQBSTR text;
      text.Format(nq::UserLanguage(), message, area, code);
      SetLastError(message, text.str());
      return scope.SetReturnValue(E_FAIL);
    }
  }
  return scope.SetReturnValue(S_OK);
}

// Checks the area first, then lets one of two variants compute the open amounts. Both pass each
// asset that has something to post to `take` as soon as it is computed, and both stop at the first
// failure, so `take` may already have received rows when this returns an error.
HRESULT CKXDepreciationRunEngine::CollectDeprValues(const CKXDeprRunParams& params,
                                                    CKXBoFixedAssets& assets,
                                                    CKXDeprRunValues& values,
                                                    const KXDeprRunRowTaker& take) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::CollectDeprValues", GetLogContext(),
                                     false, S_OK);
  if (FAILED(IsDeprAreaActive(params.GetDprArID()))) {
    scope.LogError("IsDeprAreaActive() failed. Abort run.");
    return scope.SetReturnValue(E_FAIL);
  }
  const HRESULT collected = Summarises(params)
                                ? collectDeprValuesWithCA(params, assets, values, take)
                                : collectDeprValuesWithoutCA(params, values, take);
  return scope.SetReturnValue(collected);
}

void CKXDepreciationRunEngine::MarkPeriodsPosted(const CKXDeprRunParams& params) {
  // A summarised run collects the periods that end by the key date (CollectAssetWithCA), also
  // those after its posting period; the other run the periods up to its posting period.
  const bool summarise = Summarises(params);
  // The year and the last period must come from the same variant as the collection did; otherwise
  // periods would be marked that were not collected, or collected ones left open for the next run.
  const std::string& year = summarise ? params.GetToFisYear() : params.GetFisYear();
  const int upToPeriod = summarise ? LastPeriodByKeyDate(params) : params.GetPeriod();
  auto recordset =
      GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_FAIL, "No recordset");
  WritePeriodAmounts(*recordset, KXMarkPostedStatement(GetCompany()->DbServerType(), year,
                                                      params.GetDprArID(), upToPeriod));
}

// Returns the highest period number of the "to" year whose end is not after the key date, or 0
// when there is none. With monthly periods and a key date of 31 March it is 3, as a period ending
// on the key date itself counts.
int CKXDepreciationRunEngine::LastPeriodByKeyDate(const CKXDeprRunParams& params) {
  const auto year = GetFiscalYearByCategory(GetCompany(), params.GetToFisYear());
  if (!year) throw _com_error(E_FAIL, "No fiscal year " + params.GetToFisYear());
  long last = 0;
  HmxUtilities::CboOFPR period;
  // The loop ends when GetPeriodAt finds no period at the index. The maximum is taken so that the
  // result does not depend on the order of the periods.
  for (int i = 0; year->GetPeriodAt(i, period); ++i) {
    if (!(period.GetTRefDate() > params.GetKeyDate())) last = std::max(last, period.GetSubNum());
  }
  return static_cast<int>(last);
}

HRESULT CKXDepreciationRunEngine::FailAsset(const CLogScope& scope, const std::string& text) {
  // The text goes in as an argument, not as the format, because it can hold an asset number with a
  // percent sign.
  scope.LogError("%s", text);
  SetLastError(E_FAIL, text);
  return E_FAIL;
}

// Takes one summed row per asset from KXSumsStatement and compares plan with posted amounts. No
// single periods are seen here, so the values carry no cost-accounting slices, and a missing
// period row shows only when WritePeriodChanges writes.
HRESULT CKXDepreciationRunEngine::collectDeprValuesWithoutCA(const CKXDeprRunParams& params,
                                                             CKXDeprRunValues& values,
                                                             const KXDeprRunRowTaker& take) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::collectDeprValuesWithoutCA",
                                     GetLogContext(), false, S_OK);
  QELtvbsCOM::ICompany& company = *GetCompany();
  // The progress counts through the register; the rows come one at a time, never held whole.
  const long total = KXCountAssets(GetCompany());
  auto recordset = company.GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_FAIL, "No recordset");
  recordset->DoQueryForward(KXSumsStatement(company.DbServerType(), params.GetFisYear(),
                                            params.GetDprArID(), params.GetPeriod()));
  long count = 0;
  for (; !recordset->EoF(); recordset->MoveNext()) {
    ++count;
    const std::string asset = KXTextOf(recordset->FieldValue(0));
    const KXDeprRunSums sums{
        CNQCurrency(recordset->FieldValue(1).ToDouble()),
        CNQCurrency(recordset->FieldValue(2).ToDouble()),
        CNQCurrency(recordset->FieldValue(3).ToDouble()),
        CNQCurrency(recordset->FieldValue(4).ToDouble()),
    };
    scope.LogDbg0("%d assets processed in collectDeprValuesWithoutCA", count);
    if (ProgressDue()) {
      CNQBSTR progress;
      progress.Format(nq::UserLanguage(), kxmsg::kComputingAmountPosted, asset);
      // Progress stays within 90: the 50th of 200 assets shows 22. The count is capped at the
      // total, and a total of zero avoids the division.
      ShowProgress(progress.str(), total > 0 ? std::min(count, total) * 90 / total : 90, false);
    }
    const long marksBefore = recordset->FieldValue(6).ToLong();
    // Ordinary and special depreciation are compared apart, so that a surplus in one cannot hide
    // an equal shortage in the other.
    if (sums.OrdPlan == sums.OrdPosted && sums.SpecPlan == sums.SpecPosted) {
      scope.LogDbg0("No value to be posted for asset %s.", asset);
      // Rows to mark of an asset that posts nothing are marked with the year's.
      if (marksBefore > 0 || recordset->FieldValue(7).ToLong() > 0) marks_apart_ = true;
      continue;
    }
    const _variant_t assetClass = recordset->FieldValue(5);
    if (assetClass.IsNull()) {
      // One failing asset stops the run with a message naming it.
      return scope.SetReturnValue(
          FailAsset(scope, "Failed to read values of asset " + asset + "."));
    }
    // Emptied for every asset to keep memory flat. The row given to `take` therefore lasts only
    // until the next asset, and whatever is to be kept must be copied.
    values.RemoveAll();
    const long index = values.Add(asset, KXTextOf(assetClass), params, sums);
    if (index < 0) {
      return scope.SetReturnValue(
          FailAsset(scope, "Adding of planned/actual depreciation failed!"));
    }
    // The period row is found when the write adds the amounts to it; the write marks the
    // asset's rows up to it unless the period row is in another year than the marks.
    const HRESULT taken =
        take(values.GetItem(index), params.GetPeriod(), "",
             params.GetFisYear() == params.GetToFisYear() ? marksBefore : kKXMarkedApart);
    if (FAILED(taken)) return scope.SetReturnValue(taken);
  }
  return scope.GetReturnValue();
}

// Shared by the computation, when an asset has no row for its period, and by the write, when the
// number of rows written is not the expected one. The last error carries the message number, while
// the result is always E_FAIL.
HRESULT CKXDepreciationRunEngine::NoPeriodRow(const CLogScope& scope,
                                              const CKXDeprRunParams& params,
                                              const std::string& asset) {
  scope.LogError("No entry for current period! DprArea=%d, Period=%d.", params.GetDprArID(),
                 params.GetToPeriod());
  CNQBSTR text;
  text.Format(nq::UserLanguage(), kxmsg::kNoPlannedPeriodValues, asset, params.GetDprArID(),
              params.GetToPeriod());
  SetLastError(kxmsg::kNoPlannedPeriodValues, text.str());
  return E_FAIL;
}

// Writes nothing to the database: it checks that the period row is among those read and passes the
// values on to `take`. kKXMarkedApart leaves the marks of a summarised run to the one statement
// for the whole year.
HRESULT CKXDepreciationRunEngine::UpdatePeriodRow(const KXRunAssetPeriods& asset,
                                                  const CKXDeprRunParams& params,
                                                  const CKXDeprRunPostingDetailCntr& row,
                                                  long period, const std::string& specKey,
                                                  const KXDeprRunRowTaker& take) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::UpdatePeriodRow", GetLogContext(),
                                     false, S_OK);
  const bool found = std::any_of(asset.periods.begin(), asset.periods.end(),
                                 [&](const KXRunPeriodRow& p) { return p.period == period; });
  if (!found) return scope.SetReturnValue(NoPeriodRow(scope, params, row.GetAsstNum()));
  return scope.SetReturnValue(take(row, period, specKey, kKXMarkedApart));
}

// Writes the kept rows to the period table, one statement per asset, and stops at the first that
// fails or touches an unexpected number of rows. Nothing is undone here, so rows written before
// the failure remain unless the caller rolls them back.
HRESULT CKXDepreciationRunEngine::WritePeriodChanges(const CKXDeprRunParams& params,
                                                     const CKXDeprRunAssetRows& rows) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::WritePeriodChanges",
                                     GetLogContext(), false, S_OK);
  // Each row is written by its key where it stands, without reading it first: the open plan
  // is as it was when the run was computed (RecheckComputation).
  QELtvbsCOM::ICompany& company = *GetCompany();
  auto recordset = company.GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_FAIL, "No recordset");
  const HRESULT written = rows.ForEachPage([&](const CKXDeprRunAssetRows::Page& page) {
    for (const KXDeprRunAssetRow& asset : page) {
      // The credit amounts of the run row are what the period row gains: ordinary depreciation
      // from GetCredit, special from GetCredSpDp.
      const KXPeriodRowChange change{asset.row.GetAsstNum(),  asset.period,  asset.row.GetCredit(),
                                     asset.row.GetCredSpDp(), asset.specKey, asset.marksBefore};
      // Taken directly before the statement, so that the difference afterwards is this statement's
      // rows alone.
      const std::uint64_t before = company.TableWriteCount("@KX_ODPV");
      const HRESULT result = WritePeriodAmounts(
          *recordset, KXPeriodChangeStatement(company.DbServerType(), params.GetToFisYear(),
                                              params.GetDprArID(), change));
      if (FAILED(result)) {
        SetLastError(result, "The period values of asset " + change.asset + " cannot be written");
        return result;
      }
      // The period row and the rows before it that were to be marked; the open plan is as
      // computed, so a count apart from that is a period row that is not there.
      const long marked = std::max(asset.marksBefore, 0L);
      if (company.TableWriteCount("@KX_ODPV") != before + 1 + marked) {
        return NoPeriodRow(scope, params, change.asset);
      }
    }
    return S_OK;
  });
  if (FAILED(written)) return scope.SetReturnValue(written);
  // The statements changed the rows directly in the database, so records cached earlier could
  // still show the old amounts.
  Persistence::CDBRecordCache::FlushAllCaches();
  return scope.GetReturnValue();
}

// --- the summarised variant -------------------------------------------------------------------

HRESULT CKXDepreciationRunEngine::collectDeprValuesWithCA(const CKXDeprRunParams& params,
                                                          CKXBoFixedAssets& assets,
                                                          CKXDeprRunValues& values,
                                                          const KXDeprRunRowTaker& take) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::collectDeprValuesWithCA",
                                     GetLogContext(), false, S_OK);
  PlanSplitSettings split;
  const HRESULT prepared = PreparePlanSplit(params, split);
  if (FAILED(prepared)) return scope.SetReturnValue(prepared);
  const long total = KXCountAssets(GetCompany());
  // The register comes one asset at a time with its period rows, never held whole.
  const auto step = [&](const KXRunAssetPeriods& asset, long count) {
    if (ProgressDue()) {
      CNQBSTR progress;
      progress.Format(nq::UserLanguage(), kxmsg::kComputingAmountPosted, asset.asset);
      ShowProgress(progress.str(), total > 0 ? std::min(count, total) * 90 / total : 90, false);
    }
    // The split comes before the collection, which looks up planned sub-ranges of divided periods
    // when it slices the open amounts.
    const HRESULT splitted = SplitAssetPlan(params, split, asset.asset, &asset.slices);
    if (FAILED(splitted)) return splitted;
    return CollectAssetWithCA(params, asset, assets, values, take);
  };
  // Only what the run needs is read with the assets: assignments of the kinds it sums by, and plan
  // slices only when the split has a plan year.
  const KXRunAssignments assignments{params.GetSumByProject(), params.GetSumByDistrRule(),
                                     split.planYear ? split.planYear->GetCategory() : ""};
  return scope.SetReturnValue(KXForEachAssetPeriods(*GetCompany(), params.GetToFisYear(),
                                                    params.GetDprArID(), params.GetKeyDate(),
                                                    assignments, step));
}

// Works out one asset's open amounts twice: as totals for the run row and period by period as
// slices for the entry. If periods 1 to 5 of 100 each were posted as 500 in period 5 and the plan
// of period 2 then rises to 120, a run up to period 3 finds 520 against 500 in total and one slice
// of 20 in period 2.
HRESULT CKXDepreciationRunEngine::CollectAssetWithCA(const CKXDeprRunParams& params,
                                                     const KXRunAssetPeriods& asset,
                                                     CKXBoFixedAssets& accounts,
                                                     CKXDeprRunValues& values,
                                                     const KXDeprRunRowTaker& take) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::CollectAssetWithCA",
                                     GetLogContext(), false, S_OK);
  const std::string& number = asset.asset;
  if (!asset.hasPostings) {
    scope.LogDbg0("Skip asset %s.", number);
    return scope.SetReturnValue(S_OK);
  }
  KXDeprRunSums sums;
  std::string specKey;
  // Stays 0 when no period ends by the key date. If amounts are open all the same, UpdatePeriodRow
  // looks for period 0 and fails when there is no such row.
  long lastPeriod = 0;
  CNQDateTime lastFrom;
  CNQDateTime lastTo;
  CNQCurrency slicedOrd;
  CNQCurrency slicedSpec;
  CostAccountingPairArray slices;
  KXCDTN_Array determination;
  values.GetAccountsExternal(asset.assetClass, params.GetDprArID(), determination);
  for (const KXRunPeriodRow& row : asset.periods) {
    // Rows after the key date count in the totals only. They give no slice and never become the
    // period that takes the amounts.
    if (row.to > params.GetKeyDate()) {
      // A run posted in a later period took over periods up to it and recorded them in its
      // posting period's row: what it posted of this run's periods is what it posted less
      // what it marked here.
      sums.OrdPlan += row.ordTaken;
      sums.OrdPosted += row.ordPosted;
      sums.SpecPlan += row.specTaken;
      sums.SpecPosted += row.specPosted;
      continue;
    }
    // The rows come in the order of periods, so after the loop these hold the latest collected
    // period, even if that one has nothing open.
    lastPeriod = row.period;
    lastFrom = row.from;
    lastTo = row.to;
    sums.OrdPlan += row.ordPlan;
    sums.OrdPosted += row.ordPosted;
    sums.SpecPlan += row.specPlan;
    sums.SpecPosted += row.specPosted;
    // The first key found among the collected periods is kept, and it is the one written to the
    // last period's row.
    if (specKey.empty()) specKey = row.specKey;
    // Fully taken over, so nothing to slice; its amounts are already in the totals above.
    if (row.ordPlan == row.ordTaken && row.specPlan == row.specTaken) continue;
    if (FAILED(SliceOpenAmounts(asset, row, determination, params, accounts, slices))) {
      return scope.SetReturnValue(FailAsset(scope, "No planned amounts in the divided period " +
                                                       std::to_string(row.period) + " of asset " +
                                                       number + "."));
    }
    // The row's whole open amount counts as sliced, so that the rest below is only what the rows'
    // marks do not explain.
    slicedOrd += row.ordPlan - row.ordTaken;
    slicedSpec += row.specPlan - row.specTaken;
  }
  // Compared only after all rows, since amounts posted in a later row can settle the plan of an
  // earlier one.
  if (sums.OrdPlan == sums.OrdPosted && sums.SpecPlan == sums.SpecPosted) {
    scope.LogDbg0("No value to be posted for asset %s.", number);
    return scope.SetReturnValue(S_OK);
  }
  // A period whose plan changed after a run posted it leaves the periods' open amounts apart
  // from the asset's open total: the last period collected takes the difference, so that the
  // entry posts what the run rows record.
  const CNQCurrency ordRest = sums.OrdPlan - sums.OrdPosted - slicedOrd;
  const CNQCurrency specRest = sums.SpecPlan - sums.SpecPosted - slicedSpec;
  if (!ordRest.IsZero() || !specRest.IsZero()) {
    AppendCostAccountingSlices(slices, lastFrom, lastTo, determination, params, ordRest, specRest,
                               asset, accounts);
  }
  values.RemoveAll();
  const long index = values.Add(number, asset.assetClass, params, sums);
  if (index < 0) {
    return scope.SetReturnValue(FailAsset(scope, "Adding of planned/actual depreciation failed!"));
  }
  // Copied before the row is handed on, as `take` receives the item with its slices.
  values.GetItem(index).CostAccountingSlices.Copy(slices);
  return scope.SetReturnValue(
      UpdatePeriodRow(asset, params, values.GetItem(index), lastPeriod, specKey, take));
}

// The open amounts of one period row into slices: by the period's planned sub-ranges when a
// plan slice boundary divides it (G/L area only), else by the period's own dates.
HRESULT CKXDepreciationRunEngine::SliceOpenAmounts(
    const KXRunAssetPeriods& asset, const KXRunPeriodRow& row, const KXCDTN_Array& determination,
    const CKXDeprRunParams& params, CKXBoFixedAssets& accounts, CostAccountingPairArray& slices) {
  // Can be negative when the plan was lowered after it was taken over; the slices then carry the
  // reduction.
  const CNQCurrency ordinaryOpen = row.ordPlan - row.ordTaken;
  const CNQCurrency specialOpen = row.specPlan - row.specTaken;
  const int area = params.GetDprArID();
  // Sub-ranges are looked up only for the area in gl_area_. Any other area, and a period without
  // an entry, has -1 and becomes one piece over the period's own dates.
  const int entry = area == gl_area_
                        ? amounts_by_key_.FindKey(CKXDeprKeyByPeriod(asset.asset, area, row.period))
                        : -1;
  if (entry < 0) {
    AppendCostAccountingSlices(slices, row.from, row.to, determination, params, ordinaryOpen,
                               specialOpen, asset, accounts);
    return S_OK;
  }
  const DeprValueArray& ranges = amounts_by_key_.GetRangesAt(entry);
  // The sub-ranges hold planned amounts, so they can be used as they stand only while nothing of
  // the period has been taken over.
  const bool nothingTaken = row.ordTaken.IsZero() && row.specTaken.IsZero();
  bool found = false;
  for (int i = 0; i < ranges.GetSize(); ++i) {
    const CKXDeprValueInTimeRange& range = ranges.GetAt(i);
    // An empty sub-range gives no slice and does not count as found; it also cannot set the start
    // of the single slice made below.
    if (range.GetAmount().IsZero() && range.GetAmount2().IsZero()) continue;
    // Take sub-ranges of 40 for days 1 to 15 and 60 for days 16 to 31. With nothing taken they
    // give two slices of 40 and 60; with 30 taken they give one slice of 70 from day 1 to day 31.
    if (nothingTaken) {
      AppendCostAccountingSlices(slices, range.GetDateFrom(), range.GetDateTo(), determination,
                                 params, range.GetAmount(), range.GetAmount2(), asset, accounts);
    } else if (!found) {
      // The marks do not tell which sub-range was taken over, so the whole open amount goes once,
      // from the first sub-range with an amount to the end of the period.
      AppendCostAccountingSlices(slices, range.GetDateFrom(), row.to, determination, params,
                                 ordinaryOpen, specialOpen, asset, accounts);
    }
    found = true;
  }
  // The caller comes here only with an open amount, so finding no sub-range with an amount means
  // the plan and its split disagree, and the asset fails.
  return found ? S_OK : E_FAIL;
}

// Divides the dates by the asset's cost-accounting assignments and spreads both amounts over the
// resulting parts, which are added to those already in `slices`.
void CKXDepreciationRunEngine::AppendCostAccountingSlices(
    CostAccountingPairArray& slices, const CNQDateTime& from, const CNQDateTime& to,
    const KXCDTN_Array& determination, const CKXDeprRunParams& params, const CNQCurrency& ordinary,
    const CNQCurrency& special, const KXRunAssetPeriods& asset, CKXBoFixedAssets& accounts) {
  const std::string& ordinaryAccount = determination.Get(kxCdtnAcOrd);
  const std::string& specialAccount = determination.Get(kxCdtnAcSp);
  // Many assets share the same two accounts, so their defaults are fetched once per pair. The key
  // leaves out the two sum-by settings, so an entry holds only for runs that have the same ones.
  auto defaults = cost_defaults_.find({ordinaryAccount, specialAccount});
  if (defaults == cost_defaults_.end()) {
    defaults = cost_defaults_
                   .emplace(std::make_pair(ordinaryAccount, specialAccount),
                            accounts.GetCostAccountingDefaults(ordinaryAccount, specialAccount,
                                                               params.GetSumByProject(),
                                                               params.GetSumByDistrRule()))
                   .first;
  }
  CostAccountingPairArray source;
  // A null list stands for a kind the run does not sum by, as opposed to an empty list, which is
  // an asset without assignments of that kind.
  KXCostAccountingSlices(from, to, defaults->second,
                         params.GetSumByProject() ? &asset.projects : nullptr,
                         params.GetSumByDistrRule() ? &asset.rules : nullptr, source);
  slices.SplitAndAppend(ordinary, special, source);
}
