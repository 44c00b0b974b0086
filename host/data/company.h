// The host's company connection over one SQLite company file.
//
// A company is one SQLite database (WAL journal, foreign keys off, 30 s busy timeout
// unless ICompany::SetBusyWait says otherwise). The
// company's settings live in the one row of the stand-in's administration table OADM, which
// ICompany::Create makes (see kAdminTableDdl). The storage representation of dates, times,
// amounts, numeric codes and texts is fixed in representation.h.
//
// A double-quoted name is always a name: SQLite's fallback that reads an unknown quoted name
// as a text literal is switched off on the connection, so a misspelt column fails.
//
// Every failing call sets the company's last error (code and text) and throws _com_error.
// Transactions nest: the outermost StartTransaction begins a write-locking transaction
// (BEGIN IMMEDIATE), every inner one a savepoint; an inner commit releases its savepoint, an
// inner rollback undoes only its own work, the outermost end decides the whole. When SQLite
// ends a transaction by itself after an error (a full disk), the levels stay open but only
// rollbacks are accepted until all of them are unwound.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "host/data/business_object.h"
#include "platform/com_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace host::data {
class PreparedStatementPool;
class RewriteCache;
class TransactionObserver;
class TransactionStack;
}  // namespace host::data

namespace QELtvbsCOM {

// Host error numbers reported as the company's last error code.
enum HostErrorCode : int {
  herrNone = 0,
  herrSqlFailed = -1001,         // a statement failed in SQLite
  herrSqlNotRewritable = -1002,  // a construct the dialect rewriter cannot place
  herrInvalidArgument = -1003,   // bad or out-of-range argument
  herrNotFound = -1004,          // no record with that key
  herrDuplicateKey = -1005,      // a unique key or the primary key already exists
  herrTransaction = -1006,       // transaction misuse (end without start, lost transaction)
  herrUnknownObject = -1007,     // no business object of that type
  herrNoData = -1008,            // cursor not on a row, field missing
  herrAlreadyExists = -1009,     // user table, field or key that exists
  herrInvalidState = -1010,      // object in the wrong state for the call
  herrRefused = -1011,           // a business rule refused the write
  herrBusy = -1012,              // another connection held the write lock past the busy timeout
  herrReadOnly = -1013,          // the company file may only be read
};

enum class TransactionEnd { Commit, RollBack };

// Server types that select a dialect of their own; every other value uses the bracket dialect.
inline constexpr int kServerTypeFetchFirst = 2;  // plain names, FETCH FIRST, TIMESTAMP_ISO, ||
inline constexpr int kServerTypeRowCount = 3;    // brackets, SET ROWCOUNT, CONVERT(...,112)
inline constexpr int kServerTypeQuoted = 5;      // double-quoted columns, TOP, TIMESTAMP
inline constexpr int kDefaultServerType = 1;     // brackets, N'...', TOP, CONVERT(...,112)

// The host's money precision types: which kind of number a display text is made for.
enum BoMoneyPrecisionTypes : int {
  mpt_Amount = 1,   // amounts (sums, prices, quantities shown as amounts)
  mpt_Percent = 4,  // percentages
};

// How the company shows dates and numbers (stored in OADM). A company file made before these
// settings existed shows them as the defaults below.
struct DisplayFormats {
  enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };
  DateOrder date_order = DateOrder::DayMonthYear;
  char date_separator = '.';              // any ASCII punctuation or blank
  char decimal_separator = ',';           // '.' or ','
  std::string thousands_separator = ".";  // ".", "," (not the decimal one) or empty: none
  int amount_decimals = 2;
  int percent_decimals = 4;

  // Decimals of a precision type; -1 for a type the company has no setting for.
  int DecimalsOf(int precision_type) const;
  friend bool operator==(const DisplayFormats&, const DisplayFormats&) = default;
};

// The settings a new company starts with (stored in OADM).
struct CompanySettings {
  std::string name = "Company";
  std::string country = "DE";  // two-letter country code
  int server_type = kDefaultServerType;
  int language = 3;  // host language number
  std::string local_currency = "EUR";
  std::string system_currency = "EUR";
  bool segmented_accounts = false;
  DisplayFormats formats;
};

// The administration data: the segmentation setting (1 = segmented chart of accounts).
class IHostCompanyAdminData {
 public:
  explicit IHostCompanyAdminData(int segmentation) : segmentation_(segmentation) {}
  int Segmentation() const { return segmentation_; }

 private:
  int segmentation_;
};

class ICompany;

// The company's service object; gives the administration data, read anew on each call.
class IHostCompanyService {
 public:
  explicit IHostCompanyService(std::shared_ptr<ICompany> company) : company_(std::move(company)) {}
  std::shared_ptr<IHostCompanyAdminData> GetAdminData() const;

 private:
  std::shared_ptr<ICompany> company_;
};

struct Schema;  // table and column types of the company (host/data/schema.h)

class ICompany : public std::enable_shared_from_this<ICompany> {
 public:
  // Opens an existing company file; `user` is the connection's user name. Throws _com_error
  // (E_FAIL) when the file is missing or is no company.
  static std::shared_ptr<ICompany> Open(const std::string& path, const std::string& user);
  // Creates a new company file holding only the administration table; fails when the file
  // exists (it is claimed exclusively: of two processes creating one file, one fails) or the
  // path is no file name. The company tool adds the host tables afterwards.
  static std::shared_ptr<ICompany> Create(const std::string& path, const CompanySettings& settings,
                                          const std::string& user);
  // How long a connection opened from now on waits for another connection's write lock before
  // its write gives up with herrBusy (30 s unless set; jobs rely on waiting for short writes).
  static void SetBusyWait(std::chrono::milliseconds wait);
  ~ICompany();
  ICompany(const ICompany&) = delete;
  ICompany& operator=(const ICompany&) = delete;

  // The SQLite connection, for sibling host objects (use host::data::Statement to run SQL).
  sqlite3* Connection() const { return db_; }
  const std::string& Path() const { return path_; }

  // A new business object of the type; throws _com_error (and sets the last error) for a
  // type nobody registered.
  IBusinessObjectPtr GetBusinessObject(BoObjectTypes type);
  template <class T>
  std::shared_ptr<T> GetBusinessObjectAs(BoObjectTypes type) {
    return std::dynamic_pointer_cast<T>(GetBusinessObject(type));
  }

  // Settings of the company and of this connection.
  int DbServerType() const { return server_type_; }
  // Runs this connection under another server type (tests, the company tool's --server-type).
  void SetDbServerType(int server_type) { server_type_ = server_type; }
  int LanguageNumber() const { return language_; }
  void SetLanguageNumber(int language) { language_ = language; }
  const std::string& UserName() const { return user_; }
  // The administration data below is read once and read again after it may have changed: a
  // write to OADM on this connection, a commit of another connection, a rollback.
  std::string CompanyName() const;
  std::string Country() const;
  std::string LocalCurrency() const;
  std::string SystemCurrency() const;
  bool SegmentedAccounts() const;
  // The date and number display settings.
  DisplayFormats GetDisplayFormats() const;
  std::shared_ptr<IHostCompanyService> GetCompanyService();

  // Server date and time as an OLE date (local time); a test may fix it (0 = real clock).
  double ServerDateTime() const;
  void SetServerDateTimeForTesting(double ole_date) { fixed_now_ = ole_date; }

  // Last error of the company: set by every failing call, cleared by nothing but SetLastError.
  int LastErrorCode() const { return last_error_code_; }
  const std::string& LastErrorText() const { return last_error_text_; }
  void SetLastError(int code, std::string text);
  void ClearLastError() { SetLastError(herrNone, {}); }
  // Sets the last error and throws _com_error(hr, text).
  [[noreturn]] void Fail(int code, const std::string& text, HRESULT hr = E_FAIL);
  // A failed SQLite call: last error herrSqlFailed (herrDuplicateKey for a unique or primary
  // key violation, herrBusy when the database stayed locked, herrReadOnly when the file may
  // only be read) with SQLite's message and the statement; notes a transaction SQLite ended.
  [[noreturn]] void FailSql(int sqlite_rc, const std::string& sqlite_message,
                            const std::string& statement);

  // Key of the object added last (text, as the host gives it).
  const std::string& NewObjectKey() const { return new_object_key_; }
  void SetNewObjectKey(std::string key) { new_object_key_ = std::move(key); }

  // Transactions (see the file comment).
  bool InTransaction() const;
  int TransactionDepth() const;
  void StartTransaction();
  void EndTransaction(TransactionEnd how);
  // Tells the observer of every level's end while it lives (host/data/transactions.h).
  void AddTransactionObserver(const std::shared_ptr<host::data::TransactionObserver>& observer);
  // Grows with every EndTransaction(RollBack) and every transaction SQLite ends by itself
  // after an error: rows read before may be gone although no row count changed.
  std::uint64_t RollbackCount() const;
  // Grows with every outermost StartTransaction: inside one write-locking transaction it stays.
  std::uint64_t TransactionSerial() const;

  // Column types of the company's tables, read from the database and cached; call
  // InvalidateSchema after DDL (the user-table objects do).
  const Schema& GetSchema();
  void InvalidateSchema();
  // PRAGMA data_version (other connections' commits change it) and PRAGMA schema_version,
  // through statements kept prepared: cheap enough to ask before every cached read. While the
  // connection holds a snapshot no other connection can change (a write-locking transaction,
  // or a read transaction of host::data::ReadTransaction) each is read once per snapshot: a
  // report that reads thousands of rows one by one asks for nothing more; the schema version
  // is read again after a statement of this connection that may change the schema.
  std::int64_t DataVersion();
  std::int64_t SchemaVersion();
  // host::data::ReadTransaction tells the connection where its snapshot begins and ends.
  void BeginReadSnapshot();
  void EndReadSnapshot();
  // Rows this connection inserted or updated in a table (any case of its name) since it
  // opened, as SQLite reports them to its update hook (which leaves out tables WITHOUT ROWID).
  std::uint64_t TableWriteCount(std::string_view table) const;
  // The stored name of a table the statements name. Only on server type 2, which keeps 8
  // characters after "@", a longer user-table name resolves to its truncated table and a
  // truncated name to the one table it abbreviates; elsewhere the name stays as given (an
  // unknown name then fails the statement).
  std::string ResolveTableName(const std::string& name);
  // Whether the company has the table (a host table, or a user table "@NAME" under the name
  // the server type keeps).
  bool TableExists(const std::string& name);

  // Runs SQL text that is already SQLite (DDL, PRAGMA); throws on failure.
  void Execute(const std::string& sqlite_sql);
  // Runs SQL text (already SQLite) that makes or drops triggers and nothing else. The tables'
  // columns stay as they are, and the new schema version is read once the text has run, so the
  // statements after it in the transaction need not ask for the version again.
  void ChangeTriggers(const std::string& sqlite_sql);

  // The connection's idle prepared statements and rewritten dialect texts; both are cleared
  // when the schema changes (GetSchema sees a new version, InvalidateSchema).
  const std::shared_ptr<host::data::PreparedStatementPool>& StatementPool() const {
    return statements_;
  }
  host::data::RewriteCache& Rewrites() { return *rewrites_; }

  // What an upper layer keeps with the connection, one slot per key (the address of a static
  // of that layer); empty until set. The slots go before the connection closes.
  std::shared_ptr<void>& Attachment(const void* key) { return attachments_[key]; }
  // The transaction observer of type T kept in a slot of its own: made from the company and
  // told of every level's end from its first use on.
  template <class T>
  T& KeptObserver() {
    static constexpr char key = 0;
    std::shared_ptr<void>& slot = Attachment(&key);
    if (!slot) {
      auto observer = std::make_shared<T>(*this);
      AddTransactionObserver(observer);
      slot = observer;
    }
    return *static_cast<T*>(slot.get());
  }

 private:
  struct AdminData;

  ICompany(sqlite3* db, std::string path, std::string user);
  void LoadSettings();
  const AdminData& Admin() const;
  bool AdminDataCurrent() const;
  void ClearStatementCaches();
  std::int64_t ReadPragma(sqlite3_stmt*& statement, const char* pragma);
  bool SchemaCheckedInThisTransaction() const;
  // The snapshot the connection reads from now when no other connection can change it: odd
  // numbers for a write-locking transaction (from its serial), even ones for a read
  // transaction; 0 when the next read may see another connection's commit.
  std::uint64_t StableSnapshot() const;
  // Whether the schema may have changed by this connection's statements in the snapshot.
  bool SchemaStatementIn(std::uint64_t snapshot) const;
  // The connection's authorizer: notes statements that may change the schema.
  static int NoteSchemaStatement(void* company, int action, const char* name, const char* value,
                                 const char* database, const char* trigger);
  // The connection's update hook: counts the rows written per table.
  static void NoteRowChange(void* company, int operation, const char* database, const char* table,
                            long long rowid);

  sqlite3* db_ = nullptr;
  std::string path_;
  std::string user_;
  int server_type_ = kDefaultServerType;
  int language_ = 3;
  double fixed_now_ = 0;
  int last_error_code_ = herrNone;
  std::string last_error_text_;
  std::string new_object_key_;
  std::unique_ptr<host::data::TransactionStack> transactions_;
  std::unique_ptr<Schema> schema_;
  std::int64_t schema_version_ = -1;
  sqlite3_stmt* schema_version_stmt_ = nullptr;  // kept prepared: asked before every query
  // The transaction whose first GetSchema read the version (0: none), and the last one in
  // which a statement that may change the schema was prepared.
  std::uint64_t schema_checked_serial_ = 0;
  std::uint64_t schema_statement_serial_ = 0;
  sqlite3_stmt* data_version_stmt_ = nullptr;
  // A version as read in a snapshot (StableSnapshot; 0: in none).
  struct SnapshotVersion {
    std::uint64_t snapshot = 0;
    std::int64_t value = -1;
  };
  SnapshotVersion data_version_read_;
  SnapshotVersion schema_version_read_;
  // Read transactions begun so far and whether one is open.
  std::uint64_t read_serial_ = 0;
  bool read_open_ = false;
  std::shared_ptr<host::data::PreparedStatementPool> statements_;
  std::unique_ptr<host::data::RewriteCache> rewrites_;
  mutable std::unique_ptr<AdminData> admin_;  // null: read on the next use
  std::map<const void*, std::shared_ptr<void>> attachments_;
  struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  using TableWrites = std::map<std::string, std::uint64_t, NoCaseLess>;
  TableWrites table_writes_;
  TableWrites::iterator last_written_table_;
};

using ICompanyPtr = std::shared_ptr<ICompany>;

// The administration table the company's settings live in (one row).
inline constexpr const char* kAdminTableDdl =
    "CREATE TABLE OADM (CompanyName NVARCHAR(100) COLLATE RTRIM, Country NVARCHAR(3) COLLATE RTRIM,"
    " ServerType INTEGER NOT NULL, Language INTEGER NOT NULL,"
    " LocalCurrency NVARCHAR(3) COLLATE RTRIM, SystemCurrency NVARCHAR(3) COLLATE RTRIM,"
    " Segmented INTEGER NOT NULL DEFAULT 0,"
    " DateOrder NVARCHAR(3) COLLATE RTRIM NOT NULL DEFAULT 'DMY',"
    " DateSep NVARCHAR(1) NOT NULL DEFAULT '.', DecSep NVARCHAR(1) NOT NULL DEFAULT ',',"
    " ThousSep NVARCHAR(1) NOT NULL DEFAULT '.', SumDec INTEGER NOT NULL DEFAULT 2,"
    " PercentDec INTEGER NOT NULL DEFAULT 4)";

}  // namespace QELtvbsCOM
