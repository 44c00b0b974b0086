/*
 * Feeds stored values into a running 64-bit hash, so that two runs that stored the same rows give
 * the same number. AddTables lists a table's columns, drops the stamps and passes the table's name
 * and the remaining values to Add. The state carries over between calls, so the order of tables
 * and values counts; SetChecksum instead hashes each value from a fresh state and sums the
 * results.
 */
#include "benchmarks/support/rows_checksum.h"

#include <memory>

#include "host/data/sql_quote.h"
#include "host/data/sqlite_statement.h"

namespace bench {
namespace {

// Columns that stamp the time or the user of a write, or the run's own date.
bool IsStamp(const std::string& column) {
  // The match is case-sensitive and anywhere in the name: "UserCode" would be left out, "user"
  // would not.
  for (const char* part : {"Crea", "Updt", "Time", "User"}) {
    if (column.find(part) != std::string::npos) return true;
  }
  return false;
}

std::vector<std::string> Columns(QELtvbsCOM::ICompany& company, const std::string& table) {
  host::data::Statement info(company,
                             "PRAGMA table_info(" + host::data::QuoteSqlIdentifier(table) + ")");
  std::vector<std::string> columns;
  while (info.Step()) {
    const std::string column = info.ColumnText(1);
    if (!IsStamp(column)) columns.push_back(column);
  }
  return columns;
}

}  // namespace

void RowsChecksum::Add(std::string_view value) {
  for (const char c : value) {
    hash_ ^= static_cast<unsigned char>(c);
    hash_ *= 1099511628211ull;
  }
  // UTF-8 text holds no byte 0xff, so "ab", "c" and "a", "bc" hash differently.
  hash_ ^= 0xff;  // the end of the value
  hash_ *= 1099511628211ull;
}

void RowsChecksum::AddTables(QELtvbsCOM::ICompany& company, const std::vector<std::string>& tables,
                             const std::string& where) {
  for (const std::string& table : tables) {
    std::string list;
    const std::vector<std::string> columns = Columns(company, table);
    for (const std::string& column : columns)
      list += (list.empty() ? "" : ", ") + host::data::QuoteSqlIdentifier(column);
    host::data::Statement rows(company,
                               "SELECT " + list + " FROM " + host::data::QuoteSqlIdentifier(table) +
                                   (where.empty() ? "" : " WHERE " + where) + " ORDER BY Code");
    // The name counts even when no row matches, so an empty table still changes the hash.
    Add(table);
    while (rows.Step()) {
      for (std::size_t column = 0; column < columns.size(); ++column)
        Add(rows.ColumnText(static_cast<int>(column)));
    }
  }
}

void SetChecksum::Add(std::string_view value) {
  RowsChecksum one;
  one.Add(value);
  // Unsigned addition wraps on overflow and ignores order, yet a value added twice counts twice.
  sum_ += one.Value();
}

void RowsChecksum::Report(benchmark::State& state) const {
  state.counters["rows_checksum"] = benchmark::Counter(static_cast<double>(Value()));
}

std::uint32_t ChecksumOfCopy(const GeneratedCompany& generated, const std::string& path,
                             const std::vector<std::string>& tables) {
  const std::unique_ptr<GeneratedCompany> copy = OpenCopy(generated, path);
  RowsChecksum checksum;
  checksum.AddTables(*copy->Company(), tables);
  return checksum.Value();
}

}  // namespace bench
