/*
 * Installs database definitions: it parses a definition document, creates or extends the tables,
 * fields, keys and rows it names through the host's definition objects, and records for each
 * prefix the version and whether the install is complete. Create is the way in; it runs Install,
 * which does its definition work in one transaction, and turns failures into an HRESULT and a
 * stored text. The version record is read by ReadVersionRow and written by WriteVersionRow. A
 * first install stays incomplete until the caller reports the end with SetInstalled. The file
 * version is shared by the whole process under a mutex; CheckVersion compares the record with it.
 */
#include "framework/db_def.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "framework/date_time.h"
#include "framework/db_definition.h"
#include "framework/log.h"
#include "framework/persistence_exception.h"
#include "framework/persistence_sql.h"
#include "framework/resource_loader.h"
#include "framework/transaction.h"
#include "host/data/company.h"
#include "host/data/sql_quote.h"
#include "host/data/sqlite_statement.h"
#include "host/data/user_tables.h"
#include "platform/com_error.h"
#include "platform/resources.h"

namespace {

using Persistence::detail::SqlText;
using QELtvbsCOM::ICompany;

// The bare name is for binding as a value, as in the sqlite_master lookup. Inside a statement the
// name needs the quotes below, because SQLite reads an unquoted @ as the start of a parameter.
constexpr const char* kVersionTable = "@NQEXTDBVERSION";
// The table as SQL names it.
constexpr const char* kVersionTableSql = "\"@NQEXTDBVERSION\"";
constexpr const char* kZeroVersion = "0.00.00.00.00";

std::mutex& FileVersionMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hands out a reference to the shared object, so the caller must hold FileVersionMutex for as long
// as it uses it. The version is zero until SetFileVersion is called.
CNQVersion& FileVersion() {
  static CNQVersion version(kZeroVersion);
  return version;
}

// A version that is not valid counts as zero too, so callers then fall back to another version
// instead of recording it.
bool IsZero(const CNQVersion& version) {
  if (!version.IsValid()) return true;
  for (int i = 0; i < CNQVersion::kMaxGroups; ++i) {
    if (version.GetGroup(i) != 0) return false;
  }
  return true;
}

// Ends the install by exception: Create catches it, keeps the text as the reason and returns
// NQ_E_DBCREATE_FAILED.
[[noreturn]] void Fail(const std::string& text) { throw _com_error(NQ_E_DBCREATE_FAILED, text); }

// A host definition call: 0 or "exists already" is fine, anything else fails the install.
void Check(ICompany& company, int result, const std::string& what) {
  // Accepting "exists already" lets a document be installed again over its own earlier result.
  if (result == 0 || result == QELtvbsCOM::herrAlreadyExists) return;
  Fail(what + " failed: " + company.LastErrorText());
}

QELtvbsCOM::UserFieldType HostFieldType(DbDefFieldType type) {
  using QELtvbsCOM::UserFieldType;
  switch (type) {
    case DbDefFieldType::kId:
      return UserFieldType::ID;
    case DbDefFieldType::kInt:
      return UserFieldType::INT;
    case DbDefFieldType::kChar:
      return UserFieldType::CHAR;
    case DbDefFieldType::kNumc:
      return UserFieldType::NUMC;
    case DbDefFieldType::kDate:
      return UserFieldType::DATE;
    case DbDefFieldType::kTime:
      return UserFieldType::TIME;
    case DbDefFieldType::kCurr:
      return UserFieldType::CURR;
    case DbDefFieldType::kPerc:
      return UserFieldType::PERC;
    case DbDefFieldType::kFloat:
      return UserFieldType::FLOAT;
    case DbDefFieldType::kFlag:
      return UserFieldType::FLAG;
  }
  // Reached only by a value that has no case above.
  return UserFieldType::CHAR;
}

// In SQLite origin 'c' marks an index made with CREATE INDEX. The indexes behind PRIMARY KEY and
// UNIQUE constraints have the origins 'pk' and 'u' and are not counted, since this asks for keys
// that can recognise a repeated document row.
bool HasUniqueUserKey(Persistence::detail::StatementCache& statements, const std::string& table) {
  SqlText query;
  query << "SELECT count(*) FROM pragma_index_list(";
  query.Bind(_variant_t(table));
  query << ") WHERE \"unique\" = 1 AND origin = 'c'";
  return statements.QueryValue(query).ToLong() > 0;
}

bool HoldsRows(Persistence::detail::StatementCache& statements, const std::string& table) {
  SqlText query;
  // Selects a constant, so an empty result can only mean that there is no row; LIMIT 1 stops at
  // the first one.
  query << "SELECT 1 FROM " << host::data::QuoteSqlIdentifier(table) << " LIMIT 1";
  return !statements.QueryValue(query).IsEmpty();
}

// The fields of the table's unique keys that have no default: a row must give each of them,
// or the key cannot tell it from the rows already there.
std::vector<std::string> UniqueKeyFieldsWithoutDefault(
    Persistence::detail::StatementCache& statements, const std::string& table) {
  SqlText query;
  query << "SELECT DISTINCT c.name FROM pragma_index_list(";
  query.Bind(_variant_t(table));
  query << ") AS i JOIN pragma_index_info(i.name) AS k JOIN pragma_table_info(";
  query.Bind(_variant_t(table));
  query << ") AS c ON c.name = k.name WHERE i.\"unique\" = 1 AND i.origin = 'c'"
           " AND c.dflt_value IS NULL";
  std::vector<std::string> fields;
  for (const auto& row : statements.Query(query).rows) fields.push_back(row.at(0).ToString());
  return fields;
}

// SQLite treats NULLs in a unique index as different from each other. A row without its key value
// would therefore not conflict with its earlier copy and would be inserted again by each install.
void RequireKeyValues(const std::string& table, const DbDefRow& row,
                      const std::vector<std::string>& needed) {
  for (const std::string& column : needed) {
    const bool given = std::any_of(row.begin(), row.end(), [&](const DbDefValue& value) {
      // The column names come from the database with their "U_", while the document names the
      // field without it.
      return "U_" + value.field == column && !value.value.IsNull() && !value.value.IsEmpty();
    });
    if (!given) {
      Fail("A row of " + table + " gives no value for its unique key field " + column);
    }
  }
}

// A DATE field's default "0" is the null date: no default.
std::string DefaultOf(const DbDefField& field) {
  // Adding and redefining a field both use this result, so a date field with default "0" compares
  // equal to its stored empty default and causes no update.
  const std::string value = field.default_value.value_or(std::string());
  return field.type == DbDefFieldType::kDate && value == "0" ? std::string() : value;
}

// INSERT of one document row: its attributes are fields ("U_" + name; a field may be named
// "Name"), Code and Name come from the framework. A row whose unique key exists is skipped
// (ON CONFLICT applies to unique keys only, so NOT NULL and CHECK violations still fail).
SqlText RowInsert(const std::string& table, const DbDefRow& row, const std::string& code) {
  SqlText insert;
  insert << "INSERT INTO " << host::data::QuoteSqlIdentifier(table) << " (\"Code\", \"Name\"";
  // The binds must stand in the order of the columns: first the code for both Code and Name, then
  // the row's values. A row with two fields gives four columns, four question marks and four
  // binds.
  insert.binds = {_variant_t(code), _variant_t(code)};
  for (const DbDefValue& value : row) {
    insert << ", " << host::data::QuoteSqlIdentifier("U_" + value.field);
    insert.binds.push_back(value.value);
  }
  insert << ") VALUES (?, ?";
  for (std::size_t i = 0; i < row.size(); ++i) insert << ", ?";
  insert << ") ON CONFLICT DO NOTHING";
  return insert;
}

}  // namespace

NQDbDefResourceSource EmbeddedDbDefResources() {
  return [](long id) -> std::optional<std::string> {
    const auto bytes = platform::FindResource(id, platform::ResourceKind::kHtml);
    if (!bytes) return std::nullopt;
    // Copies the bytes into a string, so the caller owns the document text.
    return std::string(*bytes);
  };
}

NQDbDefResourceSource DbDefResourcesFrom(const CNQResourceLoader& loader) {
  // The loader is captured by reference and must outlive the returned function and a CNQDbDef that
  // holds it.
  return [&loader](long id) -> std::optional<std::string> {
    std::string text;
    if (FAILED(loader.GetResourceFileContents(0, id, text))) return std::nullopt;
    return text;
  };
}

CNQDbDef::CNQDbDef(std::shared_ptr<QELtvuiCOM::IApplication> application,
                   std::shared_ptr<ICompany> company, NQDbDefResourceSource resources,
                   std::string prefix, long language, HINSTANCE module)
    : application_(std::move(application)),
      company_(std::move(company)),
      resources_(std::move(resources)),
      prefix_(std::move(prefix)),
      language_(language),
      module_(module) {
  // Tests the member, not the parameter, which has been moved from by now.
  if (!company_) throw _com_error(E_INVALIDARG, "CNQDbDef without a company");
}

CNQDbDef::CNQDbDef(std::shared_ptr<QELtvuiCOM::IApplication> application,
                   std::shared_ptr<ICompany> company, const CNQResourceLoader* resourceLoader,
                   std::string prefix, long language, HINSTANCE module)
    : CNQDbDef(std::move(application), std::move(company),
               resourceLoader != nullptr ? DbDefResourcesFrom(*resourceLoader)
                                         : EmbeddedDbDefResources(),
               std::move(prefix), language, module) {}

CNQDbDef::~CNQDbDef() = default;

// Applies to the whole process, not to one prefix or object.
void CNQDbDef::SetFileVersion(const CNQVersion& version) {
  std::lock_guard lock(FileVersionMutex());
  FileVersion() = version;
}

// ---- the version record ----

void CNQDbDef::EnsureVersionTable() {
  // The primary key on Prefix is what the ON CONFLICT clause in WriteVersionRow relies on. With
  // COLLATE RTRIM, prefixes that differ only in trailing blanks share one record.
  company_->Execute(std::string("CREATE TABLE IF NOT EXISTS ") + kVersionTableSql +
                    " (Prefix NVARCHAR(20) COLLATE RTRIM NOT NULL PRIMARY KEY,"
                    " Version NVARCHAR(20) NOT NULL, Completed INTEGER NOT NULL,"
                    " Changed NVARCHAR(20))");
}

std::optional<CNQDbDef::VersionRow> CNQDbDef::ReadVersionRow() {
  // Looks for the table first, because preparing a SELECT on a missing table fails. Reading
  // therefore does not have to create the table, and a missing table gives the same empty result
  // as a missing row.
  host::data::Statement exists(*company_,
                               "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
  exists.Bind(1, kVersionTable);
  if (!exists.Step()) return std::nullopt;
  host::data::Statement read(*company_, std::string("SELECT Version, Completed FROM ") +
                                            kVersionTableSql + " WHERE Prefix = ?1");
  read.Bind(1, prefix_);
  if (!read.Step()) return std::nullopt;
  return VersionRow{CNQVersion(read.ColumnText(0)), read.ColumnInt(1) != 0};
}

// Keeps one row per prefix: the first call inserts it and later calls overwrite version, flag and
// time.
void CNQDbDef::WriteVersionRow(const CNQVersion& version, bool completed) {
  EnsureVersionTable();
  host::data::Statement write(*company_,
                              std::string("INSERT INTO ") + kVersionTableSql +
                                  " (Prefix, Version, Completed, Changed) VALUES (?1, ?2, ?3, ?4)"
                                  " ON CONFLICT (Prefix) DO UPDATE SET Version = excluded.Version,"
                                  " Completed = excluded.Completed, Changed = excluded.Changed");
  write.Bind(1, prefix_).Bind(2, version.ToBSTR()).Bind(3, completed ? 1 : 0);
  write.Bind(4, CNQDateTime::Now().GetDateASBSTR_ISO_WithTime());
  write.Run();
}

bool CNQDbDef::HasPrefixTables() {
  host::data::Statement find(*company_,
                             "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name LIKE ?1"
                             " ESCAPE '\\' LIMIT 1");
  std::string pattern = "@";
  for (const char c : prefix_) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  pattern += "\\_%";
  find.Bind(1, pattern);
  return find.Step();
}

CNQVersion CNQDbDef::VersionOrFileVersion(const CNQVersion& version) const {
  if (!IsZero(version)) return version;
  // The return value is copied while the lock is still held. The mutex is not recursive, so this
  // must not be called by code that already holds it.
  std::lock_guard lock(FileVersionMutex());
  return FileVersion();
}

HRESULT CNQDbDef::CheckVersion(long& result) {
  CLogBase<CReturnValue<long>> log("CNQDbDef::CheckVersion", 0, false, S_OK);
  try {
    const std::optional<VersionRow> row = ReadVersionRow();
    CNQVersion file;
    GetFileVersion(file);
    if (!row) {
      // Tables of the prefix without a version record mean that an install began or was made
      // without being recorded, so the answer is incomplete and not absent.
      result = HasPrefixTables() ? nqDbIncomplete : nqDbNoTables;
    } else if (!row->completed || !row->version.IsValid()) {
      // Comes before the comparison: an unfinished install is reported as incomplete even when its
      // version equals the file version.
      result = nqDbIncomplete;
    } else if (row->version == file) {
      result = nqDbCurrent;
    } else {
      result = row->version < file ? nqDbOlder : nqDbNewer;
    }
    log.LogDbg0("Prefix %s: check result %d", prefix_, result);
    return S_OK;
  } catch (const _com_error& error) {
    log.LogError("Version check of prefix %s failed: %s", prefix_, error.Description());
    return log.SetReturnValue(error.Error());
  }
}

HRESULT CNQDbDef::GetDBVersion(CNQVersion& version) {
  try {
    const std::optional<VersionRow> row = ReadVersionRow();
    version = row ? row->version : CNQVersion(kZeroVersion);
    // S_FALSE also passes a SUCCEEDED test, so a caller that must know whether a record exists has
    // to compare with S_OK.
    return row ? S_OK : S_FALSE;
  } catch (const _com_error& error) {
    return error.Error();
  }
}

HRESULT CNQDbDef::GetFileVersion(CNQVersion& version) {
  std::lock_guard lock(FileVersionMutex());
  version = FileVersion();
  return S_OK;
}

HRESULT CNQDbDef::SetInstalled(const CNQVersion& version) {
  CLogBase<CReturnValue<long>> log("CNQDbDef::SetInstalled", 0, false, S_OK);
  try {
    // A zero version means the file version. The record is then marked completed, whatever it held
    // before.
    const CNQVersion recorded = VersionOrFileVersion(version);
    WriteVersionRow(recorded, true);
    log.LogInfo("Prefix %s installed with version %s", prefix_, recorded.ToBSTR());
    return S_OK;
  } catch (const _com_error& error) {
    log.LogError("Recording the version of prefix %s failed: %s", prefix_, error.Description());
    return log.SetReturnValue(error.Error());
  }
}

HRESULT CNQDbDef::SetInitFailed(const CNQVersion& version) {
  CLogBase<CReturnValue<long>> log("CNQDbDef::SetInitFailed", 0, false, S_OK);
  try {
    // A zero version keeps the version already recorded and only clears the completed flag;
    // another version replaces it.
    if (IsZero(version)) {
      MarkFailed();
    } else {
      WriteVersionRow(version, false);
    }
    log.LogWarning("Install of prefix %s marked incomplete", prefix_);
    return S_OK;
  } catch (const _com_error& error) {
    log.LogError("Marking the install of prefix %s failed: %s", prefix_, error.Description());
    return log.SetReturnValue(error.Error());
  }
}

// Keeps the old version when there is a record: a completed 1.01 whose update fails stays 1.01,
// now not completed, and CheckVersion reports it as incomplete. Without a record the file version
// is written.
void CNQDbDef::MarkFailed() {
  const std::optional<VersionRow> row = ReadVersionRow();
  WriteVersionRow(row ? row->version : VersionOrFileVersion(CNQVersion()), false);
}

// ---- install ----

HRESULT CNQDbDef::Create(long resource_id, bool restart, const CNQVersion& version) {
  CLogBase<CReturnValue<long>> log("CNQDbDef::Create", 0, false, S_OK);
  log.LogInfo("Installing database definition %d of prefix %s%s", resource_id, prefix_,
              restart ? " (restart)" : "");
  std::string reason;
  try {
    Install(resource_id, version);
    return S_OK;
  } catch (const _com_error& error) {
    reason = error.Description().empty() ? error.ErrorMessage() : error.Description();
  } catch (const Persistence::CNQPersistenceException& error) {
    reason = error.GetErrorString();
  } catch (const std::exception& error) {
    reason = error.what();
  }
  // Stored in the object as well as logged, since the HRESULT returned below is the same for each
  // cause.
  last_failure_ =
      "Database definition " + std::to_string(resource_id) + " not installed: " + reason;
  log.LogError("%s", last_failure_);
  // Runs after Install has been left, so its transaction object is already destroyed and the mark
  // is not written as part of the failed work. An error here is only logged, so that the caller
  // still gets the result of the install itself.
  try {
    MarkFailed();
  } catch (const _com_error& error) {
    log.LogError("The install could not be marked incomplete: %s", error.Description());
  }
  return log.SetReturnValue(NQ_E_DBCREATE_FAILED);
}

void CNQDbDef::Install(long resource_id, const CNQVersion& version) {
  // An empty resource function is treated like a missing resource.
  const std::optional<std::string> bytes = resources_ ? resources_(resource_id) : std::nullopt;
  if (!bytes) Fail("There is no database definition resource " + std::to_string(resource_id));
  // Parsing comes before the first write, so a document that cannot be read fails before Install
  // has changed the database.
  const DbDefDocument document = ParseDbDefinition(*bytes);
  // Done before the transaction starts, so creating the version table is not part of the work that
  // is committed below.
  EnsureVersionTable();
  const auto transaction = Persistence::CNQTransactionManager::Start(company_);
  InstallDocument(document);
  // Belongs to the same transaction as the definitions, so the first version record and the tables
  // it stands for are committed together.
  RecordInstall(version);
  if (FAILED(transaction->Commit())) Fail("Commit failed: " + company_->LastErrorText());
}

void CNQDbDef::InstallDocument(const DbDefDocument& document) {
  for (const DbDefUserTable& table : document.user_tables) InstallUserTable(table);
  for (const DbDefHostTable& table : document.host_tables) InstallHostTable(table);
}

void CNQDbDef::InstallUserTable(const DbDefUserTable& definition) {
  auto table =
      company_->GetBusinessObjectAs<QELtvbsCOM::IUserTableDefinition>(QELtvbsCOM::oUserTables);
  if (!table->GetByKey(definition.name)) {
    // A definition without fields and keys can only bring rows for a table that is already there.
    // Failing here avoids creating a table without its fields.
    if (definition.fields.empty() && definition.keys.empty()) {
      Fail("The table @" + definition.name + " does not exist");
    }
    table->TableName = definition.name;
    table->TableDescription = definition.description;
    Check(*company_, table->Add(), "Creating the table @" + definition.name);
  }
  // Asked only after Add, so that a table created just now can be resolved too. Fields, keys and
  // rows below all use this name.
  const std::string stored = company_->ResolveTableName("@" + definition.name);
  // The order matters: a key's elements name fields, so the fields come first, and the rows come
  // last because skipping repeated rows depends on the unique keys.
  for (const DbDefField& field : definition.fields) InstallField(stored, field);
  for (const DbDefKey& key : definition.keys) {
    auto user_key =
        company_->GetBusinessObjectAs<QELtvbsCOM::IUserKeyDefinition>(QELtvbsCOM::oUserKeys);
    // Only the name is compared. A key that exists under this name stays as it is, even if the
    // document now gives it other elements or flags.
    if (user_key->GetByKey(stored, key.name)) continue;
    user_key->TableName = stored;
    user_key->KeyName = key.name;
    user_key->Unique = key.unique;
    user_key->IgnoreCase = key.ignore_case;
    user_key->Elements = key.elements;
    Check(*company_, user_key->Add(), "Creating the key " + key.name + " of " + stored);
  }
  InstallRows(stored, definition);
}

void CNQDbDef::InstallField(const std::string& table, const DbDefField& definition) {
  auto field =
      company_->GetBusinessObjectAs<QELtvbsCOM::IUserFieldDefinition>(QELtvbsCOM::oUserFields);
  // On success the object holds the stored definition, which RedefineField compares with the
  // document and changes.
  if (field->GetByKey(table, definition.name)) {
    RedefineField(*field, definition);
    return;
  }
  field->TableName = table;
  field->Name = definition.name;
  field->Description = definition.description;
  field->Type = HostFieldType(definition.type);
  field->Size = definition.size;
  field->DefaultValue = DefaultOf(definition);
  field->Mandatory = definition.mandatory;
  Check(*company_, field->Add(), "Adding the field U_" + definition.name + " to " + table);
}

// A field the document defines again: a longer CHAR or NUMC, another default or mandatory
// flag are applied; a type change or a shorter size fail the install (the host refuses them).
void CNQDbDef::RedefineField(QELtvbsCOM::IUserFieldDefinition& field,
                             const DbDefField& definition) {
  const std::string what = "U_" + definition.name + " of " + field.TableName;
  if (field.Type != HostFieldType(definition.type)) {
    Fail("The field " + what + " cannot change its type");
  }
  // The document's size counts only for CHAR and NUMC. For other types the stored size is taken
  // over, so it cannot look like a change.
  const bool sized =
      definition.type == DbDefFieldType::kChar || definition.type == DbDefFieldType::kNumc;
  const int size = sized ? definition.size : field.Size;
  const std::string default_value = DefaultOf(definition);
  // Installing the same document again usually ends here, without an update on the host.
  if (size == field.Size && default_value == field.DefaultValue &&
      definition.mandatory == field.Mandatory) {
    return;
  }
  field.Size = size;
  field.DefaultValue = default_value;
  field.Mandatory = definition.mandatory;
  const int result = field.Update();
  // Stricter than Check: here "exists already" is a failure too, as the field is known to exist.
  if (result != 0) Fail("Changing the field " + what + " failed: " + company_->LastErrorText());
  CLogBase<CReturnValue<void>> log("CNQDbDef::RedefineField", 0, false);
  log.LogInfo("%s redefined (size %d, default \"%s\", mandatory %d)", what, size, default_value,
              definition.mandatory ? 1 : 0);
}

void CNQDbDef::InstallRows(const std::string& table, const DbDefUserTable& definition) {
  if (definition.rows.empty()) return;
  Persistence::detail::StatementCache statements(*company_);
  // Without a unique key a repeated row cannot be recognised, so rows go only into an empty table.
  // Otherwise each further install would add them once more.
  if (!HasUniqueUserKey(statements, table) && HoldsRows(statements, table)) {
    CLogBase<CReturnValue<void>> log("CNQDbDef::InstallRows", 0, false);
    log.LogWarning("%s has no unique key and holds rows: its %d rows are not inserted", table,
                   static_cast<int>(definition.rows.size()));
    return;
  }
  // Read once for all rows, after InstallUserTable has created the keys.
  const std::vector<std::string> needed = UniqueKeyFieldsWithoutDefault(statements, table);
  int inserted = 0;
  for (const DbDefRow& row : definition.rows) {
    // Throws on a row without its key values. The commit is then not reached, for this row or for
    // those before it.
    RequireKeyValues(table, row, needed);
    const std::string code = Persistence::detail::PeekUserTableCode(statements, table);
    // No changed row means that ON CONFLICT skipped the insert. The code is marked as used only
    // after a real insert, so a skipped row leaves its code unmarked and the next row asks anew.
    if (statements.Execute(RowInsert(table, row, code)) == 0) continue;  // its key exists
    Persistence::detail::MarkUserTableCode(statements, table, code);
    ++inserted;
  }
  CLogBase<CReturnValue<void>> log("CNQDbDef::InstallRows", 0, false);
  log.LogDbg0("%s: %d of %d rows inserted", table, inserted,
              static_cast<int>(definition.rows.size()));
}

void CNQDbDef::InstallHostTable(const DbDefHostTable& definition) {
  // Host tables only receive fields: the table itself is not created here, and keys and rows are
  // not handled.
  const std::string stored = company_->ResolveTableName(definition.name);
  for (const DbDefField& field : definition.fields) InstallField(stored, field);
}

// A new install is recorded as not completed: it is completed only when its last document is
// in place, which the caller marks with SetInstalled.
void CNQDbDef::RecordInstall(const CNQVersion& version) {
  // An existing record is left alone, so the second and later documents of an install change
  // neither version nor flag. During an update from 1.01 the record still says 1.01 until
  // SetInstalled writes the new version, and after a failure it stays incomplete until then, even
  // if a repeated Create succeeds.
  if (!ReadVersionRow()) WriteVersionRow(VersionOrFileVersion(version), false);
}
