// How the company database stores host values, the same in every table:
//
// - Dates: TEXT 'YYYYMMDD' (sorts and compares as text; the bracket dialect's 'yyyymmdd' and
//   N'yyyymmdd' literals compare directly), in columns declared "DATE TEXT" (kDateColumnType;
//   the word TEXT gives the column text affinity, so SQLite does not turn the digits into a
//   number). The null date is SQL NULL. The dialect rewriter turns CONVERT(datetime,'..',112),
//   TIMESTAMP_ISO('..'), TIMESTAMP('..') and ISO literals compared with a date column into
//   'YYYYMMDD'; a column is a date column when its declared type begins with DATE. Date
//   literals assigned to date columns (UPDATE ... SET, INSERT ... VALUES) are converted to
//   'YYYYMMDD' as well (the time of day dropped) and texts that are no date are refused.
//   Every date column carries a storage check (DateStorageCheck): NULL or eight digits
//   'YYYYMMDD', so no path can store another form.
// - Times: INTEGER HHMM (kTimeColumnType "TIME INTEGER").
// - Amounts, percentages, floats: REAL (kAmountColumnType); callers read them into the exact
//   currency type. Storing them as REAL keeps the bulk paths as fast as before; exactness of
//   SQL aggregates comes from the dialect rewriter instead: SUM, TOTAL and AVG over an
//   expression that names an amount column (IsAmountColumnType) run as the exact aggregates
//   of exact_aggregates.h, which add every value as the decimal it was written as, rounded at
//   the sixth decimal, in 128-bit millionths. So SUM(0.10, 0.20) equals SUM(0.30) and
//   100,000 x 0.01 sums to 1000, as the currency type gives them.
// - Integers and ids: INTEGER.
// - NUMC: declared "NUMC(n)", numeric affinity, so '03' is stored as 3 and periods compare as
//   numbers.
// - Texts and flags: NVARCHAR(n) COLLATE RTRIM: trailing blanks do not count in '=', in keys
//   or in ORDER BY; lengths count characters.
//
// Reading a column (recordsets, Statement::ColumnValue): a NULL gives VT_NULL; a column whose
// declared type begins with DATE gives VT_DATE (text 'YYYYMMDD' or 'YYYY-MM-DD[...]', or an
// integer YYYYMMDD); otherwise INTEGER gives VT_I4 (VT_R8 beyond 32 bits), REAL VT_R8, TEXT
// VT_BSTR.
#pragma once

#include <string>
#include <string_view>

#include "platform/variant.h"

struct sqlite3_stmt;

namespace host::data {

inline constexpr const char* kDateColumnType = "DATE TEXT";
inline constexpr const char* kTimeColumnType = "TIME INTEGER";
inline constexpr const char* kAmountColumnType = "REAL";
inline constexpr const char* kIntegerColumnType = "INTEGER";
inline constexpr const char* kTextCollation = "COLLATE RTRIM";

// "NVARCHAR(n) COLLATE RTRIM"; "NVARCHAR COLLATE RTRIM" for n <= 0 (unbounded memo).
std::string TextColumnType(int size);
// "NUMC(n)".
std::string NumcColumnType(int size);

// True when a declared column type marks a date column (begins with DATE, any case).
bool IsDateColumnType(std::string_view declared_type);
// True when a declared type gives text affinity (contains CHAR, CLOB or TEXT) and is no date.
bool IsTextColumnType(std::string_view declared_type);
// True when a declared type gives real affinity (contains REAL, FLOA or DOUB) and is no date:
// amounts, percentages, rates.
bool IsAmountColumnType(std::string_view declared_type);

// The storage check of a date column (its name quoted): " CHECK (...)" to append to the
// column's definition.
std::string DateStorageCheck(const std::string& quoted_column);

// Storage form of a date: "YYYYMMDD"; "" for the null date 0 (bind NULL instead).
std::string DateToStorage(double ole_date);
// OLE date of a stored date text ("YYYYMMDD" or ISO); 0 when it is no date.
double DateFromStorage(std::string_view text);
// HHMM of a time of day.
int TimeToStorage(int hour, int minute);

// A result column as the host gives it (rules above).
_variant_t ReadColumnValue(sqlite3_stmt* stmt, int column);
// Whether a result column reads as a date (its declared type); the same for every row of a
// statement, so readers of many rows ask once and use the overload below.
bool IsDateResultColumn(sqlite3_stmt* stmt, int column);
// ReadColumnValue with the column's date rule already known.
_variant_t ReadColumnValue(sqlite3_stmt* stmt, int column, bool date_column);

}  // namespace host::data
