/*
 * Builds throwaway company databases in the temporary folder and fills them with assets whose
 * values follow from their index. GenerateCompany copies a template, made once per country and
 * year, opens the copy and lets ForEachAsset hand each asset with its class's areas to RowWriter
 * inside one transaction. WritePlans later runs the same ForEachAsset with the same options, so
 * PlanWriter meets the same assets without reading them back, whereas StorePlans has the add-on's
 * calculator compute the plans. Both writers count Codes in memory, so their marks must be raised
 * after the last row and before the commit.
 */
#include "benchmarks/support/company_generator.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/depreciation/plan_change_counts.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/setup/default_asset_classes.h"
#include "addon/setup/default_data_setup.h"
#include "addon/setup/default_depr_types.h"
#include "benchmarks/support/plan_pages.h"
#include "framework/code_marks.h"
#include "framework/db_def.h"
#include "framework/persistent_collection_cache.h"
#include "framework/transaction.h"
#include "framework/version.h"
#include "host/company/company_creator.h"
#include "host/data/sqlite_statement.h"
#include "platform/com_error.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// The -wal and -shm files are SQLite's write-ahead log and its index beside a database; one left
// by an earlier run would otherwise sit next to a new file of the same name. A missing file is no
// error for fs::remove, so unused paths may be passed.
void RemoveCompanyFiles(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
}

// The base definition as the add-on carries it (embedded in the program), so that a benchmark
// finds it wherever it is started from.
std::string BaseDocument() {
  const auto base = EmbeddedDbDefResources()(19501);
  if (!base || base->empty()) throw _com_error(E_FAIL, "19501_base.xml not embedded");
  return *base;
}

void InstallTables(const QELtvbsCOM::ICompanyPtr& company) {
  // The lambda below holds this string by reference, so it has to be declared before the
  // definition and outlive it; any id but 19501 is answered with nullopt.
  const std::string base = BaseDocument();
  CNQDbDef definition(
      nullptr, company,
      [&](long id) { return id == 19501 ? std::optional<std::string>(base) : std::nullopt; }, "KX",
      3);
  if (definition.Create(19501, false, CNQVersion()) != S_OK) {
    throw _com_error(E_FAIL, "the add-on's tables were not installed");
  }
}

void InstallDefaultData(const QELtvbsCOM::ICompanyPtr& company, const std::string& country) {
  const auto classes = CreateDefaultAssetClasses(country, company, "EN");
  const auto types = CreateDefaultDeprTypes(country, company, "EN");
  HRESULT result = classes && types ? S_OK : E_FAIL;
  if (result == S_OK) result = CheckCompanyDefaultItemGroup(company, 0);
  if (result == S_OK) result = classes->addDefaultClasses();
  if (result == S_OK) result = types->addDefaultDeprTypes();
  if (result == S_OK) result = SetSysInit(company, 0);
  if (result != S_OK) throw _com_error(E_FAIL, "default data not installed");
}

// One determination per id the classes name, on accounts of the country's chart.
void AddDeterminations(QELtvbsCOM::ICompany& company, const std::string& country) {
  std::set<long> ids;
  {
    // This block ends the reading statement before the insert is prepared. The condition drops
    // zero and negative ids, and NULL as well, since NULL > 0 is not true in SQL.
    host::data::Statement named(
        company, "SELECT DISTINCT U_AcctDetn FROM \"@KX_CCLSDPA\" WHERE U_AcctDetn > 0");
    while (named.Step()) ids.insert(named.ColumnInt64(0));
  }
  const bool german = country == "DE";
  host::data::Statement insert(
      company,
      "INSERT INTO \"@KX_CDTN\" (Code, Name, U_AcctDetn, U_Desc, U_AcBalanc, U_AcOrd, "
      "U_AcOrdAcc, U_AcSp, U_AcSpAcc) VALUES (?1, ?1, ?2, ?1, ?3, ?4, ?5, ?6, ?7)");
  for (long id : ids) {
    insert.Reset();
    insert.Bind(1, std::to_string(id))
        .Bind(2, static_cast<std::int64_t>(id))
        .Bind(3, german ? "0210" : "1130")
        .Bind(4, german ? "4830" : "6000")
        .Bind(5, german ? "2183" : "1190")
        .Bind(6, german ? "4840" : "6020")
        .Bind(7, german ? "2185" : "1192")
        .Run();
  }
}

// The steps build on each other: the default data needs the tables, and AddDeterminations reads
// the area rows of the classes, so it runs after InstallDefaultData. The process id in the name
// keeps benchmark processes running side by side from sharing a template.
std::string MakeTemplate(const std::string& country, int year) {
  const std::string path =
      (fs::temp_directory_path() / ("kx_bench_template_" + country + "_" + std::to_string(year) +
                                    "_" + std::to_string(::getpid()) + ".db"))
          .string();
  RemoveCompanyFiles(path);
  host::company::CompanyCreationOptions options;
  options.country = country;
  options.year = year;
  {
    // Held in this block so that the pointer is let go before the log files are removed below;
    // GenerateCompany copies just the one file at the path, which has to be complete by itself.
    QELtvbsCOM::ICompanyPtr company = host::company::CreateCompany(path, options);
    InstallTables(company);
    InstallDefaultData(company, country);
    CKXFiscalYears years(company);
    if (years.SyncWithHMX() != S_OK) throw _com_error(E_FAIL, "fiscal years not synchronised");
    AddDeterminations(*company, country);
  }
  Persistence::CDBRecordCache::ClearAllCaches();
  for (const char* suffix : {"-wal", "-shm"}) fs::remove(path + suffix);
  return path;
}

// The templates of the process, removed when it ends.
class Templates {
 public:
  ~Templates() {
    for (const auto& [key, path] : paths_) RemoveCompanyFiles(path);
  }
  // Makes a template on the first request for a pair, keyed as DE2024 for instance. If
  // MakeTemplate throws, nothing is stored and the next request tries again. The reference stays
  // valid while others are added, because a std::map does not move its elements.
  const std::string& Of(const std::string& country, int year) {
    const std::string key = country + std::to_string(year);
    auto found = paths_.find(key);
    if (found == paths_.end()) found = paths_.emplace(key, MakeTemplate(country, year)).first;
    return found->second;
  }

 private:
  std::map<std::string, std::string> paths_;
};

std::string Date(int year, int month, int day) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  return text;
}

// The generated rows of one asset, chosen from its index alone.
struct AssetPlan {
  std::string number;
  // Points into the area list that ForEachAsset holds, so a plan must not be kept after that call
  // returns.
  const GeneratedClassArea* first = nullptr;  // the class's first active area
  double apc = 0;
  bool acquiredThisYear = false;
  int acqYear = 0;
  int acqMonth = 1;
  int acqDay = 1;
  long usedMonths = 0;  // before the company year
};

// Well-mixed bits of the index, so that class, age and value do not go in step.
std::uint32_t Mix(int index) { return static_cast<std::uint32_t>(index + 1) * 2654435761u; }

// Takes cents and whole units from different bits of the mix. With a low-value limit the result is
// 50.00 to 399.99, otherwise 1000.00 to 90999.99. Index 0 has the mix 2654435761: shifted by 3 and
// masked it leaves 54, so 0.54, and shifted by 10 it leaves 72222 modulo 90000, which makes
// 73222.54.
double AcquisitionValue(std::uint32_t mix, const GeneratedClassArea& area) {
  const double cents = (mix >> 3 & 0x7f) % 100 / 100.0;
  if (area.lowValueLimit > 0) return 50 + (mix >> 10) % 350 + cents;
  return 1000 + (mix >> 10) % 90000 + cents;
}

// Index 0 in 2024, traced: bit 27 of the mix is 1, so the asset comes from an earlier year; the
// month is 12, the day 6 and the year 2024 - 1 - 2 = 2021. The area passed in is the class's
// first, and its low-value limit decides the value for the class's other areas too.
AssetPlan PlanAsset(int index, int year, const GeneratedClassArea& area) {
  const std::uint32_t mix = Mix(index);
  AssetPlan plan;
  char number[16];
  std::snprintf(number, sizeof number, "A%07d", index + 1);
  plan.number = number;
  plan.first = &area;
  plan.apc = AcquisitionValue(mix, area);
  plan.acquiredThisYear = (mix >> 27 & 1) == 0;
  plan.acqMonth = 1 + static_cast<int>((mix >> 20) % 12);
  // Days stop at 28 so that the date exists in every month, February included.
  plan.acqDay = 1 + static_cast<int>((mix >> 14) % 28);
  plan.acqYear = plan.acquiredThisYear ? year : year - 1 - static_cast<int>((mix >> 24) % 6);
  // Counts the acquisition month as a full one: December 2021 to the start of 2024 gives 3 * 12 -
  // 11 = 25. The range is 1 (last December) to 72 (January six years back).
  plan.usedMonths = plan.acquiredThisYear ? 0 : (year - plan.acqYear) * 12 - (plan.acqMonth - 1);
  return plan;
}

// A Code as the add-on writes one: the number in eight digits (the framework draws the next
// Code of a table after its highest numeric one).
std::string NumberCode(long long number) {
  char code[24];
  std::snprintf(code, sizeof code, "%08lld", number);
  return code;
}

// Records the last Code given in the table as its high-water mark, as the framework keeps it
// in a company ("@NQCODEMARK"; in a transaction, written with its commit).
void MarkCode(QELtvbsCOM::ICompany& company, const std::string& table, long long last) {
  if (last > 0) Persistence::detail::CodeMarks::Of(company).Raise(table, last);
}

// The running numeric Codes of one table.
class TableCodes {
 public:
  TableCodes(QELtvbsCOM::ICompany& company, std::string table)
      : company_(company), table_(std::move(table)) {}

  std::string Next() { return NumberCode(++last_); }
  void Mark() const { MarkCode(company_, table_, last_); }

 private:
  QELtvbsCOM::ICompany& company_;
  std::string table_;
  long long last_ = 0;
};

// The prepared inserts of the generated rows.
class RowWriter {
 public:
  // Prepares each insert once for the whole run. A repeated parameter such as ?1 fills several
  // columns from one bound value, so Code and Name are the same in each row.
  RowWriter(QELtvbsCOM::ICompany& company, int year)
      : year_(std::to_string(year)),
        area_codes_(company, "@KX_OAMD2"),
        value_codes_(company, "@KX_OAMD3"),
        document_codes_(company, "@KX_ODOC"),
        item_codes_(company, "@KX_ODOC3"),
        master_(company,
                "INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode, U_StatusID, U_Desc, "
                "U_CapDate, U_AcqDate) VALUES (?1, ?1, ?1, ?2, 3, ?3, ?4, ?4)"),
        params_(company,
                "INSERT INTO \"@KX_OAMD2\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, "
                "U_DprDate, U_UseLife, U_RemLife, U_DprTypID, U_UseLifeC) VALUES (?1, ?1, ?2, ?3, "
                "?4, ?5, ?6, ?7, ?8, 0)"),
        values_(company,
                "INSERT INTO \"@KX_OAMD3\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, U_APC, "
                "U_APCHist, U_APCAlt, U_OrDpAcc, U_UnDpAcc, U_SpDpAcc1, U_SpDpAcc2, U_SpDpAcc3, "
                "U_Qty, U_SalvageV) VALUES (?1, ?1, ?2, ?3, ?4, ?5, ?5, 0, ?6, 0, 0, 0, 0, ?7, 0)"),
        document_(company,
                  "INSERT INTO \"@KX_ODOC\" (Code, Name, U_DocNum, U_FisYear, U_TrnsID, "
                  "U_Canceled, U_PostDate, U_PostPrd, U_DocType, U_PostDesc) VALUES (?1, ?1, ?2, "
                  "?3, 'ACQU', 'N', ?4, ?5, '2', 'Acquisition')"),
        item_(company,
              "INSERT INTO \"@KX_ODOC3\" (Code, Name, U_DocNum, U_PosNum, U_DprArID, U_Canceled, "
              "U_Account, U_FisYear, U_PostPrd, U_TrnsID, U_PostDate, U_APC, U_OrDp, U_UnDp, "
              "U_SpDp, U_Qty) VALUES (?1, ?1, ?2, 1, ?3, 'N', ?4, ?5, ?6, '110', ?7, ?8, 0, 0, "
              "0, 1)") {}

  // Writes the master row, then for an asset of the company year the document header, then the
  // rows of each area. The document number is the asset number with D in front, so A0000001 gets
  // D0000001, unique without a counter of its own.
  void Write(const AssetPlan& asset, const std::vector<const GeneratedClassArea*>& areas) {
    const std::string acquired = Date(asset.acqYear, asset.acqMonth, asset.acqDay);
    Run(master_.Bind(1, asset.number)
            .Bind(2, asset.first->itemCode)
            .Bind(3, "Asset " + asset.number)
            .Bind(4, acquired));
    std::string document = asset.number;
    document.front() = 'D';
    if (asset.acquiredThisYear) {
      Run(document_.Bind(1, document_codes_.Next())
              .Bind(2, document)
              .Bind(3, year_)
              .Bind(4, acquired)
              .Bind(5, asset.acqMonth));
    }
    for (const GeneratedClassArea* area : areas) WriteArea(asset, *area, acquired, document);
  }

  // To be called after the last Write and before the commit, so that rows and marks reach the
  // company together.
  void MarkCodes() const {
    for (const TableCodes* codes : {&area_codes_, &value_codes_, &document_codes_, &item_codes_})
      codes->Mark();
  }

 private:
  static void Run(host::data::Statement& statement) {
    statement.Run();
    statement.Reset();
  }

  void WriteArea(const AssetPlan& asset, const GeneratedClassArea& area,
                 const std::string& acquired, const std::string& document) {
    // Stops at 0 once the life is used up: with 25 months used, a life of 36 leaves 11 and a life
    // of 12 leaves 0.
    const long remaining = area.useLife > asset.usedMonths ? area.useLife - asset.usedMonths : 0;
    Run(params_.Bind(1, area_codes_.Next())
            .Bind(2, asset.number)
            .Bind(3, year_)
            .Bind(4, static_cast<std::int64_t>(area.area))
            .Bind(5, acquired)
            .Bind(6, static_cast<std::int64_t>(area.useLife))
            .Bind(7, static_cast<std::int64_t>(remaining))
            .Bind(8, area.typeId));
    // An asset of the company year opens with value and quantity 0, because its value comes with
    // the line item below; stating it here too would put the value in the company twice.
    Run(values_.Bind(1, value_codes_.Next())
            .Bind(2, asset.number)
            .Bind(3, year_)
            .Bind(4, static_cast<std::int64_t>(area.area))
            .Bind(5, asset.acquiredThisYear ? 0.0 : asset.apc)
            .Bind(6, OpeningDepreciation(asset, area))
            .Bind(7, asset.acquiredThisYear ? 0.0 : 1.0));
    // Same condition as for the header in Write, so header and line items are written together or
    // not at all.
    if (!asset.acquiredThisYear) return;
    Run(item_.Bind(1, item_codes_.Next())
            .Bind(2, document)
            .Bind(3, static_cast<std::int64_t>(area.area))
            .Bind(4, asset.number)
            .Bind(5, year_)
            .Bind(6, asset.acqMonth)
            .Bind(7, acquired)
            .Bind(8, asset.apc));
  }

  // Straight-line depreciation of the months used before the year, in whole cents.
  static double OpeningDepreciation(const AssetPlan& asset, const GeneratedClassArea& area) {
    if (asset.acquiredThisYear || area.useLife <= 0) return 0;
    const long months = std::min(asset.usedMonths, area.useLife);
    // Multiplies before dividing and drops what is below a cent: 1200.50 with 25 of 60 months used
    // gives 120050 * 25 / 60 = 50020, so 500.20. PlanWriter::YearCents uses the same formula, so
    // the book value it finds left fits this figure.
    const auto cents = static_cast<long long>(asset.apc * 100) * months / area.useLife;
    return static_cast<double>(cents) / 100;
  }

  std::string year_;
  TableCodes area_codes_;
  TableCodes value_codes_;
  TableCodes document_codes_;
  TableCodes item_codes_;
  host::data::Statement master_;
  host::data::Statement params_;
  host::data::Statement values_;
  host::data::Statement document_;
  host::data::Statement item_;
};

using ClassAreas = std::vector<const GeneratedClassArea*>;

// Calls `each` with every asset of the options in number order and its class's active areas.
void ForEachAsset(QELtvbsCOM::ICompany& company, const GeneratorOptions& options,
                  const std::function<void(const AssetPlan&, const ClassAreas&)>& each) {
  // The class lists and the plans hold pointers into this vector, so it must not grow or go while
  // they are in use.
  const std::vector<GeneratedClassArea> areas = ActiveClassAreas(company);
  std::vector<ClassAreas> classes;
  for (const GeneratedClassArea& area : areas) {
    // Starts a new class when the item code changes, which works because ActiveClassAreas sorts by
    // item code. Rows K1/100, K1/200 and K2/100 become one list of two areas and one of a single
    // area.
    if (classes.empty() || classes.back().front()->itemCode != area.itemCode)
      classes.emplace_back();
    classes.back().push_back(&area);
  }
  // Without a class the remainder below would divide by zero.
  if (classes.empty()) throw _com_error(E_FAIL, "the company has no active asset class");
  for (int i = 0; i < options.assets; ++i) {
    const ClassAreas& classAreas = classes[i % classes.size()];
    each(PlanAsset(i, options.year, *classAreas.front()), classAreas);
  }
}

// The commit is inside the try as well, so a commit that throws is answered with a rollback too;
// the exception then goes on to the caller.
void InOneTransaction(QELtvbsCOM::ICompany& company, const std::function<void()>& writes) {
  company.StartTransaction();
  try {
    writes();
    company.EndTransaction(QELtvbsCOM::TransactionEnd::Commit);
  } catch (...) {
    company.EndTransaction(QELtvbsCOM::TransactionEnd::RollBack);
    throw;
  }
}

// The plan rows of WritePlans: a slice in @KX_ODPVN and its period rows in @KX_ODPV, with
// running numeric Codes as the framework gives them.
class PlanWriter {
 public:
  PlanWriter(QELtvbsCOM::ICompany& company, int year)
      : company_(company),
        year_(year),
        slice_(company,
               "INSERT INTO \"@KX_ODPVN\" (Code, Name, U_AsstNum, U_DprArID, U_RefFrom, U_RefTo, "
               "U_FisYear, U_OrDpPlan, U_SpDpPlan) VALUES (?1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, 0)"),
        period_(
            company,
            "INSERT INTO \"@KX_ODPV\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, "
            "U_Period, U_DateFrom, U_DateTo, U_OrDpPlan, U_OrDpAct, U_SpDpPlan, U_SpDpAct, "
            "U_OrDpArd, U_SpDpArd) VALUES (?1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0, 0, 0, 0, 0)") {}

  void Write(const AssetPlan& asset, const GeneratedClassArea& area) {
    const long long cents = YearCents(asset, area);
    if (cents <= 0) return;
    const int first = asset.acquiredThisYear ? asset.acqMonth : 1;
    const std::string year = std::to_string(year_);
    slice_.Bind(1, NextCode(last_slice_code_))
        .Bind(2, asset.number)
        .Bind(3, static_cast<std::int64_t>(area.area))
        .Bind(4, Date(year_, first, 1))
        .Bind(5, Date(year_, 12, 31))
        .Bind(6, year)
        .Bind(7, static_cast<double>(cents) / 100)
        .Run();
    slice_.Reset();
    const int periods = 13 - first;
    for (int month = first; month <= 12; ++month) {
      // Each period takes the whole cents of an even split and December the rest, so the rows add
      // up to the slice: 1000 cents from October on give 333, 333 and 334.
      const long long share =
          month < 12 ? cents / periods : cents - cents / periods * (periods - 1);
      period_.Bind(1, NextCode(last_period_code_))
          .Bind(2, asset.number)
          .Bind(3, year)
          .Bind(4, static_cast<std::int64_t>(area.area))
          .Bind(5, month)
          .Bind(6, Date(year_, month, 1))
          .Bind(7, Date(year_, month, DaysIn(month)))
          .Bind(8, static_cast<double>(share) / 100)
          .Run();
      period_.Reset();
    }
  }

  // Each table is marked with its own last Code, though both share one counter: a first slice
  // takes 00000001, its twelve periods 00000002 to 00000013 and the next slice 00000014.
  void MarkCodes() const {
    MarkCode(company_, "@KX_ODPVN", last_slice_code_);
    MarkCode(company_, "@KX_ODPV", last_period_code_);
  }

 private:
  // The year's share in cents: the value over the useful life for the months of the year,
  // at most the book value left.
  long long YearCents(const AssetPlan& asset, const GeneratedClassArea& area) const {
    // No plan without a useful life or a type, and none for type 0000; the first test also guards
    // the divisions below.
    if (area.useLife <= 0 || area.typeId.empty() || area.typeId == "0000") return 0;
    const long long value = static_cast<long long>(asset.apc * 100);
    const long long used = std::min(asset.usedMonths, area.useLife);
    const long long left = value - value * used / area.useLife;
    const long long months = asset.acquiredThisYear ? 13 - asset.acqMonth : 12;
    // Charges no more months than the life has left: at 30 of 36 months that is 6, not 12. For
    // 1200.50 over 60 months with 25 used, 120050 * 12 / 60 = 24010 cents, below the 120050 -
    // 50020 = 70030 left.
    return std::min(left, value * std::min<long long>(months, area.useLife - used) / area.useLife);
  }
  int DaysIn(int month) const {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year_ % 4 == 0 && (year_ % 100 != 0 || year_ % 400 == 0);
    return month == 2 && leap ? 29 : kDays[month - 1];
  }
  // The Codes of both tables come from one counter; `last` becomes the one given.
  std::string NextCode(long long& last) {
    last = ++code_;
    return NumberCode(code_);
  }

  QELtvbsCOM::ICompany& company_;
  int year_;
  long long code_ = 0;
  long long last_slice_code_ = 0;
  long long last_period_code_ = 0;
  host::data::Statement slice_;
  host::data::Statement period_;
};

}  // namespace

GeneratedCompany::GeneratedCompany(std::string path, QELtvbsCOM::ICompanyPtr company,
                                   GeneratorOptions options)
    : path_(std::move(path)), company_(std::move(company)), options_(std::move(options)) {}

// Lets go of the caches and the company before deleting, so that the files are not removed under a
// company this object still holds.
GeneratedCompany::~GeneratedCompany() {
  Persistence::CDBRecordCache::ClearAllCaches();
  company_.reset();
  RemoveCompanyFiles(path_);
}

std::vector<GeneratedClassArea> ActiveClassAreas(QELtvbsCOM::ICompany& company) {
  // ForEachAsset depends on this order: rows of one item code must be adjacent to form a class,
  // and the first area of each class is the one with the lowest id.
  host::data::Statement query(
      company,
      "SELECT a.U_ItemCode, a.U_DprArID, a.U_DprTypID, a.U_UseLife, i.U_KX_LVA FROM "
      "\"@KX_CCLSDPA\" a JOIN OITM i ON i.ItemCode = a.U_ItemCode WHERE a.U_Active = 'Y' AND "
      "i.U_KX_IsFA = 'Y' ORDER BY a.U_ItemCode, a.U_DprArID");
  std::vector<GeneratedClassArea> areas;
  while (query.Step()) {
    areas.push_back({query.ColumnText(0), static_cast<long>(query.ColumnInt64(1)),
                     query.ColumnText(2), static_cast<long>(query.ColumnInt64(3)),
                     query.ColumnDouble(4)});
  }
  return areas;
}

std::unique_ptr<GeneratedCompany> GenerateCompany(const GeneratorOptions& options) {
  static Templates templates;
  // The year is not part of the name, so companies alive at the same time in one process need
  // different names or countries.
  const std::string path =
      (fs::temp_directory_path() / ("kx_bench_" + options.name + "_" + options.country + "_" +
                                    std::to_string(::getpid()) + ".db"))
          .string();
  // copy_file throws when the target exists, and an old log must not lie beside the new file.
  RemoveCompanyFiles(path);
  fs::copy_file(templates.Of(options.country, options.year), path);
  Persistence::CDBRecordCache::ClearAllCaches();
  auto generated = std::make_unique<GeneratedCompany>(
      path, QELtvbsCOM::ICompany::Open(path, "manager"), options);
  QELtvbsCOM::ICompany& company = *generated->Company();
  InOneTransaction(company, [&] {
    RowWriter writer(company, options.year);
    std::vector<std::string>& numbers = generated->assets_;
    numbers.reserve(options.assets);
    ForEachAsset(company, options, [&](const AssetPlan& asset, const ClassAreas& areas) {
      writer.Write(asset, areas);
      numbers.push_back(asset.number);
    });
    writer.MarkCodes();
  });
  // As in a company after its first depreciation run.
  KXCountPlanChanges(company);
  return generated;
}

std::string CopyCompanyFile(GeneratedCompany& generated, const std::string& suffix) {
  const std::string path = generated.path_ + "." + suffix + ".db";
  RemoveCompanyFiles(path);
  // Moves the write-ahead log into the main file and empties it, since just the main file is
  // copied; commits still in the log would be missing from the copy.
  generated.Company()->Execute("PRAGMA wal_checkpoint(TRUNCATE)");
  fs::copy_file(generated.path_, path);
  return path;
}

std::unique_ptr<GeneratedCompany> OpenCopy(const GeneratedCompany& generated,
                                           const std::string& path) {
  // Takes the path over without copying again. The options go along because WritePlans derives the
  // assets from them.
  auto copy = std::make_unique<GeneratedCompany>(
      path, QELtvbsCOM::ICompany::Open(path, "manager"), generated.Options());
  copy->assets_ = generated.assets_;
  return copy;
}

void WritePlans(GeneratedCompany& generated) {
  QELtvbsCOM::ICompany& company = *generated.Company();
  InOneTransaction(company, [&] {
    KXCountPlanChangesOnceInTransaction(company);
    PlanWriter writer(company, generated.Options().year);
    ForEachAsset(company, generated.Options(),
                 [&](const AssetPlan& asset, const ClassAreas& areas) {
                   for (const GeneratedClassArea* area : areas) writer.Write(asset, *area);
                 });
    writer.MarkCodes();
  });
}

HRESULT StorePlans(GeneratedCompany& generated, std::string& error) {
  const QELtvbsCOM::ICompanyPtr& company = generated.Company();
  KXDeprCalculatorSettings settings;
  settings.Country = CKXCountry(generated.Options().country);
  settings.GlAreaID = [] { return GeneratedCompany::kGlArea; };
  // As in the year change, a failed asset fails the whole write: the plans are written in its
  // level, not in a level per asset.
  settings.PlanWriteLevel = KXWriteLevel::kCallers;
  CKXBoFixedAssets asset(company, nullptr);
  CKXDeprCalculator calculator(company, asset, nullptr, settings);
  const HmxUtilities::CboFisYear year(std::to_string(generated.Options().year), company);
  auto transaction = Persistence::CNQTransactionManager::Start(company);
  KXCountPlanChangesOnceInTransaction(*company);  // as the year change
  std::string failed;
  const HRESULT result = PlanPages(company).Store(calculator, generated.Assets(), year, failed);
  if (result != S_OK) {
    error = "the plan of asset " + failed + " was not stored";
    transaction->Rollback();
    // A success code other than S_OK also means failure here, so it becomes E_FAIL and a caller's
    // FAILED test sees it.
    return FAILED(result) ? result : E_FAIL;
  }
  return transaction->Commit();
}

}  // namespace bench
