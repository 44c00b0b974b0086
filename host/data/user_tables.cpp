/*
 * Creates, changes and drops user tables, their "U_" columns and their indexes, and records each
 * definition in the metadata tables UTBL, UFLD and UKEY. Every change runs through Guarded, which
 * wraps the DDL and the metadata rows in one write scope and turns a thrown error into a return
 * code, so both sides change together or not at all. A change first resolves the caller's table
 * name to the stored one and checks the definition, then alters the database. UTBL holds table
 * names without "@", while UFLD and UKEY hold the full stored name.
 */
#include "host/data/user_tables.h"

#include <cctype>
#include <cmath>
#include <functional>

#include "host/data/company.h"
#include "host/data/representation.h"
#include "host/data/schema.h"
#include "host/data/sql_quote.h"
#include "host/data/sqlite_statement.h"
#include "host/data/transactions.h"

namespace QELtvbsCOM {
namespace {

// These limits count the name without its prefix: 19 characters become 20 with "@", and a field
// name of 18 becomes 20 with "U_".
constexpr std::size_t kMaxTableName = 19;
constexpr std::size_t kMaxFieldName = 18;
constexpr std::size_t kMaxKeyName = 30;
constexpr std::size_t kShortTableName = 8;  // what server type 2 keeps
// The UFLD column for default values is declared with the same length, so the longest CHAR default
// can be recorded. The message in CheckFieldDefinition spells the number out and has to change
// with it.
constexpr int kMaxCharSize = 254;

struct TypeName {
  UserFieldType type;
  const char* text;
};

// These texts are stored in UFLD.FieldType, so renaming one makes GetByKey read existing rows as
// CHAR. They must be upper case, because the lookup raises its input to upper case before
// comparing, and at most 5 characters long, the length that column is declared with.
constexpr TypeName kTypeNames[] = {
    {UserFieldType::ID, "ID"},     {UserFieldType::INT, "INT"},   {UserFieldType::CHAR, "CHAR"},
    {UserFieldType::NUMC, "NUMC"}, {UserFieldType::DATE, "DATE"}, {UserFieldType::TIME, "TIME"},
    {UserFieldType::CURR, "CURR"}, {UserFieldType::PERC, "PERC"}, {UserFieldType::FLOAT, "FLOAT"},
    {UserFieldType::FLAG, "FLAG"},
};

// Runs a definition change atomically; 0 on success, else the last error's code.
int Guarded(ICompany& company, const std::function<void()>& change) {
  try {
    // The scope lives inside the try block: a throw destroys it, and so rolls back, before the
    // handler runs. The handler then drops the cached schema after the undo, not before it.
    host::data::WriteScope scope(company);
    change();
    scope.Commit();
    company.InvalidateSchema();
    return 0;
  } catch (const _com_error&) {
    company.InvalidateSchema();
    const int code = company.LastErrorCode();
    // Callers read 0 as success, so a caught error that left no code behind still has to return
    // something else.
    return code != 0 ? code : herrSqlFailed;
  }
}

// An empty name fails through the first test, as the loop has nothing to look at. The cast matters
// for bytes above 127: a negative char passed to isalnum is undefined behaviour.
void CheckName(ICompany& company, const std::string& name, std::size_t max, const char* what) {
  bool ok = !name.empty() && name.size() <= max;
  for (char c : name) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
  if (!ok) {
    company.Fail(herrInvalidArgument,
                 std::string("Invalid ") + what + " name \"" + name +
                     "\" (letters, digits and '_', at most " + std::to_string(max) + " characters)",
                 E_INVALIDARG);
  }
}

// Removes one leading "@" at most, so callers can put the prefix in front again without doubling
// it: "CUST" and "@CUST" both end as "@CUST".
std::string WithoutAt(const std::string& name) {
  return !name.empty() && name[0] == '@' ? name.substr(1) : name;
}

// The stored name of a table, looked up without reading the whole schema; "" when none.
std::string StoredTableName(ICompany& company, const std::string& name) {
  // The match ignores ASCII case but returns the spelling in the database, so the DDL and the
  // metadata rows written afterwards agree on one name.
  host::data::Statement find(company,
                             "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1"
                             " COLLATE NOCASE");
  find.Bind(1, name);
  return find.Step() ? find.ColumnText(0) : std::string();
}

// The stored name of a table the caller names: a user table with or without "@", or a host
// table; "" when there is none.
std::string ExistingTable(ICompany& company, const std::string& name) {
  if (name.empty()) return {};
  // A name without "@" is tried as it stands first, so a host table wins over a user table of the
  // same name. A name with "@" can only mean a user table and skips this step.
  if (name[0] != '@') {
    std::string table = StoredTableName(company, name);
    if (!table.empty()) return table;
  }
  std::string table = StoredTableName(company, "@" + WithoutAt(name));
  if (!table.empty()) return table;
  // A name of the other length on server type 2 (8 characters after "@").
  return StoredTableName(company, company.ResolveTableName("@" + WithoutAt(name)));
}

// For changes, which cannot go on without a table: the throw reaches Guarded and becomes the
// return code. The GetByKey methods use ExistingTable instead and answer false.
std::string RequireTable(ICompany& company, const std::string& name) {
  std::string table = ExistingTable(company, name);
  if (table.empty()) company.Fail(herrNotFound, "No table \"" + name + "\"");
  return table;
}

bool HasColumn(ICompany& company, const std::string& table, const std::string& column) {
  host::data::Statement find(company,
                             "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE");
  find.Bind(1, table).Bind(2, column);
  return find.Step();
}

bool ParseInteger(const std::string& text, long long& value) {
  if (text.empty()) return false;
  std::size_t used = 0;
  try {
    value = std::stoll(text, &used);
  } catch (...) {
    return false;
  }
  // stoll stops at the first character it cannot use, so the count must cover the whole text:
  // "12x" uses 2 of 3 characters and is refused. Numbers out of range throw and end as false too.
  return used == text.size();
}

bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  std::size_t used = 0;
  try {
    value = std::stod(text, &used);
  } catch (...) {
    return false;
  }
  // stod also accepts "inf" and "nan", which are no SQL number literals; the finite test refuses
  // them.
  return used == text.size() && std::isfinite(value);
}

// The SQL literal of a default value, or "" when the text does not fit the type.
std::string DefaultLiteral(UserFieldType type, int size, const std::string& text) {
  // The result is put into DDL unbound, since a DEFAULT clause takes no parameters. Each branch
  // therefore gives either a checked number or a quoted text, and the empty result is free to mean
  // "does not fit" because even an empty quoted text has its two quotes.
  long long integer = 0;
  double number = 0;
  switch (type) {
    case UserFieldType::ID:
    case UserFieldType::INT:
    case UserFieldType::NUMC:
    case UserFieldType::TIME:
      // Written from the parsed value, not from the input: "007" becomes 7 and "+5" becomes 5.
      return ParseInteger(text, integer) ? std::to_string(integer) : "";
    case UserFieldType::CURR:
    case UserFieldType::PERC:
    case UserFieldType::FLOAT:
      return ParseNumber(text, number) ? text : "";
    case UserFieldType::DATE: {
      // Converted to a date and back, so the default has the same storage form as the dates bound
      // by statements. A text that yields no storage form is refused.
      const std::string stored = host::data::DateToStorage(host::data::DateFromStorage(text));
      return stored.empty() ? "" : host::data::QuoteSqlText(stored);
    }
    case UserFieldType::FLAG:
      return text.size() == 1 ? host::data::QuoteSqlText(text) : "";
    case UserFieldType::CHAR:
      return static_cast<int>(text.size()) <= size ? host::data::QuoteSqlText(text) : "";
  }
  return "";
}

// Size matters only for NUMC and CHAR. FLAG is fixed at one character, and the three amount types
// share one column type, so only the type recorded in UFLD tells them apart later.
std::string ColumnType(UserFieldType type, int size) {
  switch (type) {
    case UserFieldType::ID:
    case UserFieldType::INT:
      return host::data::kIntegerColumnType;
    case UserFieldType::NUMC:
      return host::data::NumcColumnType(size);
    case UserFieldType::DATE:
      return host::data::kDateColumnType;
    case UserFieldType::TIME:
      return host::data::kTimeColumnType;
    case UserFieldType::CURR:
    case UserFieldType::PERC:
    case UserFieldType::FLOAT:
      return host::data::kAmountColumnType;
    case UserFieldType::FLAG:
      return host::data::TextColumnType(1);
    case UserFieldType::CHAR:
      return host::data::TextColumnType(size);
  }
  return {};
}

void CheckFieldDefinition(ICompany& company, const IUserFieldDefinition& field) {
  if (field.Type == UserFieldType::CHAR && (field.Size < 1 || field.Size > kMaxCharSize)) {
    company.Fail(herrInvalidArgument, "A CHAR field needs a size from 1 to 254", E_INVALIDARG);
  }
  if (field.Type == UserFieldType::NUMC && (field.Size < 1 || field.Size > 9)) {
    company.Fail(herrInvalidArgument, "A NUMC field needs a size from 1 to 9", E_INVALIDARG);
  }
  // SQLite refuses to add a NOT NULL column without a default other than NULL, and RedefineColumn
  // needs the default to fill rows that have no value.
  if (field.Mandatory && field.DefaultValue.empty()) {
    company.Fail(herrInvalidArgument,
                 "The mandatory field " + field.Name + " needs a default value", E_INVALIDARG);
  }
  // Tested here because UserFieldColumnDefinition appends the literal without looking at it; an
  // empty one would leave a bare DEFAULT in the DDL.
  if (!field.DefaultValue.empty() &&
      DefaultLiteral(field.Type, field.Size, field.DefaultValue).empty()) {
    company.Fail(
        herrInvalidArgument,
        "Default value \"" + field.DefaultValue + "\" does not fit the field " + field.Name,
        E_INVALIDARG);
  }
}

}  // namespace

// Upper-casing the input makes the match ignore ASCII case: "date" finds DATE. Unknown texts give
// nullopt, and the caller picks the fallback.
std::optional<UserFieldType> UserFieldTypeFromText(const std::string& text) {
  const std::string upper = UpperAscii(text);
  for (const TypeName& entry : kTypeNames) {
    if (upper == entry.text) return entry.type;
  }
  return std::nullopt;
}

const char* UserFieldTypeText(UserFieldType type) {
  for (const TypeName& entry : kTypeNames) {
    if (entry.type == type) return entry.text;
  }
  return "";
}

// The text must stay the same for the same arguments. SQLite keeps the column definition in the
// table's SQL, and RedefineColumn finds a column by building this text again; a change in wording
// or order makes it refuse columns created earlier. The default must already have passed
// CheckFieldDefinition.
std::string UserFieldColumnDefinition(UserFieldType type, int size,
                                      const std::string& default_value, bool mandatory,
                                      const std::string& column) {
  std::string definition = ColumnType(type, size);
  const std::string quoted = host::data::QuoteSqlIdentifier(column);
  // The declared length of a text column does not limit anything in SQLite, so the CHECK does it.
  // An empty (NULL) value passes, because length(NULL) is NULL and a CHECK fails only on a false
  // result.
  if (type == UserFieldType::CHAR || type == UserFieldType::FLAG) {
    definition += " CHECK (length(" + quoted +
                  ") <= " + std::to_string(type == UserFieldType::FLAG ? 1 : size) + ")";
  }
  if (type == UserFieldType::DATE) definition += host::data::DateStorageCheck(quoted);
  if (!default_value.empty()) definition += " DEFAULT " + DefaultLiteral(type, size, default_value);
  if (mandatory) definition += " NOT NULL";
  return definition;
}

// Each Add calls this, so the first definition creates the tables and later calls change nothing.
// It runs in the transaction of that Add: if the Add fails, tables made here are undone with it.
// Code that only reads has to expect that they do not exist yet.
void EnsureUserMetadataTables(ICompany& company) {
  const std::string text = host::data::TextColumnType(254);
  company.Execute("CREATE TABLE IF NOT EXISTS UTBL (TableName " + host::data::TextColumnType(30) +
                  " PRIMARY KEY, Descr " + text +
                  ");"
                  "CREATE TABLE IF NOT EXISTS UFLD (TableName " +
                  host::data::TextColumnType(30) + " NOT NULL, FieldName " +
                  host::data::TextColumnType(30) + " NOT NULL, Descr " + text + ", FieldType " +
                  host::data::TextColumnType(5) + " NOT NULL, Size INTEGER, DefaultValue " + text +
                  ", Mandatory INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (TableName, FieldName));"
                  "CREATE TABLE IF NOT EXISTS UKEY (TableName " +
                  host::data::TextColumnType(30) + " NOT NULL, KeyName " +
                  host::data::TextColumnType(30) +
                  " NOT NULL, IsUnique INTEGER NOT NULL, Elements " + text +
                  ", PRIMARY KEY (TableName, KeyName));");
}

// ---- user tables ---------------------------------------------------------------------------

bool IUserTableDefinition::GetByKey(const std::string& table_name) {
  // Putting "@" in front keeps host tables out: a host table's name is looked up only as a user
  // table here.
  const std::string table = ExistingTable(*company_, "@" + WithoutAt(table_name));
  // Preparing a SELECT on a table that does not exist would throw, so a company without metadata
  // tables is answered with false first.
  if (table.empty() || StoredTableName(*company_, "UTBL").empty()) return false;
  host::data::Statement read(*company_, "SELECT TableName, Descr FROM UTBL WHERE TableName = ?1");
  read.Bind(1, WithoutAt(table));
  if (!read.Step()) return false;
  TableName = read.ColumnText(0);
  TableDescription = read.ColumnText(1);
  return true;
}

int IUserTableDefinition::Add() {
  ICompany& company = *company_;
  return Guarded(company, [&] {
    CheckName(company, TableName, kMaxTableName, "table");
    std::string name = TableName;
    // The length check above ran on the full name; only then is it cut, so on this server type
    // "CUSTOMERS" becomes "CUSTOMER". The existence test follows the cut, because two long names
    // can share their first 8 characters.
    if (company.DbServerType() == kServerTypeFetchFirst && name.size() > kShortTableName) {
      name = name.substr(0, kShortTableName);
    }
    if (!StoredTableName(company, "@" + name).empty()) {
      company.Fail(herrAlreadyExists, "The table @" + name + " exists");
    }
    EnsureUserMetadataTables(company);
    company.Execute("CREATE TABLE " + host::data::QuoteSqlIdentifier("@" + name) + " (Code " +
                    host::data::TextColumnType(50) + " NOT NULL PRIMARY KEY, Name " +
                    host::data::TextColumnType(100) + ")");
    host::data::Statement insert(company, "INSERT INTO UTBL (TableName, Descr) VALUES (?1, ?2)");
    insert.Bind(1, name).Bind(2, TableDescription).Run();
    // Set after the statements, so a failed check or insert leaves the caller's name alone, while
    // a success shows the name that was really used.
    TableName = name;
  });
}

int IUserTableDefinition::Update() {
  ICompany& company = *company_;
  return Guarded(company, [&] {
    host::data::Statement update(company, "UPDATE UTBL SET Descr = ?2 WHERE TableName = ?1");
    update.Bind(1, WithoutAt(TableName)).Bind(2, TableDescription).Run();
    // SQLite counts a matched row as changed even when the description stays the same, so 0 means
    // that no row has this name.
    if (update.Changes() == 0) company.Fail(herrNotFound, "No user table @" + WithoutAt(TableName));
  });
}

namespace {

void RunWithText(ICompany& company, const char* sql, const std::string& value) {
  host::data::Statement statement(company, sql);
  statement.Bind(1, value).Run();
}

}  // namespace

int IUserTableDefinition::Remove() {
  ICompany& company = *company_;
  return Guarded(company, [&] {
    // Resolved before the drop: afterwards the lookup would find nothing, and the metadata rows
    // below need the stored spelling.
    const std::string table = RequireTable(company, "@" + WithoutAt(TableName));
    company.Execute("DROP TABLE " + host::data::QuoteSqlIdentifier(table));
    RunWithText(company, "DELETE FROM UTBL WHERE TableName = ?1", WithoutAt(table));
    // UFLD and UKEY are keyed by the name with "@", unlike UTBL above. The indexes themselves need
    // no statement, because SQLite drops them with their table.
    RunWithText(company, "DELETE FROM UFLD WHERE TableName = ?1", table);
    RunWithText(company, "DELETE FROM UKEY WHERE TableName = ?1", table);
  });
}

// ---- changing a user field ----------------------------------------------------------------

namespace {

// What Update may change of a field: a longer CHAR or NUMC, the default, the mandatory flag
// and the description; a type change or a shorter size would lose data and is refused.
void CheckFieldChange(ICompany& company, const IUserFieldDefinition& stored,
                      const IUserFieldDefinition& wanted) {
  const std::string field = "U_" + stored.Name + " of " + stored.TableName;
  if (wanted.Type != stored.Type) {
    company.Fail(herrInvalidArgument,
                 "The field " + field + " cannot change its type from " +
                     UserFieldTypeText(stored.Type) + " to " + UserFieldTypeText(wanted.Type),
                 E_INVALIDARG);
  }
  // The size limits stored values only for these two types, so a smaller number is ignored for the
  // others. A CHAR of 20 may go to 30, but not to 10.
  const bool sized = stored.Type == UserFieldType::CHAR || stored.Type == UserFieldType::NUMC;
  if (sized && wanted.Size < stored.Size) {
    company.Fail(herrInvalidArgument,
                 "The field " + field + " cannot shrink from " + std::to_string(stored.Size) +
                     " to " + std::to_string(wanted.Size),
                 E_INVALIDARG);
  }
  // The new values must also be valid by themselves: growing a CHAR from 200 to 300 passes the
  // test above and is refused here.
  CheckFieldDefinition(company, wanted);
}

// Tells whether the table has to be made again. The description is left out because it exists only
// in UFLD, and the type because CheckFieldChange has already refused a new one.
bool ColumnChanges(const IUserFieldDefinition& stored, const IUserFieldDefinition& wanted) {
  return wanted.Size != stored.Size || wanted.DefaultValue != stored.DefaultValue ||
         wanted.Mandatory != stored.Mandatory;
}

// Must give exactly the text that Add puts after ADD COLUMN, quoted name, one space and
// definition, since RedefineColumn searches the table's SQL for it.
std::string ColumnSql(const IUserFieldDefinition& field) {
  const std::string column = "U_" + field.Name;
  return host::data::QuoteSqlIdentifier(column) + " " +
         UserFieldColumnDefinition(field.Type, field.Size, field.DefaultValue, field.Mandatory,
                                   column);
}

// Read apart, so that no statement reads the schema while the table is made again.
std::string TableSqlOf(ICompany& company, const std::string& table) {
  host::data::Statement read(company,
                             "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1");
  read.Bind(1, table);
  if (!read.Step()) company.Fail(herrNotFound, "No table \"" + table + "\"");
  return read.ColumnText(0);
}

std::vector<std::string> IndexSqlOf(ICompany& company, const std::string& table) {
  // Indexes that SQLite makes itself for PRIMARY KEY or UNIQUE have no SQL text. They are skipped,
  // because creating the table again brings them back.
  host::data::Statement read(company,
                             "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1"
                             " AND sql IS NOT NULL");
  read.Bind(1, table);
  std::vector<std::string> indexes;
  while (read.Step()) indexes.push_back(read.ColumnText(0));
  return indexes;
}

// SQLite cannot change a column in place: the table is made again with the column's new
// definition, its rows copied and its indexes created again (all in the caller's transaction).
// A mandatory field gets its default in rows that have no value.
void RedefineColumn(ICompany& company, const std::string& table, const IUserFieldDefinition& stored,
                    const IUserFieldDefinition& wanted) {
  std::string create = TableSqlOf(company, table);
  const std::string before = ColumnSql(stored);
  // The recorded definition must occur exactly once. None means that the column was made or
  // changed in another way, and two would leave open which one to replace; in both cases nothing
  // has been altered yet.
  const std::size_t at = create.find(before);
  if (at == std::string::npos || create.find(before, at + 1) != std::string::npos) {
    company.Fail(herrInvalidState, "The definition of U_" + stored.Name + " in " + table +
                                       " is not the one recorded; it is left as it is");
  }
  create.replace(at, before.size(), ColumnSql(wanted));
  // Read before the rename, while the entries still name this table; the rename makes SQLite
  // rewrite them for the old copy.
  const std::vector<std::string> indexes = IndexSqlOf(company, table);
  const std::string quoted = host::data::QuoteSqlIdentifier(table);
  const std::string column = host::data::QuoteSqlIdentifier("U_" + stored.Name);
  // Filled before the copy, because a single NULL would make the INSERT into the new NOT NULL
  // column fail.
  if (wanted.Mandatory && !wanted.DefaultValue.empty()) {
    company.Execute("UPDATE " + quoted + " SET " + column + " = " +
                    DefaultLiteral(wanted.Type, wanted.Size, wanted.DefaultValue) + " WHERE " +
                    column + " IS NULL");
  }
  const std::string old_copy = host::data::QuoteSqlIdentifier(table + "_nq_old");
  // The old table steps aside so that the CREATE text, which still has the original name, can be
  // run as it is.
  company.Execute("ALTER TABLE " + quoted + " RENAME TO " + old_copy);
  company.Execute(create);
  // SELECT * matches columns by position. That holds because only one definition inside the CREATE
  // text was replaced and the column order is unchanged.
  company.Execute("INSERT INTO " + quoted + " SELECT * FROM " + old_copy);
  // The old indexes moved along with the renamed table and keep their names until it is dropped,
  // so the new ones can be created only after this.
  company.Execute("DROP TABLE " + old_copy);
  for (const std::string& index : indexes) company.Execute(index);
  company.InvalidateSchema();
}

}  // namespace

// ---- user fields ---------------------------------------------------------------------------

bool IUserFieldDefinition::GetByKey(const std::string& table_name, const std::string& field_name) {
  const std::string table = ExistingTable(*company_, table_name);
  if (table.empty() || StoredTableName(*company_, "UFLD").empty()) return false;
  host::data::Statement read(*company_,
                             "SELECT FieldName, Descr, FieldType, Size, DefaultValue, Mandatory"
                             " FROM UFLD WHERE TableName = ?1 AND FieldName = ?2");
  // UFLD stores the name without its prefix, so "U_KX" and "KX" both look for "KX". Only an
  // upper-case "U_" at the very start is removed.
  const std::string name = field_name.rfind("U_", 0) == 0 ? field_name.substr(2) : field_name;
  read.Bind(1, table).Bind(2, name);
  if (!read.Step()) return false;
  TableName = table;
  Name = read.ColumnText(0);
  Description = read.ColumnText(1);
  // A type text that is not in the table of names is read as CHAR instead of failing the whole
  // lookup.
  Type = UserFieldTypeFromText(read.ColumnText(2)).value_or(UserFieldType::CHAR);
  Size = read.ColumnInt(3);
  DefaultValue = read.ColumnText(4);
  Mandatory = read.ColumnInt(5) != 0;
  return true;
}

int IUserFieldDefinition::Add() {
  ICompany& company = *company_;
  return Guarded(company, [&] {
    const std::string table = RequireTable(company, TableName);
    CheckName(company, Name, kMaxFieldName, "field");
    CheckFieldDefinition(company, *this);
    const std::string column = "U_" + Name;
    // Asks the table itself and not UFLD, so a column that was never recorded there also counts as
    // existing.
    if (HasColumn(company, table, column)) {
      company.Fail(herrAlreadyExists, "The field " + column + " exists in " + table);
    }
    EnsureUserMetadataTables(company);
    company.Execute("ALTER TABLE " + host::data::QuoteSqlIdentifier(table) + " ADD COLUMN " +
                    host::data::QuoteSqlIdentifier(column) + " " +
                    UserFieldColumnDefinition(Type, Size, DefaultValue, Mandatory, column));
    host::data::Statement insert(
        company,
        "INSERT INTO UFLD (TableName, FieldName, Descr, FieldType, Size, DefaultValue, Mandatory)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.Bind(1, table).Bind(2, Name).Bind(3, Description).Bind(4, UserFieldTypeText(Type));
    insert.Bind(5, Size).Bind(6, DefaultValue).Bind(7, Mandatory ? 1 : 0).Run();
    TableName = table;
  });
}

int IUserFieldDefinition::Update() {
  ICompany& company = *company_;
  return Guarded(company, [&] {
    const std::string table = RequireTable(company, TableName);
    IUserFieldDefinition stored(company_);
    // The stored definition is loaded into a second object, as both are needed: the old one to
    // find the column's text and to judge the change, this one for the new values.
    if (!stored.GetByKey(table, Name)) {
      company.Fail(herrNotFound, "No user field U_" + Name + " in " + table);
    }
    CheckFieldChange(company, stored, *this);
    // A new description alone skips the rebuild and only updates the UFLD row below.
    if (ColumnChanges(stored, *this)) RedefineColumn(company, table, stored, *this);
    host::data::Statement update(company,
                                 "UPDATE UFLD SET Descr = ?3, Size = ?4, DefaultValue = ?5,"
                                 " Mandatory = ?6 WHERE TableName = ?1 AND FieldName = ?2");
    update.Bind(1, table).Bind(2, stored.Name).Bind(3, Description).Bind(4, Size);
    update.Bind(5, DefaultValue).Bind(6, Mandatory ? 1 : 0).Run();
    TableName = table;
  });
}

int IUserFieldDefinition::Remove() {
  ICompany& company = *company_;
  return Guarded(company, [&] {
    const std::string table = RequireTable(company, TableName);
    const std::string column = "U_" + Name;
    if (!HasColumn(company, table, column)) {
      company.Fail(herrNotFound, "No field " + column + " in " + table);
    }
    // SQLite refuses to drop a column that an index uses, so a user key over this field has to be
    // removed first. The refusal throws, and the field and its UFLD row both stay.
    company.Execute("ALTER TABLE " + host::data::QuoteSqlIdentifier(table) + " DROP COLUMN " +
                    host::data::QuoteSqlIdentifier(column));
    host::data::Statement remove(company,
                                 "DELETE FROM UFLD WHERE TableName = ?1 AND FieldName = ?2");
    remove.Bind(1, table).Bind(2, Name).Run();
  });
}

// ---- user keys -----------------------------------------------------------------------------

namespace {

// A comma can separate the elements because field names accepted by Add contain only letters,
// digits and "_".
std::string JoinElements(const std::vector<std::string>& elements) {
  std::string joined;
  for (const std::string& element : elements) {
    if (!joined.empty()) joined += ",";
    joined += element;
  }
  return joined;
}

// For "A,B" the first round takes "A" and moves the start to 2, the second finds no comma, takes
// "B" and stops. An empty text gives no elements instead of one empty element.
std::vector<std::string> SplitElements(const std::string& text) {
  std::vector<std::string> elements;
  std::size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    const std::size_t comma = text.find(',', start);
    elements.push_back(
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return elements;
}

// Index names are unique in the whole SQLite database, not per table, so the table name in front
// lets two tables use the same key name: "@CUST" and "BYCODE" give "@CUST_BYCODE". Add and Remove
// must build it the same way.
std::string IndexName(const std::string& table, const std::string& key) {
  return table + "_" + key;
}

}  // namespace

bool IUserKeyDefinition::GetByKey(const std::string& table_name, const std::string& key_name) {
  const std::string table = ExistingTable(*company_, table_name);
  if (table.empty() || StoredTableName(*company_, "UKEY").empty()) return false;
  host::data::Statement read(
      *company_,
      "SELECT KeyName, IsUnique, Elements FROM UKEY WHERE TableName = ?1 AND KeyName = ?2");
  read.Bind(1, table).Bind(2, key_name);
  if (!read.Step()) return false;
  TableName = table;
  KeyName = read.ColumnText(0);
  Unique = read.ColumnInt(1) != 0;
  Elements = SplitElements(read.ColumnText(2));
  return true;
}

int IUserKeyDefinition::Add() {
  ICompany& company = *company_;
  return Guarded(company, [&] {
    const std::string table = RequireTable(company, TableName);
    CheckName(company, KeyName, kMaxKeyName, "key");
    if (Elements.empty())
      company.Fail(herrInvalidArgument, "The key " + KeyName + " has no fields", E_INVALIDARG);
    std::string columns;
    for (const std::string& element : Elements) {
      // Elements are given without the prefix: "TCODE" means the column "U_TCODE". Each one is
      // checked first, so a missing field is reported by name and not as a failed CREATE INDEX.
      const std::string column = "U_" + element;
      if (!HasColumn(company, table, column)) {
        company.Fail(herrNotFound, "No field " + column + " in " + table + " for key " + KeyName);
      }
      if (!columns.empty()) columns += ", ";
      columns += host::data::QuoteSqlIdentifier(column);
      // The collation belongs to each index column, so it is repeated for every element. In a
      // unique key it makes "ab" and "AB" the same value.
      if (IgnoreCase) columns += " COLLATE NOCASE";
    }
    // Has to come before the next statement, which cannot be prepared while UKEY does not exist.
    EnsureUserMetadataTables(company);
    host::data::Statement exists(company,
                                 "SELECT 1 FROM UKEY WHERE TableName = ?1 AND KeyName = ?2");
    exists.Bind(1, table).Bind(2, KeyName);
    if (exists.Step())
      company.Fail(herrAlreadyExists, "The key " + KeyName + " of " + table + " exists");
    // A unique index cannot be created over rows that already hold duplicates; that failure throws
    // before the key is recorded.
    company.Execute(std::string(Unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                    host::data::QuoteSqlIdentifier(IndexName(table, KeyName)) + " ON " +
                    host::data::QuoteSqlIdentifier(table) + " (" + columns + ")");
    host::data::Statement insert(
        company,
        "INSERT INTO UKEY (TableName, KeyName, IsUnique, Elements) VALUES (?1, ?2, ?3, ?4)");
    insert.Bind(1, table)
        .Bind(2, KeyName)
        .Bind(3, Unique ? 1 : 0)
        .Bind(4, JoinElements(Elements))
        .Run();
    TableName = table;
  });
}

int IUserKeyDefinition::Remove() {
  ICompany& company = *company_;
  return Guarded(company, [&] {
    const std::string table = RequireTable(company, TableName);
    host::data::Statement remove(company, "DELETE FROM UKEY WHERE TableName = ?1 AND KeyName = ?2");
    remove.Bind(1, table).Bind(2, KeyName).Run();
    // The row is deleted first so that an unknown key is reported as not found. If DROP INDEX then
    // fails, the rollback brings the row back.
    if (remove.Changes() == 0) company.Fail(herrNotFound, "No key " + KeyName + " of " + table);
    company.Execute("DROP INDEX " + host::data::QuoteSqlIdentifier(IndexName(table, KeyName)));
  });
}

// Nothing is registered until this is called. Each factory call makes a new object, so two callers
// never share the values of one definition.
void RegisterUserTableObjects() {
  RegisterBusinessObjectFactory(oUserTables, [](const std::shared_ptr<ICompany>& company) {
    return std::make_shared<IUserTableDefinition>(company);
  });
  RegisterBusinessObjectFactory(oUserFields, [](const std::shared_ptr<ICompany>& company) {
    return std::make_shared<IUserFieldDefinition>(company);
  });
  RegisterBusinessObjectFactory(oUserKeys, [](const std::shared_ptr<ICompany>& company) {
    return std::make_shared<IUserKeyDefinition>(company);
  });
}

}  // namespace QELtvbsCOM
