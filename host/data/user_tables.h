// Definitions of user tables, user fields and user keys (object types 153, 152, 151).
//
// A user table "@NAME" holds the host columns Code (the row key, text, primary key) and Name
// (text) plus its user fields "U_<field>". User fields can also be added to host tables
// (OITM, OJDT, ...). Definitions are kept in the stand-in's metadata tables UTBL, UFLD and
// UKEY; the DDL runs inside the open transaction, so a rollback removes it again.
//
// Add / Update / Remove return 0, or a nonzero host error number with the company's last error
// set (nothing is written then); they throw only for misuse of the object.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/data/business_object.h"

namespace QELtvbsCOM {

class ICompany;

enum class UserFieldType { ID, INT, CHAR, NUMC, DATE, TIME, CURR, PERC, FLOAT, FLAG };

// "ID", "INT", "CHAR", ... (ASCII case ignored); nullopt for an unknown text.
std::optional<UserFieldType> UserFieldTypeFromText(const std::string& text);
const char* UserFieldTypeText(UserFieldType type);
// The SQLite column definition (type, collation, checks, default) of the user field column
// `column` (for ALTER TABLE ... ADD COLUMN "column" <definition>).
std::string UserFieldColumnDefinition(UserFieldType type, int size,
                                      const std::string& default_value, bool mandatory,
                                      const std::string& column);

class IUserTableDefinition : public IBusinessObject {
 public:
  explicit IUserTableDefinition(std::shared_ptr<ICompany> company) : company_(std::move(company)) {}
  BoObjectTypes ObjectType() const override { return oUserTables; }

  // The name without "@" (at most 19 characters: letters, digits, '_').
  std::string TableName;
  std::string TableDescription;

  // Loads an existing definition by its name (with or without "@"); false when none.
  bool GetByKey(const std::string& table_name);
  // Creates "@<TableName>" with Code and Name.
  int Add();
  // Changes the description.
  int Update();
  // Drops the table with its rows, fields and keys.
  int Remove();

 private:
  std::shared_ptr<ICompany> company_;
};

class IUserFieldDefinition : public IBusinessObject {
 public:
  explicit IUserFieldDefinition(std::shared_ptr<ICompany> company) : company_(std::move(company)) {}
  BoObjectTypes ObjectType() const override { return oUserFields; }

  // "@KX_OAMD" (or "KX_OAMD") for a user table, "OITM" for a host table.
  std::string TableName;
  // Without "U_"; the column is "U_" + Name (at most 18 characters).
  std::string Name;
  std::string Description;
  UserFieldType Type = UserFieldType::CHAR;
  int Size = 0;              // CHAR: 1..254 characters; NUMC: 1..9 digits; others ignore it
  std::string DefaultValue;  // written without quotes ("N", "0", "20240101"); empty = none
  bool Mandatory = false;    // needs a DefaultValue

  bool GetByKey(const std::string& table_name, const std::string& field_name);
  // Adds the column to the table; an existing column is refused with herrAlreadyExists.
  int Add();
  // Changes the description, a CHAR or NUMC size to a larger one, the default value and the
  // mandatory flag (rows without a value then get the default), keeping the rows; a type
  // change or a smaller size is refused with herrInvalidArgument and nothing is changed.
  int Update();
  // Drops the column.
  int Remove();

 private:
  std::shared_ptr<ICompany> company_;
};

class IUserKeyDefinition : public IBusinessObject {
 public:
  explicit IUserKeyDefinition(std::shared_ptr<ICompany> company) : company_(std::move(company)) {}
  BoObjectTypes ObjectType() const override { return oUserKeys; }

  std::string TableName;  // user table, with or without "@"
  std::string KeyName;
  bool Unique = true;
  std::vector<std::string> Elements;  // field names without "U_", in key order
  // An index whose texts compare ignoring case, as a LIKE search compares them: it serves the
  // search of a pattern by its leading characters. Equality ('=', the unique check) keeps the
  // column's own comparison and is served by a key without it. Not kept in UKEY.
  bool IgnoreCase = false;

  bool GetByKey(const std::string& table_name, const std::string& key_name);
  // Creates the index; a unique key over rows that repeat it is refused (nothing written).
  int Add();
  int Remove();

 private:
  std::shared_ptr<ICompany> company_;
};

// Creates the metadata tables UTBL, UFLD and UKEY when they are missing.
void EnsureUserMetadataTables(ICompany& company);

}  // namespace QELtvbsCOM
