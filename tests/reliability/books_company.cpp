/*
 * Makes the company files the driver's runs start from: it builds a template database once, copies
 * it for a run and opens the copy. Building goes from the host company through its calendar to the
 * add-on's base tables, then fiscal year 2024, then the classes, types and account determinations,
 * and each stage reads or extends what the one before stored. Setup steps checked through Require
 * stop the build with an exception. The number of host years is a setting of the whole process,
 * and so is the record cache, which is cleared around direct SQL and before a company is opened.
 */
#include "reliability/books_company.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "addon/config/asset_classes.h"
#include "addon/config/depr_types.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/setup/default_asset_classes.h"
#include "addon/setup/default_data_setup.h"
#include "addon/setup/default_depr_types.h"
#include "framework/db_def.h"
#include "framework/persistent_collection_cache.h"
#include "framework/version.h"
#include "host/company/company_creator.h"
#include "host/data/sqlite_statement.h"
#include "platform/com_error.h"
#include "reliability/run_inputs_history.h"

namespace books {

namespace {

// A file that cannot be opened gives an empty string here, not an exception. Binary mode keeps the
// bytes as they are on disk.
std::string BaseDefinition() {
  std::ifstream in(
      std::filesystem::path(NQ_SOURCE_DIR) / "addon" / "resources" / "db" / "19501_base.xml",
      std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The exception carries E_FAIL whatever the failed call returned, so the text has to name the step
// that failed.
void Require(bool done, const std::string& what) {
  if (!done) throw _com_error(E_FAIL, what);
}

// Straight line on the cost over the useful life, pro rata by the exact day; a salvage value of
// the percentage of the cost (a fraction, as a record to write holds it), in the depreciation
// basis or out of it.
void AddStraightLineType(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                         const std::string& id, const std::string& salvage = "0",
                         bool inBasis = false) {
  CKXDeprTypes types(company, CKXLanguage("EN"), CKXCountry("DE"));
  CKXDeprTypesCntr type;
  type.Clear();
  type.SetDprTypID(id);
  type.SetDefName("Linear " + id);
  type.SetSalvPerc(CNQCurrency(salvage));
  type.SetInclude(inBasis);
  type.SetDpMethID(2);
  type.SetRounding(false);
  type.SetsBase(kxBaseAPC);
  type.SetPerAcq1(kxPeriodPR);
  type.SetPerAcq2(kxPeriodPR);
  type.SetPerRet(kxPeriodPR);
  type.SetAcqPRTyp(kxPeriodEDB);
  type.SetSubPRTyp(kxPeriodEDB);
  type.SetRtPRTyp(kxPeriodEDB);
  // The validity spans 1900 to 9999, so the type applies in whatever year a sequence reaches.
  type.SetValFrom(CNQDateTime(1900, 1, 1));
  type.SetValTo(CNQDateTime(9999, 12, 31));
  // Add runs only when SetData took the record, since the second call is skipped after a failure
  // of the first.
  Require(types.SetData(type) == S_OK && types.Add() == S_OK, "type " + id + " not stored");
}

// The type and the determination are passed by their ids, so the ids given here have to match what
// AddStraightLineType and the determination rows store.
void AddClass(const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& code,
              int acctDetn, const std::vector<int>& areas, const std::string& typeId = "LIN") {
  CKXAssetClasses classes(company, CKXLanguage("EN"), CKXCountry("DE"));
  CKXAssetClassesCntr assetClass;
  assetClass.SetItemCode(code);
  assetClass.SetItemName("Class " + code);
  assetClass.SetItmsGrpCod(101);
  assetClass.SetVatGroupPu("V2");
  assetClass.SetVatGourpSa("A2");
  assetClass.SetNumID(10);
  assetClass.SetTypID(1);
  classes.SetData(assetClass);
  // Each area gets a row, also one the class does not use: with areas {100, 300} the row of 200 is
  // written too, but inactive.
  for (int area : {100, 200, 300}) {
    CKXAssetClassesCntrEvalParams row;
    row.SetItemCode(code);
    row.SetDprArID(area);
    row.SetActive(std::find(areas.begin(), areas.end(), area) != areas.end());
    row.SetAcctDetn(acctDetn);
    row.SetDprTypID(typeId);
    // Area 300 has a shorter life than the other two, so the same asset depreciates differently
    // there.
    row.SetUseLife(area == 300 ? 48 : 60);
    classes.SetEvalParams(row);
  }
  Require(classes.Add() == S_OK, "asset class " + code + " not stored");
}

// The hand-made German company's determinations, type and classes.
void AddGermanSetup(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  // The two determinations differ only in U_AcBalanc (0210 against 0400) and U_AcOrdAcc (0027
  // against 0410); the other accounts are shared. Their numbers 1004 and 1005 are the ones the
  // classes below are given.
  company->Execute(
      "INSERT INTO \"@KX_CDTN\" (Code, Name, U_AcctDetn, U_Desc, U_AcBalanc, U_AcClrAcq, "
      "U_AcOrd, U_AcOrdAcc, U_AcUnp, U_AcUnpAcc, U_AcSp, U_AcSpAcc, U_AcRevRe, U_AcSaRevN, "
      "U_AcReExpN, U_AcReRevN, U_AcReNBVe, U_AcReNBVr, U_AcClrDsc) VALUES "
      "('00000000', '00000000', '1004', 'Machines', '0210', '2307', '4830', '0027', '4840', "
      "'0065', '4850', '0090', '8820', '8837', '6895', '4855', '2310', '2315', '1590'), "
      "('00000001', '00000001', '1005', 'Office', '0400', '2307', '4830', '0410', '4840', "
      "'0065', '4850', '0090', '8820', '8837', '6895', '4855', '2310', '2315', '1590')");
  // The types come before the classes, which refer to them by id.
  AddStraightLineType(company, "LIN");
  AddStraightLineType(company, "LINS", "0.1", false);
  AddStraightLineType(company, "LINSB", "0.1", true);
  company->Execute("UPDATE \"@KX_CDPA\" SET U_DirectDp = 'N', U_RetMeth = 1 WHERE U_DprArID = 100");
  // The statements above write to the tables directly, past the record cache, so cached records
  // are dropped before the classes are added through the add-on's own objects.
  Persistence::CDBRecordCache::ClearAllCaches();
  AddClass(company, "AC1", 1004, {100, 300});
  AddClass(company, "AC2", 1005, {100, 300});
  AddClass(company, "AC3", 1004, {100, 300}, "LINS");
  AddClass(company, "AC4", 1005, {100, 300}, "LINSB");
}

// The country's default classes and types, as the add-on installs them on its first start.
void AddDefaultData(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                    const std::string& country) {
  const auto classes = CreateDefaultAssetClasses(country, company, "EN");
  const auto types = CreateDefaultDeprTypes(country, company, "EN");
  Require(classes && types, "no default data of " + country);
  // The calls run in this order and stop at the first that fails, so SetSysInit is reached only
  // once the item group, the classes and the types are in place.
  Require(CheckCompanyDefaultItemGroup(company, 0) == S_OK &&
              classes->addDefaultClasses() == S_OK && types->addDefaultDeprTypes() == S_OK &&
              SetSysInit(company, 0) == S_OK,
          "default data of " + country + " not installed");
}

// One determination with every posting account of the company's chart (the German chart, or
// the generic one of every other country) per determination the classes name.
void AddDeterminations(QELtvbsCOM::ICompany& company, const std::string& country) {
  // The ids are gathered first and the query is closed at the end of the block, so no read is open
  // on the database while the rows are inserted.
  std::vector<std::int64_t> ids;
  {
    // DISTINCT gives classes that share a determination a single row, and rows without a positive
    // number are passed over.
    host::data::Statement named(
        company, "SELECT DISTINCT U_AcctDetn FROM \"@KX_CCLSDPA\" WHERE U_AcctDetn > 0");
    while (named.Step()) ids.push_back(named.ColumnInt64(0));
  }
  // The fifteen accounts stand in the order of the columns from U_AcBalanc to U_AcClrDsc in the
  // insert below; a change to one list needs the same change in the other. The country is the
  // two-letter code, so the German company of the default data takes the German chart too.
  const std::string accounts =
      country == "DE"
          ? "'0210', '2307', '4830', '0027', '4840', '0065', '4850', '0090', '8820', '8837', "
            "'6895', '4855', '2310', '2315', '1590'"
          : "'1130', '1400', '6000', '1190', '6010', '1191', '6020', '1192', '4100', '4120', "
            "'6100', '4110', '6110', '4130', '1410'";
  host::data::Statement insert(
      company,
      "INSERT INTO \"@KX_CDTN\" (Code, Name, U_AcctDetn, U_Desc, U_AcBalanc, U_AcClrAcq, U_AcOrd, "
      "U_AcOrdAcc, U_AcUnp, U_AcUnpAcc, U_AcSp, U_AcSpAcc, U_AcRevRe, U_AcSaRevN, U_AcReExpN, "
      "U_AcReRevN, U_AcReNBVe, U_AcReNBVr, U_AcClrDsc) VALUES (?1, ?1, ?2, ?1, " + accounts + ")");
  for (const std::int64_t id : ids) {
    // The statement is prepared once and reused, and it has to be reset before new values can be
    // bound.
    insert.Reset();
    insert.Bind(1, std::to_string(id)).Bind(2, id).Run();
  }
}

// Adds the host's periods of the year after AbsEntry `entry`: twelve months, four quarters, or
// thirteen periods (twelve of four weeks from 1 January, the thirteenth to 31 December) by
// `count`; the last AbsEntry.
int AddPeriods(QELtvbsCOM::ICompany& company, int year, int count, int entry) {
  host::data::Statement period(
      company,
      "INSERT INTO OFPR (AbsEntry, Code, Name, Category, SubNum, F_RefDate, T_RefDate, F_DueDate, "
      "T_DueDate, F_TaxDate, T_TaxDate, PeriodStat) VALUES (?1, ?2, ?2, ?3, ?4, ?5, ?6, ?5, ?6, ?5, "
      "?6, 'N')");
  const int months = count == 4 ? 3 : 1;
  // As a day number the start can be moved by whole days, which the four-week periods need.
  const double start = CNQDateTime(year, 1, 1).GetOleDate();
  for (int n = 1; n <= count; ++n) {
    // Examples for n = 2: of thirteen periods it starts 28 days after 1 January, on 29 January; of
    // quarters in month 3 * 1 + 1, on 1 April; of months on 1 February.
    const CNQDateTime from = count == 13 ? CNQDateTime(start + 28 * (n - 1))
                                         : CNQDateTime(year, months * (n - 1) + 1, 1);
    // A period ends the day before the next one starts, so February 2024 ends on the 29th without
    // a leap-year rule. The last is tested first: it has no next month to count back from, and as
    // a thirteenth period it takes the days left over, 30 in 2024 (from 2 December) and 29 in a
    // common year.
    const CNQDateTime to =
        n == count    ? CNQDateTime(year, 12, 31)
        : count == 13 ? CNQDateTime(start + 28 * n - 1)
                      : CNQDateTime(CNQDateTime(year, months * n + 1, 1).GetOleDate() - 1);
    char code[16];
    std::snprintf(code, sizeof code, "%04d-%02d", year, n);
    period.Reset();
    // The entry is raised before it is bound, so the first period gets the number after the one
    // passed in.
    period.Bind(1, ++entry).Bind(2, std::string(code)).Bind(3, std::to_string(year)).Bind(4, n);
    period.Bind(5, from.GetDateAsBSTR()).Bind(6, to.GetDateAsBSTR()).Run();
  }
  // The caller hands this to the next year's call, which keeps AbsEntry unique across years.
  return entry;
}

// The host's periods of the years from `first` to `last` in the calendar ("" months,
// "quarters" or "13"), each year's category added where the host lacks it.
void SetCalendar(QELtvbsCOM::ICompany& company, const std::string& calendar, int first,
                 int last) {
  const bool months = calendar.empty();
  const bool quarters = calendar == "quarters";
  // An unknown calendar is refused before anything is deleted.
  Require(months || quarters || calendar == "13", "no calendar " + calendar);
  const int count = months ? 12 : quarters ? 4 : 13;
  // All periods go, which is why the numbering below can start again from 0.
  host::data::Statement(company, "DELETE FROM OFPR").Run();
  host::data::Statement category(
      company,
      "INSERT INTO OACP (PeriodCat, Descr, SubType, PeriodNum, FinancYear) SELECT ?1, "
      "'Fiscal year ' || ?1, 'M', 12, ?2 WHERE NOT EXISTS (SELECT 1 FROM OACP WHERE PeriodCat = ?1)");
  for (int year = first; year <= last; ++year) {
    category.Reset();
    category.Bind(1, std::to_string(year)).Bind(2, CNQDateTime(year, 1, 1).GetDateAsBSTR()).Run();
  }
  // This covers the categories the host already had as well as those just added, so each agrees
  // with the number of periods written below.
  host::data::Statement(company, "UPDATE OACP SET PeriodNum = ?1").Bind(1, count).Run();
  int entry = 0;
  for (int year = first; year <= last; ++year) entry = AddPeriods(company, year, count, entry);
}

}  // namespace

namespace {
// The value lives as long as the process, and the reference lets the setter assign to it.
int& YearsAfter() {
  static int years = 1;
  return years;
}
}  // namespace

// Takes effect on templates made afterwards; one already made keeps its years.
void SetHostYearsAfter(int years) { YearsAfter() = years; }

int HostYearsAfter() { return YearsAfter(); }

bool OpenHostYear(QELtvbsCOM::ICompany& company, int year) {
  const std::string last = std::to_string(year - 1);
  // One row comes back even when no period matches: the number of periods of the year before, the
  // highest AbsEntry of all periods, and the number of periods the new year already has.
  host::data::Statement count(company,
                              "SELECT COUNT(*), (SELECT ifnull(MAX(AbsEntry), 0) FROM "
                              "OFPR), (SELECT COUNT(*) FROM OFPR WHERE Category = ?2) "
                              "FROM OFPR WHERE Category = ?1");
  count.Bind(1, last).Bind(2, std::to_string(year));
  if (!count.Step() || count.ColumnValue(2).ToLong() > 0) return false;
  const long periods = count.ColumnValue(0).ToLong();
  const int entry = static_cast<int>(count.ColumnValue(1).ToLong());
  // The count tells the calendar, as AddPeriods works from it alone. A missing year before gives 0
  // and ends here too, before anything is written.
  if (periods != 12 && periods != 4 && periods != 13) return false;
  // The year's category as the year before has it, then its periods.
  host::data::Statement category(
      company,
      "INSERT INTO OACP (PeriodCat, Descr, SubType, PeriodNum, FinancYear) SELECT ?2, "
      "'Fiscal year ' || ?2, SubType, PeriodNum, ?2 || substr(FinancYear, 5) FROM OACP "
      "WHERE PeriodCat = ?1");
  // The start date keeps its month and day and changes only its first four characters, as 20240101
  // becomes 20250101.
  category.Bind(1, last).Bind(2, std::to_string(year)).Run();
  // The exchange rates of the year before, a year on.
  host::data::Statement rates(
      company,
      "INSERT OR IGNORE INTO ORTT (RateDate, Currency, Rate) SELECT ?2 || "
      "substr(RateDate, 5), Currency, Rate FROM ORTT WHERE substr(RateDate, 1, 4) = ?1 "
      "AND substr(RateDate, 5, 4) <> '0229'");
  // Rates the new year already has stay as they are. 29 February is left out because the day need
  // not exist a year later: 20240229 would become 20250229.
  rates.Bind(1, last).Bind(2, std::to_string(year)).Run();
  AddPeriods(company, year, static_cast<int>(periods), entry);
  return true;
}

// CountryOfSeed picks by position, so adding, removing or moving an entry gives existing seeds
// other companies.
const std::vector<std::string>& Countries() {
  // The hand-made German company first; then a company of each set of default data (the
  // United States take the generic set, New Zealand the Australian), Germany's among them.
  static const std::vector<std::string> countries = {
      "DE", "AT", "US", "FR", kGermanDefaults, "CH", "BE", "CA", "ES", "FI", "GB", "NL",
      "PT", "SE", "KR", "CN", "SG", "DK",      "AU", "NZ", "HU", "ZA", "NO"};
  return countries;
}

// The remainder picks the country and the quotient the calendar. With 23 countries seed 1 is "AT",
// seed 23 is "DE+quarters", seed 47 is "AT+13", and seed 69 is "DE" again.
std::string CountryOfSeed(std::uint64_t seed) {
  static const char* const kCalendars[] = {"", "+quarters", "+13"};
  const std::uint64_t countries = Countries().size();
  return Countries()[seed % countries] + kCalendars[seed / countries % 3];
}

// The year runs from 1 January to 31 December whatever calendar the host has. The base tables have
// to be installed first.
bool AddFiscalYear(const std::shared_ptr<QELtvbsCOM::ICompany>& company, int year) {
  CKXFiscalYears years(company);
  CKXFiscalYearsCntr row;
  row.SetFisYear(std::to_string(year));
  row.SetDateFrom(CNQDateTime(year, 1, 1));
  row.SetDateTo(CNQDateTime(year, 12, 31));
  row.SetOpen(true);
  years.SetData(row);
  return years.Add(false) == S_OK;
}

void MakeTemplateCompany(const std::string& path, const std::string& name) {
  // The name splits at the plus sign: "DE-defaults+13" gives the country "DE-defaults" and the
  // calendar "13"; without a plus sign the whole name is the country.
  const std::string country = name.substr(0, name.find('+'));
  const std::string calendar =
      name.find('+') == std::string::npos ? std::string() : name.substr(name.find('+') + 1);
  // A journal left from an earlier file of this name must not meet the new database, so all three
  // files go; removing one that does not exist is no error.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  host::company::CompanyCreationOptions options;
  // The host knows only the two-letter code, so "DE-defaults" is created as "DE".
  options.country = country.substr(0, 2);
  options.year = 2024;
  {
    QELtvbsCOM::ICompanyPtr company = host::company::CreateCompany(path, options);
    const int after = HostYearsAfter();
    // With months and a single year after, the host's own periods stay untouched.
    if (!calendar.empty() || after > 1)
      SetCalendar(*company, calendar, options.year - 1, options.year + after);
    // The exchange rates of a further year those of the year before.
    if (after > 1)
      host::data::Statement(*company,
                            "INSERT INTO ORTT (RateDate, Currency, Rate) SELECT ?2 || "
                            "substr(RateDate, 5), Currency, Rate FROM ORTT WHERE "
                            "substr(RateDate, 1, 4) = ?1")
          .Bind(1, std::to_string(options.year + 1))
          .Bind(2, std::to_string(options.year + 2))
          .Run();
    // The lambda below holds this text by reference, so it has to outlive the definition. It
    // answers for 19501 alone.
    const std::string base = BaseDefinition();
    CNQDbDef definition(
        nullptr, company,
        [&](long id) { return id == 19501 ? std::optional<std::string>(base) : std::nullopt; },
        "KX", 3);
    Require(definition.Create(19501, false, CNQVersion()) == S_OK, "19501 not installed");
    Persistence::CDBRecordCache::ClearAllCaches();
    Require(AddFiscalYear(company, 2024), "fiscal year 2024 not stored");
    // The full name is compared, not the two-letter code, so "DE-defaults" takes the default data.
    if (country == "DE") {
      AddGermanSetup(company);
    } else {
      AddDefaultData(company, options.country);
      AddDeterminations(*company, options.country);
    }
    KeepRunInputsHistory(*company);
    Persistence::CDBRecordCache::ClearAllCaches();
  }
  // The block above has released the company by now. The order matters, since with an open
  // connection the -wal file can hold committed changes the main file lacks.
  for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

// Only the main file is copied, so the template has to be closed and complete in it. The old
// target must go first, because copy_file throws when the file exists.
void CopyCompany(const std::string& templatePath, const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  std::filesystem::copy_file(templatePath, path);
}

// The cache belongs to the process, not to a company, and runs reuse the same path, so records of
// the company opened before could otherwise be taken for this one's.
std::shared_ptr<QELtvbsCOM::ICompany> OpenCompany(const std::string& path) {
  Persistence::CDBRecordCache::ClearAllCaches();
  return QELtvbsCOM::ICompany::Open(path, "manager");
}

}  // namespace books
