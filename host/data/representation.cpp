#include "host/data/representation.h"

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/ole_date.h"

namespace host::data {
namespace {

bool ContainsNoCase(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < word.size() && match; ++k) {
      match = std::toupper(static_cast<unsigned char>(text[i + k])) == word[k];
    }
    if (match) return true;
  }
  return false;
}

// An integer YYYYMMDD (a date column that lost its text form) as an OLE date.
double DateFromNumber(std::int64_t value) {
  if (value <= 0) return 0;
  const int year = static_cast<int>(value / 10000);
  const int month = static_cast<int>(value / 100 % 100);
  const int day = static_cast<int>(value % 100);
  if (!platform::IsValidDate(year, month, day)) return 0;
  platform::DateParts parts;
  parts.year = year;
  parts.month = month;
  parts.day = day;
  return platform::OleDateFromParts(parts);
}

// The stored form 'YYYYMMDD' as its number, or -1 for any other text.
std::int64_t StoredDateNumber(std::string_view text) {
  if (text.size() != 8) return -1;
  std::int64_t number = 0;
  for (int i = 0; i < 8; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

// The bytes of a text value (the database's encoding is UTF-8). Read as a blob: SQLite hands
// out the stored bytes without first copying them to add a terminating NUL.
std::string_view TextOf(sqlite3_value* value) {
  const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
  const int size = sqlite3_value_bytes(value);
  return bytes == nullptr || size <= 0 ? std::string_view()
                                       : std::string_view(bytes, static_cast<std::size_t>(size));
}

// Values are read through the column's sqlite3_value: one lock of the connection per value
// instead of one per call (a connection is used by one thread at a time).
_variant_t DateValue(sqlite3_value* value, int type) {
  double date = 0;
  if (type == SQLITE_INTEGER) {
    date = DateFromNumber(sqlite3_value_int64(value));
  } else {
    const std::string_view text = TextOf(value);
    const std::int64_t number = StoredDateNumber(text);
    date = number >= 0 ? DateFromNumber(number) : DateFromStorage(text);
  }
  // A stored text that is no date reads as the null date, like an empty host date.
  return date == 0 ? _variant_t::Null() : _variant_t::FromDate(date);
}

_variant_t ValueOfType(sqlite3_value* value, int type, bool date_column) {
  if (type == SQLITE_NULL) return _variant_t::Null();
  if (date_column) return DateValue(value, type);
  switch (type) {
    case SQLITE_INTEGER: {
      const std::int64_t number = sqlite3_value_int64(value);
      if (number >= std::numeric_limits<std::int32_t>::min() &&
          number <= std::numeric_limits<std::int32_t>::max()) {
        return _variant_t(static_cast<std::int32_t>(number));
      }
      return _variant_t(static_cast<double>(number));
    }
    case SQLITE_FLOAT:
      return _variant_t(sqlite3_value_double(value));
    default: {
      return _variant_t(std::string(TextOf(value)));
    }
  }
}

}  // namespace

std::string TextColumnType(int size) {
  if (size <= 0) return std::string("NVARCHAR ") + kTextCollation;
  return "NVARCHAR(" + std::to_string(size) + ") " + kTextCollation;
}

std::string NumcColumnType(int size) { return "NUMC(" + std::to_string(size) + ")"; }

bool IsDateColumnType(std::string_view declared_type) {
  std::size_t i = 0;
  while (i < declared_type.size() && declared_type[i] == ' ') ++i;
  const std::string_view rest = declared_type.substr(i);
  if (rest.size() < 4) return false;
  for (int k = 0; k < 4; ++k) {
    if (std::toupper(static_cast<unsigned char>(rest[k])) != "DATE"[k]) return false;
  }
  // DATETIME and the like are dates too; DATEX... would be odd but harmless.
  return true;
}

bool IsTextColumnType(std::string_view declared_type) {
  if (IsDateColumnType(declared_type)) return false;
  return ContainsNoCase(declared_type, "CHAR") || ContainsNoCase(declared_type, "CLOB") ||
         ContainsNoCase(declared_type, "TEXT");
}

bool IsAmountColumnType(std::string_view declared_type) {
  if (IsDateColumnType(declared_type)) return false;
  return ContainsNoCase(declared_type, "REAL") || ContainsNoCase(declared_type, "FLOA") ||
         ContainsNoCase(declared_type, "DOUB");
}

// GLOB matches the whole text, and a NULL (the null date) passes a CHECK. Kept to one
// comparison: SQLite compiles the check into every INSERT and UPDATE it prepares.
std::string DateStorageCheck(const std::string& quoted_column) {
  return " CHECK (" + quoted_column + " GLOB '[0-9][0-9][0-9][0-9][01][0-9][0-3][0-9]')";
}

std::string DateToStorage(double ole_date) {
  platform::DateParts parts;
  if (!platform::OleDateToParts(ole_date, parts)) return {};
  if (parts.year < 0 || parts.year > 9999 || parts.month < 0 || parts.month > 99 || parts.day < 0 ||
      parts.day > 99) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", parts.year, parts.month, parts.day);
    return buffer;
  }
  // YYYYMMDD without the formatter: dates are bound on every write of a row.
  std::string text(8, '0');
  const auto put = [&text](std::size_t end, int value, int digits) {
    for (int i = 0; i < digits; ++i, value /= 10)
      text[end - i] = static_cast<char>('0' + value % 10);
  };
  put(3, parts.year, 4);
  put(5, parts.month, 2);
  put(7, parts.day, 2);
  return text;
}

double DateFromStorage(std::string_view text) {
  if (text.empty()) return 0;
  // The stored form itself needs no parser (and gives the parser's date).
  if (const std::int64_t number = StoredDateNumber(text); number >= 0)
    return DateFromNumber(number);
  const double date = platform::OleDateFromText(std::string(text));
  // Stored dates carry no time of day.
  return std::floor(date);
}

int TimeToStorage(int hour, int minute) { return hour * 100 + minute; }

bool IsDateResultColumn(sqlite3_stmt* stmt, int column) {
  const char* declared = sqlite3_column_decltype(stmt, column);
  return declared != nullptr && IsDateColumnType(declared);
}

_variant_t ReadColumnValue(sqlite3_stmt* stmt, int column) {
  sqlite3_value* value = sqlite3_column_value(stmt, column);
  const int type = sqlite3_value_type(value);
  return ValueOfType(value, type, type != SQLITE_NULL && IsDateResultColumn(stmt, column));
}

_variant_t ReadColumnValue(sqlite3_stmt* stmt, int column, bool date_column) {
  sqlite3_value* value = sqlite3_column_value(stmt, column);
  return ValueOfType(value, sqlite3_value_type(value), date_column);
}

}  // namespace host::data
