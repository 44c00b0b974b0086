#include "host/data/company.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

#include "host/data/exact_aggregates.h"
#include "host/data/schema.h"
#include "host/data/sql_dialect.h"
#include "host/data/sqlite_memory.h"
#include "host/data/sqlite_statement.h"
#include "host/data/transactions.h"
#include "host/data/user_tables.h"
#include "platform/ole_date.h"

namespace QELtvbsCOM {
namespace {

constexpr int kDefaultBusyWaitMs = 30000;

std::atomic<int>& BusyWaitMs() {
  static std::atomic<int> wait{kDefaultBusyWaitMs};
  return wait;
}

[[noreturn]] void ThrowOpenFailure(sqlite3* db, const std::string& path, const std::string& what) {
  std::string text = "Cannot open company \"" + path + "\": " + what;
  if (db != nullptr) {
    // SQLite's text only when it has an error to tell ("not an error" tells nothing).
    if (sqlite3_errcode(db) != SQLITE_OK) text += " (" + std::string(sqlite3_errmsg(db)) + ")";
    sqlite3_close_v2(db);
  }
  throw _com_error(E_FAIL, text);
}

// What is at the path when it is no file to open as a company: a folder, nothing, an empty
// file; empty when it is a file with content.
std::string WhatIsNoCompanyFile(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (std::filesystem::is_directory(status)) return "it is a folder, not a company file";
  if (!std::filesystem::exists(status)) return "the file does not exist";
  if (std::filesystem::is_regular_file(status) && std::filesystem::file_size(path, error) == 0 &&
      !error) {
    return "the file is empty, not a company database";
  }
  return {};
}

// A file without write permission (for this user, or for anyone) is read-only: SQLite cannot
// keep its journal beside it, and the company could not be changed. Empty when it may be
// written.
std::string WhyReadOnly(const std::string& path) {
  struct stat status {};
  const bool noWriteBit =
      ::stat(path.c_str(), &status) == 0 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  if (noWriteBit || ::access(path.c_str(), W_OK) != 0) {
    return "the file is read-only (it has no write permission), and a company must be written to "
           "be used";
  }
  return {};
}

// By default SQLite reads a double-quoted name that matches no column as a text literal, so
// a misspelt column would silently become a constant. The connection refuses such names.
void DisableQuotedTextFallback(sqlite3* db) {
#if defined(SQLITE_DBCONFIG_DQS_DML) && defined(SQLITE_DBCONFIG_DQS_DDL)
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
#else
  (void)db;
#endif
}

// SQLite keeps no count of its memory (the count takes a global lock on every allocation) and
// takes its blocks from the block cache. Takes effect only before the library's first use, so
// it runs before the first connection.
void ConfigureLibraryOnce() {
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    host::data::InstallSqliteMemory();
    return true;
  }();
  (void)configured;
}

// The connection as it comes, before anything of the file is changed. A connection is used by
// one thread at a time (each company object is), so it goes without a lock of its own.
sqlite3* OpenPlainConnection(const std::string& path) {
  ConfigureLibraryOnce();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    ThrowOpenFailure(db, path, "the file cannot be opened");
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, BusyWaitMs().load());
  DisableQuotedTextFallback(db);
  if (!host::data::RegisterExactAggregates(db)) {
    ThrowOpenFailure(db, path, "the exact aggregates cannot be registered");
  }
  return db;
}

// WAL mode writes the file's header: only a company file (or a new one) gets it.
void SetUpConnection(sqlite3* db, const std::string& path) {
  const char* pragmas =
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF;"
      " PRAGMA temp_store=MEMORY; PRAGMA cache_size=-32768;";
  if (sqlite3_exec(db, pragmas, nullptr, nullptr, nullptr) != SQLITE_OK) {
    ThrowOpenFailure(db, path, "the database cannot be set up");
  }
}

// The page size of a new company file, set before its first page is written (a file keeps the
// size it was made with). Larger than SQLite's default of 4 KiB: a register of a million assets
// gets shallower B-trees, and a job that changes pages all over it in one transaction writes
// fewer, larger frames to the log, in which every page it reads back is looked up through one
// hash table per 4,096 frames.
constexpr int kNewFilePageSize = 8192;

// The connection to a new, empty company file.
sqlite3* OpenNewConnection(const std::string& path) {
  sqlite3* db = OpenPlainConnection(path);
  const std::string pageSize = "PRAGMA page_size = " + std::to_string(kNewFilePageSize);
  if (sqlite3_exec(db, pageSize.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    ThrowOpenFailure(db, path, "the database cannot be set up");
  }
  SetUpConnection(db, path);
  return db;
}

// Whether the file holds the administration data of a company; only reads.
void RequireCompanyFile(sqlite3* db, const std::string& path) {
  sqlite3_stmt* statement = nullptr;
  const char* sql =
      "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'OADM' COLLATE NOCASE";
  bool found = false;
  const int prepared = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  if (prepared == SQLITE_OK) found = sqlite3_step(statement) == SQLITE_ROW;
  sqlite3_finalize(statement);
  if (found) return;
  if ((prepared & 0xFF) == SQLITE_NOTADB) {
    ThrowOpenFailure(db, path, "the file is not a database, so no company database");
  }
  if (prepared != SQLITE_OK) ThrowOpenFailure(db, path, "the file cannot be read");
  ThrowOpenFailure(db, path,
                   "the file is a database of another program, not a company database (it has "
                   "no company administration data)");
}

// Creates the empty company file, failing when anything exists at the path: of several
// processes creating one company only one gets the file (SQLite takes an empty file as a new
// database). "" and ":memory:" are refused, SQLite would make a database that vanishes.
void ClaimNewFile(const std::string& path) {
  const std::string failure = "Cannot create company \"" + path + "\": ";
  if (path.empty() || path == ":memory:") throw _com_error(E_INVALIDARG, failure + "no file name");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    const std::string reason = errno == EEXIST ? "the file exists" : std::strerror(errno);
    throw _com_error(E_FAIL, failure + reason);
  }
  ::close(fd);
}

bool IsUniqueViolation(int rc) {
  return rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY;
}

int HostErrorOf(int sqlite_rc) {
  if (IsUniqueViolation(sqlite_rc)) return herrDuplicateKey;
  switch (sqlite_rc & 0xFF) {
    case SQLITE_BUSY:
      return herrBusy;
    case SQLITE_READONLY:
      return herrReadOnly;
    default:
      return herrSqlFailed;
  }
}

// ---- display formats in OADM: DateOrder "DMY" | "MDY" | "YMD", DateSep, DecSep, ThousSep
// (empty: no grouping), SumDec, PercentDec ----

constexpr int kMaxDecimals = 6;

const char* DateOrderCode(DisplayFormats::DateOrder order) {
  switch (order) {
    case DisplayFormats::DateOrder::MonthDayYear:
      return "MDY";
    case DisplayFormats::DateOrder::YearMonthDay:
      return "YMD";
    case DisplayFormats::DateOrder::DayMonthYear:
      break;
  }
  return "DMY";
}

bool IsDateSeparator(char c) {
  return c != 0 && !std::isalnum(static_cast<unsigned char>(c)) &&
         static_cast<unsigned char>(c) < 0x80;
}

bool IsNumberSeparator(const std::string& text) { return text == "." || text == ","; }

void CheckDisplayFormats(const DisplayFormats& formats) {
  const auto good_decimals = [](int n) { return n >= 0 && n <= kMaxDecimals; };
  const std::string decimal(1, formats.decimal_separator);
  const std::string& thousands = formats.thousands_separator;
  const bool valid =
      IsDateSeparator(formats.date_separator) && IsNumberSeparator(decimal) &&
      (thousands.empty() || (IsNumberSeparator(thousands) && thousands != decimal)) &&
      good_decimals(formats.amount_decimals) && good_decimals(formats.percent_decimals);
  if (!valid) throw _com_error(E_INVALIDARG, "Invalid date or number display settings");
}

// Applies one stored OADM column to the formats; unknown columns and unusable values leave
// the default.
void ApplyFormatColumn(const std::string& column, const std::string& value,
                       DisplayFormats& formats) {
  const auto decimals = [&](int& target) {
    if (value.size() == 1 && value[0] >= '0' && value[0] - '0' <= kMaxDecimals) {
      target = value[0] - '0';
    }
  };
  if (column == "DateOrder") {
    if (value == "MDY") formats.date_order = DisplayFormats::DateOrder::MonthDayYear;
    if (value == "YMD") formats.date_order = DisplayFormats::DateOrder::YearMonthDay;
    if (value == "DMY") formats.date_order = DisplayFormats::DateOrder::DayMonthYear;
  } else if (column == "DateSep" && value.size() == 1 && IsDateSeparator(value[0])) {
    formats.date_separator = value[0];
  } else if (column == "DecSep" && IsNumberSeparator(value)) {
    formats.decimal_separator = value[0];
  } else if (column == "ThousSep" && (value.empty() || IsNumberSeparator(value))) {
    formats.thousands_separator = value;
  } else if (column == "SumDec") {
    decimals(formats.amount_decimals);
  } else if (column == "PercentDec") {
    decimals(formats.percent_decimals);
  }
}

// Pragmas that take an argument and leave the schema as it is: those that read it (the pragma
// functions, as pragma_table_info(...), run as one of them), the checks, the checkpoint, the
// page cache's size and where sorts spill (which touches only the temporary database, not the
// tables the schema describes).
bool LeavesSchema(const char* pragma) {
  for (const char* reader :
       {"table_info", "table_xinfo", "index_list", "index_info", "index_xinfo",
        "foreign_key_list", "quick_check", "integrity_check", "wal_checkpoint", "cache_size",
        "temp_store"}) {
    if (sqlite3_stricmp(pragma, reader) == 0) return true;
  }
  return false;
}

// Whether a statement SQLite is preparing may change the schema: anything but reading and
// writing rows, transactions and pragmas that only read.
bool MayChangeSchema(int action, const char* pragma, const char* pragma_value) {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
      return false;
    case SQLITE_PRAGMA:
      return pragma_value != nullptr && !LeavesSchema(pragma);
    default:
      return true;
  }
}

}  // namespace

int ICompany::NoteSchemaStatement(void* company, int action, const char* name,
                                  const char* value, const char*, const char*) {
  if (MayChangeSchema(action, name, value)) {
    auto& self = *static_cast<ICompany*>(company);
    // Outside a transaction the statement may still run in the next one.
    self.schema_statement_serial_ = self.TransactionSerial() + (self.InTransaction() ? 0 : 1);
  }
  return SQLITE_OK;
}

// The one row of OADM as read last, with what tells whether it may have changed since.
struct ICompany::AdminData {
  std::string name;
  std::string country;
  std::string local_currency;
  std::string system_currency;
  bool segmented = false;
  DisplayFormats formats;
  std::int64_t data_version = 0;  // other connections' commits change it
  std::uint64_t rollbacks = 0;
  bool stale = false;  // set by the update hook
};

int DisplayFormats::DecimalsOf(int precision_type) const {
  switch (precision_type) {
    case mpt_Amount:
      return amount_decimals;
    case mpt_Percent:
      return percent_decimals;
    default:
      return -1;
  }
}

std::shared_ptr<IHostCompanyAdminData> IHostCompanyService::GetAdminData() const {
  return std::make_shared<IHostCompanyAdminData>(company_->SegmentedAccounts() ? 1 : 0);
}

ICompany::ICompany(sqlite3* db, std::string path, std::string user)
    : db_(db),
      path_(std::move(path)),
      user_(std::move(user)),
      transactions_(std::make_unique<host::data::TransactionStack>(*this)),
      statements_(std::make_shared<host::data::PreparedStatementPool>()),
      rewrites_(std::make_unique<host::data::RewriteCache>()) {
  sqlite3_set_authorizer(db_, NoteSchemaStatement, this);
  last_written_table_ = table_writes_.end();
  sqlite3_update_hook(db_, NoteRowChange, this);
}

bool ICompany::NoCaseLess::operator()(std::string_view a, std::string_view b) const {
  const int order =
      sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(std::min(a.size(), b.size())));
  return order != 0 ? order < 0 : a.size() < b.size();
}

// Counts the rows inserted or updated per table (rows of one table mostly come in runs), and
// forgets the cached administration data when this connection writes OADM.
void ICompany::NoteRowChange(void* company, int operation, const char*, const char* table,
                             long long) {
  auto& self = *static_cast<ICompany*>(company);
  if (self.admin_ && sqlite3_stricmp(table, "OADM") == 0) self.admin_->stale = true;
  if (operation == SQLITE_DELETE) return;
  auto& last = self.last_written_table_;
  if (last == self.table_writes_.end() || std::strcmp(last->first.c_str(), table) != 0) {
    last = self.table_writes_.find(std::string_view(table));
    if (last == self.table_writes_.end()) last = self.table_writes_.emplace(table, 0).first;
  }
  ++last->second;
}

std::uint64_t ICompany::TableWriteCount(std::string_view table) const {
  const auto it = table_writes_.find(table);
  return it == table_writes_.end() ? 0 : it->second;
}

ICompany::~ICompany() {
  attachments_.clear();  // may hold statements of the connection
  if (transactions_->Depth() > 0) {
    // An unfinished transaction is never committed by closing.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  sqlite3_update_hook(db_, nullptr, nullptr);
  sqlite3_set_authorizer(db_, nullptr, nullptr);
  statements_->Close();
  sqlite3_finalize(schema_version_stmt_);
  sqlite3_finalize(data_version_stmt_);
  sqlite3_close_v2(db_);
}

void ICompany::SetBusyWait(std::chrono::milliseconds wait) {
  BusyWaitMs() = static_cast<int>(
      std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, std::numeric_limits<int>::max()));
}

std::shared_ptr<ICompany> ICompany::Open(const std::string& path, const std::string& user) {
  const std::string notAFile = WhatIsNoCompanyFile(path);
  if (!notAFile.empty())
    throw _com_error(E_FAIL, "Cannot open company \"" + path + "\": " + notAFile);
  const std::string readOnly = WhyReadOnly(path);
  if (!readOnly.empty())
    throw _com_error(E_FAIL, "Cannot open company \"" + path + "\": " + readOnly);
  sqlite3* db = OpenPlainConnection(path);
  RequireCompanyFile(db, path);
  SetUpConnection(db, path);
  std::shared_ptr<ICompany> company(new ICompany(db, path, user));
  company->LoadSettings();
  return company;
}

std::shared_ptr<ICompany> ICompany::Create(const std::string& path, const CompanySettings& settings,
                                           const std::string& user) {
  CheckDisplayFormats(settings.formats);
  ClaimNewFile(path);
  std::shared_ptr<ICompany> company;
  try {
    company.reset(new ICompany(OpenNewConnection(path), path, user));
    host::data::WriteScope scope(*company);
    company->Execute(kAdminTableDdl);
    host::data::Statement insert(
        *company,
        "INSERT INTO OADM (CompanyName, Country, ServerType, Language, LocalCurrency,"
        " SystemCurrency, Segmented, DateOrder, DateSep, DecSep, ThousSep, SumDec, PercentDec)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    insert.Bind(1, settings.name).Bind(2, settings.country).Bind(3, settings.server_type);
    insert.Bind(4, settings.language).Bind(5, settings.local_currency);
    insert.Bind(6, settings.system_currency).Bind(7, settings.segmented_accounts ? 1 : 0);
    const DisplayFormats& formats = settings.formats;
    insert.Bind(8, std::string_view(DateOrderCode(formats.date_order)));
    insert.Bind(9, std::string(1, formats.date_separator));
    insert.Bind(10, std::string(1, formats.decimal_separator));
    insert.Bind(11, std::string_view(formats.thousands_separator));
    insert.Bind(12, formats.amount_decimals).Bind(13, formats.percent_decimals);
    insert.Run();
    EnsureUserMetadataTables(*company);
    scope.Commit();
    company->LoadSettings();
  } catch (...) {
    company.reset();
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ignored);
    throw;
  }
  return company;
}

void ICompany::LoadSettings() {
  try {
    host::data::Statement read(*this, "SELECT ServerType, Language FROM OADM LIMIT 1");
    if (!read.Step()) Fail(herrNotFound, "The company has no administration data");
    server_type_ = read.ColumnInt(0);
    language_ = read.ColumnInt(1);
  } catch (const _com_error& error) {
    throw _com_error(E_FAIL, "Cannot open company \"" + path_ + "\": no company database (" +
                                 error.Description() + ")");
  }
}

bool ICompany::AdminDataCurrent() const {
  return admin_ && !admin_->stale && admin_->rollbacks == RollbackCount() &&
         admin_->data_version == const_cast<ICompany&>(*this).DataVersion();
}

const ICompany::AdminData& ICompany::Admin() const {
  if (AdminDataCurrent()) return *admin_;
  auto& self = const_cast<ICompany&>(*this);
  auto admin = std::make_unique<AdminData>();
  admin->data_version = self.DataVersion();
  admin->rollbacks = RollbackCount();
  // Every column by name: a company file older than the format columns keeps the defaults.
  host::data::Statement read(self, "SELECT * FROM OADM LIMIT 1");
  if (read.Step()) {
    for (int column = 0; column < read.ColumnCount(); ++column) {
      if (read.IsNull(column)) continue;
      const std::string name = read.ColumnName(column);
      std::string value = read.ColumnText(column);
      if (name == "CompanyName") admin->name = value;
      if (name == "Country") admin->country = value;
      if (name == "LocalCurrency") admin->local_currency = value;
      if (name == "SystemCurrency") admin->system_currency = value;
      if (name == "Segmented") admin->segmented = value == "1";
      ApplyFormatColumn(name, value, admin->formats);
    }
  }
  admin_ = std::move(admin);
  return *admin_;
}

std::string ICompany::CompanyName() const { return Admin().name; }
std::string ICompany::Country() const { return Admin().country; }
std::string ICompany::LocalCurrency() const { return Admin().local_currency; }
std::string ICompany::SystemCurrency() const { return Admin().system_currency; }
bool ICompany::SegmentedAccounts() const { return Admin().segmented; }
DisplayFormats ICompany::GetDisplayFormats() const { return Admin().formats; }

std::shared_ptr<IHostCompanyService> ICompany::GetCompanyService() {
  return std::make_shared<IHostCompanyService>(shared_from_this());
}

IBusinessObjectPtr ICompany::GetBusinessObject(BoObjectTypes type) {
  RegisterHostBusinessObjects();
  const BusinessObjectFactory factory = FindBusinessObjectFactory(type);
  if (!factory) {
    Fail(herrUnknownObject, "No business object of type " + std::to_string(static_cast<int>(type)),
         E_INVALIDARG);
  }
  IBusinessObjectPtr object = factory(shared_from_this());
  if (!object) {
    Fail(herrUnknownObject,
         "Business object of type " + std::to_string(static_cast<int>(type)) + " not created");
  }
  return object;
}

double ICompany::ServerDateTime() const {
  if (fixed_now_ != 0) return fixed_now_;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  platform::DateParts parts;
  parts.year = local.tm_year + 1900;
  parts.month = local.tm_mon + 1;
  parts.day = local.tm_mday;
  parts.hour = local.tm_hour;
  parts.minute = local.tm_min;
  parts.second = local.tm_sec;
  return platform::OleDateFromParts(parts);
}

void ICompany::SetLastError(int code, std::string text) {
  last_error_code_ = code;
  last_error_text_ = std::move(text);
}

void ICompany::Fail(int code, const std::string& text, HRESULT hr) {
  SetLastError(code, text);
  throw _com_error(hr, text);
}

void ICompany::FailSql(int sqlite_rc, const std::string& sqlite_message,
                       const std::string& statement) {
  transactions_->NoteStatementFailure();
  Fail(HostErrorOf(sqlite_rc),
       "SQL error: " + sqlite_message + " in statement: \"" + statement + "\"");
}

bool ICompany::InTransaction() const { return transactions_->Depth() > 0; }
int ICompany::TransactionDepth() const { return transactions_->Depth(); }
std::uint64_t ICompany::RollbackCount() const { return transactions_->RollbackCount(); }
std::uint64_t ICompany::TransactionSerial() const { return transactions_->Serial(); }
void ICompany::StartTransaction() { transactions_->Start(); }

void ICompany::AddTransactionObserver(
    const std::shared_ptr<host::data::TransactionObserver>& observer) {
  transactions_->AddObserver(observer);
}

void ICompany::EndTransaction(TransactionEnd how) {
  if (how == TransactionEnd::Commit) {
    transactions_->Commit();
  } else {
    transactions_->RollBack();
  }
}

// PRAGMA data_version opens a read of its own, so it sees other connections' commits (the
// file control would only tell the version of the last read).
std::int64_t ICompany::DataVersion() {
  const std::uint64_t snapshot = StableSnapshot();
  if (snapshot != 0 && data_version_read_.snapshot == snapshot) return data_version_read_.value;
  const std::int64_t value = ReadPragma(data_version_stmt_, "PRAGMA data_version");
  data_version_read_ = {snapshot, value};
  return value;
}

std::int64_t ICompany::SchemaVersion() {
  const std::uint64_t snapshot = StableSnapshot();
  if (snapshot != 0 && schema_version_read_.snapshot == snapshot && !SchemaStatementIn(snapshot)) {
    return schema_version_read_.value;
  }
  const std::int64_t value = ReadPragma(schema_version_stmt_, "PRAGMA schema_version");
  schema_version_read_ = {snapshot, value};
  return value;
}

void ICompany::BeginReadSnapshot() {
  ++read_serial_;
  read_open_ = true;
}

void ICompany::EndReadSnapshot() { read_open_ = false; }

// Other connections commit nothing this connection sees while it holds the write lock, nor
// while its read transaction keeps one snapshot; its own commits leave data_version as it is.
// SQLite may end either transaction by itself after an error: then it is none.
std::uint64_t ICompany::StableSnapshot() const {
  if (sqlite3_get_autocommit(db_) != 0) return 0;
  if (InTransaction()) return 2 * TransactionSerial() + 1;
  if (read_open_) return 2 * read_serial_ + 2;
  return 0;
}

// A read transaction in which this connection changed the schema has become a write one.
bool ICompany::SchemaStatementIn(std::uint64_t snapshot) const {
  return snapshot % 2 == 1 ? schema_statement_serial_ == TransactionSerial()
                           : sqlite3_txn_state(db_, "main") == SQLITE_TXN_WRITE;
}

std::int64_t ICompany::ReadPragma(sqlite3_stmt*& statement, const char* pragma) {
  if (statement == nullptr) {
    const int rc =
        sqlite3_prepare_v3(db_, pragma, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) FailSql(rc, sqlite3_errmsg(db_), pragma);
  }
  std::int64_t value = -1;
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) value = sqlite3_column_int64(statement, 0);
  sqlite3_reset(statement);
  if (rc != SQLITE_ROW) FailSql(rc, sqlite3_errmsg(db_), pragma);
  return value;
}

// Inside one write-locking transaction no other connection changes the schema, and this one
// only through a statement the authorizer has seen in it: then the version read once holds.
bool ICompany::SchemaCheckedInThisTransaction() const {
  const std::uint64_t serial = TransactionSerial();
  return schema_ && InTransaction() && sqlite3_get_autocommit(db_) == 0 &&
         schema_checked_serial_ == serial && schema_statement_serial_ != serial;
}

const Schema& ICompany::GetSchema() {
  if (SchemaCheckedInThisTransaction()) return *schema_;
  const std::int64_t current = SchemaVersion();
  if (!schema_ || current != schema_version_) {
    ClearStatementCaches();
    schema_ = std::make_unique<Schema>(Schema::Read(db_));
    schema_version_ = current;
  }
  const bool locked = InTransaction() && sqlite3_get_autocommit(db_) == 0;
  schema_checked_serial_ = locked ? TransactionSerial() : 0;
  return *schema_;
}

void ICompany::InvalidateSchema() {
  schema_.reset();
  ClearStatementCaches();
}

void ICompany::ClearStatementCaches() {
  statements_->Clear();
  rewrites_->Clear();
}

bool ICompany::TableExists(const std::string& name) {
  return GetSchema().FindTable(ResolveTableName(name)) != nullptr;
}

std::string ICompany::ResolveTableName(const std::string& name) {
  const Schema& schema = GetSchema();
  if (const TableInfo* table = schema.FindTable(name)) return table->name;
  if (name.size() < 2 || name[0] != '@') return name;
  // Any other server type keeps the names as given: a name no table has stays unknown.
  if (DbServerType() != kServerTypeFetchFirst) return name;
  // The host keeps 8 characters of a user table's name on server type 2: a long name finds
  // its truncated table, a truncated name the one long table it abbreviates.
  constexpr std::size_t kShortLength = 9;  // "@" + 8
  if (name.size() > kShortLength) {
    if (const TableInfo* table = schema.FindTable(name.substr(0, kShortLength))) return table->name;
    return name;
  }
  if (name.size() == kShortLength) {
    const std::string prefix = UpperAscii(name);
    const TableInfo* found = nullptr;
    for (const auto& [key, table] : schema.tables) {
      if (key.compare(0, prefix.size(), prefix) != 0) continue;
      if (found != nullptr) return name;  // ambiguous
      found = &table;
    }
    if (found != nullptr) return found->name;
  }
  return name;
}

void ICompany::Execute(const std::string& sqlite_sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sqlite_sql.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return;
  const std::string text = message ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  FailSql(rc, text, sqlite_sql);
}

void ICompany::ChangeTriggers(const std::string& sqlite_sql) {
  const std::uint64_t noted = schema_statement_serial_;
  const std::int64_t before = SchemaVersion();
  Execute(sqlite_sql);
  // The text has run to its end and its statements are gone: what it changed is known now.
  schema_statement_serial_ = noted;
  const std::int64_t after = ReadPragma(schema_version_stmt_, "PRAGMA schema_version");
  schema_version_read_ = {StableSnapshot(), after};
  // Triggers leave the columns: the column types read at the version before still hold.
  if (schema_ && schema_version_ == before) schema_version_ = after;
}

}  // namespace QELtvbsCOM
