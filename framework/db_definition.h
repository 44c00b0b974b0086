// Database-definition documents: the user tables, fields, keys and data rows an add-on installs
// into a company database, and the user fields it adds to host tables.
//
// Document format (element: attributes):
//   database
//     usertables > usertable: TableName (without "@"), TableDescription
//       userfields > userfield: Name (column "U_" + Name), Description, Type, Size (CHAR and
//                    NUMC only), DefaultValue (unquoted), Mandatory ("1"/"0")
//       userkeys > userkey: Name, Unique ("1"/"0"), IgnoreCase ("1"/"0", optional: its texts
//                  compare ignoring case, so that a LIKE search of the fields uses it) >
//                  element: Name (a field, in key order)
//       data > row: one attribute per field, named like the field; values are SQL literals
//     tables > table: TableName (host table), TableDescription > userfields (as above)
// Either list and every child of a usertable may be missing; order carries no meaning but
// is kept (installation runs in document order).
//
// Reading: the bytes may be UTF-8 (with or without BOM), UTF-16 LE or BE (with BOM; without a
// BOM when the text starts with "<"), or single-byte ISO-8859-1 / US-ASCII as the XML
// declaration says. Blanks and comments before the XML declaration are dropped. UTF-16 text
// whose every LF byte follows an inserted CR byte (a text-mode copy) is repaired first. The
// text is converted to UTF-8 here and handed to pugixml as UTF-8, so pugixml never sees the
// declared encoding.
//
// Every failure, malformed XML or a document that breaks the format above, throws
// _com_error(NQ_E_DBCREATE_FAILED) whose description names the line and the fault.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/variant.h"

enum class DbDefFieldType { kId, kInt, kChar, kNumc, kDate, kTime, kCurr, kPerc, kFloat, kFlag };

// The document's name of a type: "ID", "INT", "CHAR", ...
const char* DbDefFieldTypeName(DbDefFieldType type);

struct DbDefField {
  std::string name;  // without the "U_" of the column
  std::string description;
  DbDefFieldType type = DbDefFieldType::kChar;
  int size = 0;                              // CHAR: characters, NUMC: digits; else 0
  std::optional<std::string> default_value;  // as written, without quotes
  bool mandatory = false;
};

struct DbDefKey {
  std::string name;
  bool unique = false;
  bool ignore_case = false;
  std::vector<std::string> elements;  // field names, in key order
};

// One value of a data row.
struct DbDefValue {
  std::string field;    // the attribute name: a field name without "U_"
  std::string literal;  // the SQL literal as written
  _variant_t value;     // decoded: VT_BSTR for a quoted text, VT_I4 or VT_R8 for a number
};
using DbDefRow = std::vector<DbDefValue>;  // in attribute order

struct DbDefUserTable {
  std::string name;  // without the leading "@"
  std::string description;
  std::vector<DbDefField> fields;
  std::vector<DbDefKey> keys;
  std::vector<DbDefRow> rows;
};

struct DbDefHostTable {
  std::string name;
  std::string description;
  std::vector<DbDefField> fields;
};

struct DbDefDocument {
  std::vector<DbDefUserTable> user_tables;  // document order
  std::vector<DbDefHostTable> host_tables;  // document order

  // The first user table of that name (without "@"), or null.
  const DbDefUserTable* FindUserTable(std::string_view name) const;
};

// Parses a document from its raw bytes.
DbDefDocument ParseDbDefinition(std::string_view bytes);

// The document's text as UTF-8, starting at the XML declaration when blanks and comments
// stood before it; the declaration itself stays as written. Throws as ParseDbDefinition does
// on a bad encoding.
std::string DbDefinitionToUtf8(std::string_view bytes);

// A row literal: 'text' ('' inside for one quote) gives VT_BSTR; an integer that fits 32 bits
// VT_I4; any other decimal number (digits, optional sign and fraction) VT_R8. Anything else
// throws _com_error(NQ_E_DBCREATE_FAILED).
_variant_t DecodeDbDefLiteral(std::string_view literal);
