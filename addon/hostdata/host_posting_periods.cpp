/*
 * Reads posting periods from OFPR in two ways. The SQL reader builds a statement for the company's
 * server type, runs it on its one recordset and turns rows into period records; a search by date
 * first finds the category and then loads that category's periods. The collection loads OFPR rows
 * through a column table instead, optionally filtered by status. Since the reader's methods share
 * the recordset, each query replaces the result of the one before.
 */
#include "addon/hostdata/host_posting_periods.h"

#include <memory>
#include <string>

#include "addon/base/common.h"
#include "framework/conditions.h"
#include "framework/log.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"

using Persistence::CConditions;

namespace HmxUtilities {

namespace {

// Uses the same KXOleDate conversion that the collection's column table names for its date
// columns.
CNQDateTime DateOf(const _variant_t& value) { return KXOleDate::Read(value); }

}  // namespace

// Searches in the order of appending, so the first of two equal numbers wins. The pointer leads
// into the vector and is no longer valid once a period is appended or the map is cleared.
const CboOFPR* TKXMapPeriods::Find(long subNum) const {
  for (const auto& [key, period] : entries_) {
    if (key == subNum) return &period;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// CNQPersistentOFPR

CNQPersistentOFPR::CNQPersistentOFPR(const std::shared_ptr<QELtvbsCOM::ICompany>& company)
    : company_(company),
      recordset_(company->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset)),
      server_type_(company->DbServerType()) {}

CNQPersistentOFPR::~CNQPersistentOFPR() = default;

// The inner join supplies SubType and PeriodNum, which ReadPeriodRow needs; a period whose
// category has no row in OACP is therefore not found.
std::string CNQPersistentOFPR::KeyQuery(int serverType, long absEntry) {
  const std::string key = std::to_string(absEntry);
  if (serverType == QELtvbsCOM::kServerTypeQuoted) {
    return "SELECT T1.*,T2.\"SubType\",T2.\"PeriodNum\" FROM OFPR T1 INNER JOIN OACP T2 ON "
           "T1.\"Category\" = T2.\"PeriodCat\" WHERE (T1.\"AbsEntry\"=" +
           key + ")";
  }
  return "SELECT T1.*,T2.SubType,T2.PeriodNum FROM OFPR T1 INNER JOIN OACP T2 ON T1.Category = "
         "T2.PeriodCat WHERE (T1.AbsEntry=" +
         key + ")";
}

// Both bounds count, so a date equal to F_RefDate or T_RefDate is found. The literal goes into the
// statement as it is and has to be a finished SQL expression from DateLiteral.
std::string CNQPersistentOFPR::DateQuery(int serverType, const std::string& dateLiteral) {
  if (serverType == QELtvbsCOM::kServerTypeQuoted) {
    return "SELECT \"Category\" from OFPR WHERE (\"F_RefDate\" <= " + dateLiteral +
           ") AND (\"T_RefDate\" >= " + dateLiteral + ")";
  }
  return "SELECT T1.Category from OFPR T1 WHERE (T1.F_RefDate <= " + dateLiteral +
         ") AND (T1.T_RefDate >= " + dateLiteral + ")";
}

std::string CNQPersistentOFPR::CategoryQuery(int serverType, const std::string& category) {
  // A quote inside the category would otherwise end the SQL text early.
  const std::string text = host::data::EscapeSqlText(category);
  switch (serverType) {
    case QELtvbsCOM::kServerTypeQuoted:
      // The order by F_RefDate is part of the contract here and in the other cases:
      // CboFisYear::InitFiscalYear takes the year's start from the first period and its end from
      // the last.
      return "SELECT T1.*,T2.\"SubType\",T2.\"PeriodNum\" FROM OFPR T1 INNER JOIN OACP T2 ON "
             "T1.\"Category\" = T2.\"PeriodCat\" WHERE T1.\"Category\" = '" +
             text + "' ORDER BY T1.\"F_RefDate\"";
    case QELtvbsCOM::kServerTypeFetchFirst:
    case QELtvbsCOM::kServerTypeRowCount:
      return "SELECT T1.*,T2.SubType,T2.PeriodNum FROM OFPR T1 INNER JOIN OACP T2 ON "
             "T1.Category = T2.PeriodCat WHERE T1.Category = '" +
             text + "' ORDER BY T1.F_RefDate";
    default:
      // The N prefix makes the literal Unicode, so characters outside the database's code page
      // survive the comparison.
      return "SELECT T1.*,T2.SubType,T2.PeriodNum FROM OFPR T1 INNER JOIN OACP T2 ON "
             "T1.Category = T2.PeriodCat WHERE T1.Category = N'" +
             text + "' ORDER BY T1.F_RefDate";
  }
}

std::string CNQPersistentOFPR::DateLiteral(int serverType, const CNQDateTime& date) {
  switch (serverType) {
    case QELtvbsCOM::kServerTypeFetchFirst:
      return "TIMESTAMP_ISO('" + date.GetDateAsBSTR_ISO8601() + "')";
    case QELtvbsCOM::kServerTypeQuoted:
      return "TIMESTAMP('" + date.GetDateASBSTR_ISO_WithTime() + "')";
    default:
      // The style argument fixes how the text is read, so the session's date format has no
      // influence.
      return "CONVERT(datetime,'" + date.GetDateAsBSTR() + "',112)";
  }
}

std::string CNQPersistentOFPR::GetDateLiteral(const CNQDateTime& date) const {
  return DateLiteral(server_type_, date);
}

// Reads the row the recordset stands on and does not move it; positioning is up to the caller. The
// statement must deliver the columns of both OFPR and OACP, as KeyQuery and CategoryQuery do; the
// result of DateQuery holds the category alone.
bool CNQPersistentOFPR::ReadPeriodRow(CboOFPR& period) {
  if (recordset_->RecordCount() == 0) return false;
  period.SetAbsEntry(recordset_->FieldValue("AbsEntry").ToLong());
  period.SetCode(recordset_->FieldValue("Code").ToString());
  period.SetName(recordset_->FieldValue("Name").ToString());
  period.SetCategory(recordset_->FieldValue("Category").ToString());
  period.SetSubNum(recordset_->FieldValue("SubNum").ToLong());
  period.SetSubType(recordset_->FieldValue("SubType").ToString());
  period.SetPeriodNum(recordset_->FieldValue("PeriodNum").ToLong());
  period.SetFRefDate(DateOf(recordset_->FieldValue("F_RefDate")));
  period.SetTRefDate(DateOf(recordset_->FieldValue("T_RefDate")));
  period.SetFDueDate(DateOf(recordset_->FieldValue("F_DueDate")));
  period.SetTDueDate(DateOf(recordset_->FieldValue("T_DueDate")));
  period.SetPeriodStat(recordset_->FieldValue("PeriodStat").ToString());
  return true;
}

HRESULT CNQPersistentOFPR::GetByKey(long absEntry, CboOFPR& period) {
  CLogBase<CReturnValue<long>> scope("CNQPersistentOFPR::GetByKey", GetLogContext(), false, S_OK);
  const std::string sql = KeyQuery(server_type_, absEntry);
  scope.LogDbg0("SQL: \"%s\"\n", sql);
  recordset_->DoQuery(sql);
  // The result is not passed on, so a missing key looks like success. A caller that passes a new
  // record can tell by AbsEntry, which then is still 0.
  ReadPeriodRow(period);
  return scope.GetReturnValue();
}

HRESULT CNQPersistentOFPR::GetFiscalYearsByDate(const CNQDateTime& date, TKXMapPeriods& periods) {
  CLogBase<CReturnValue<long>> scope("CNQPersistentOFPR::GetFiscalYearsByDate", GetLogContext(),
                                     false, S_OK);
  // No period holds the absence of a date (and no date literal can be built of it).
  if (date.IsNull() || !date.IsValid()) return scope.SetReturnValue(E_PENDING);
  recordset_->DoQuery(DateQuery(server_type_, GetDateLiteral(date)));
  if (recordset_->RecordCount() == 0) {
    scope.LogDbg0("No period selected from OFPR.");
    return scope.SetReturnValue(E_PENDING);
  }
  recordset_->MoveFirst();
  // Copied out before the next call, because GetFiscalYearByCategory runs its own query on the
  // same recordset.
  const std::string category = recordset_->FieldValue("Category").ToString();
  return scope.SetReturnValue(GetFiscalYearByCategory(category, periods));
}

HRESULT CNQPersistentOFPR::GetFiscalYearByCategory(const std::string& category,
                                                   TKXMapPeriods& periods) {
  CLogBase<CReturnValue<long>> scope("CNQPersistentOFPR::GetFiscalYearByCategory", GetLogContext(),
                                     false, S_OK);
  return scope.SetReturnValue(
      FillFiscalYearsFromRecordSet(CategoryQuery(server_type_, category), periods));
}

// Appends without clearing, so periods already in the map stay in front of the new ones. An empty
// result returns E_PENDING before anything is appended.
HRESULT CNQPersistentOFPR::FillFiscalYearsFromRecordSet(const std::string& sql,
                                                        TKXMapPeriods& periods) {
  CLogBase<CReturnValue<long>> scope("CNQPersistentOFPR::FillFiscalYearsFromRecordSet",
                                     GetLogContext(), false, S_OK);
  scope.LogDbg0("SQL: \"%s\"\n", sql);
  recordset_->DoQuery(sql);
  const int count = recordset_->RecordCount();
  if (count == 0) {
    scope.LogDbg0("No periods selected from OFPR.");
    return scope.SetReturnValue(E_PENDING);
  }
  recordset_->MoveFirst();
  for (int i = 0; i < count && !recordset_->EoF(); ++i) {
    // A new record per row keeps values of the previous row from carrying over.
    CboOFPR period;
    ReadPeriodRow(period);
    // Rows with an equal SubNum are all kept; Find then gives the earliest by date when the map
    // was empty before.
    periods.Append(period.GetSubNum(), period);
    recordset_->MoveNext();
  }
  return scope.GetReturnValue();
}

// ---------------------------------------------------------------------------------------------
// CHMXboFisYearsPCol

CHMXboFisYearsPCol::CHMXboFisYearsPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                       bool restrict) {
  Connect(company, "OFPR", false);
  SetCorrelationName("A");
  SetKeysOnly(false);
  // Stays null without `restrict`, and Load then gets no filter.
  std::unique_ptr<CConditions> conditions;
  if (restrict) {
    conditions = GetConditionsFromKeyFields(Persistence::TyFieldConditions{
        {"PeriodStat", Persistence::nqCondNotEqual, _variant_t("S")}});
  }
  Load({"AbsEntry"}, conditions.get());
  // The conditions are removed only after Load has used them through the raw pointer.
  if (conditions) CConditions::Remove(conditions);
}

CHMXboFisYearsPCol::~CHMXboFisYearsPCol() = default;

namespace {

using PeriodRow = CHMXboFisYearsCntr;
using PeriodFields = KXFields<PeriodRow>;
// Each entry has a setter and no getter, as the columns are only read. PeriodStat has no entry
// although the filter uses it, so a container filled through this table keeps an empty status and
// IsLocked answers false.
constexpr PeriodFields::Field kPeriodFields[] = {
    PeriodFields::ReadOnly<KXInt, &PeriodRow::SetAbsEntry>("AbsEntry"),
    PeriodFields::ReadOnly<KXText, &PeriodRow::SetCode>("Code"),
    PeriodFields::ReadOnly<KXText, &PeriodRow::SetName>("Name"),
    PeriodFields::ReadOnly<KXOleDate, &PeriodRow::SetFRefDate>("F_RefDate"),
    PeriodFields::ReadOnly<KXOleDate, &PeriodRow::SetTRefDate>("T_RefDate"),
    PeriodFields::ReadOnly<KXOleDate, &PeriodRow::SetFDueDate>("F_DueDate"),
    PeriodFields::ReadOnly<KXOleDate, &PeriodRow::SetTDueDate>("T_DueDate"),
    PeriodFields::ReadOnly<KXInt, &PeriodRow::SetSubNum>("SubNum"),
    PeriodFields::ReadOnly<KXInt, &PeriodRow::SetPeriodNum>("PeriodNum"),
    PeriodFields::ReadOnly<KXText, &PeriodRow::SetSubType>("SubType"),
    PeriodFields::ReadOnly<KXText, &PeriodRow::SetCategory>("Category"),
};

}  // namespace

KXFieldList<CHMXboFisYearsCntr> CHMXboFisYearsPCol::Fields() const { return kPeriodFields; }

}  // namespace HmxUtilities
