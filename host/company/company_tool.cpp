/*
 * Turns an argument list into one action on a company file and an exit code. The list is first
 * split into a command, positional words and option texts, without a look at whether they fit that
 * command. The command's own function then refuses what it does not take before it touches the
 * file. Bad usage is thrown as UsageError from any depth, so the entry function alone decides what
 * is reported and which code is returned.
 */
#include "host/company/company_tool.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "host/company/company_creator.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "platform/com_error.h"

namespace host::company {
namespace {

constexpr const char* kUsage =
    "usage: host-company create FILE --country CC [--server-type N] [--language N] [--year YYYY]"
    " [--segmented]\n"
    "       host-company sql FILE \"STATEMENT\" [--server-type N]\n"
    "       host-company read-only FILE\n";

// Not derived from std::exception, so the general handler in RunCompanyTool cannot take it for a
// failed command. An empty text prints the usage alone.
struct UsageError {
  std::string text;
};

// Accepts a text only if std::stoi consumes all of it: "12" gives 12, while "12x" stops after 2 of
// 3 characters and is refused. Empty and out-of-range texts make stoi throw and end in the same
// UsageError. Negative numbers pass.
int ParseNumber(const std::string& option, const std::string& text) {
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size()) {
    throw UsageError{option + " needs a number, not '" + text + "'"};
  }
  return value;
}

struct Arguments {
  std::string command;
  std::vector<std::string> positional;
  // Kept as optional text, so a command can tell an option left out from one given, and refuse it
  // without parsing it.
  std::optional<std::string> country, server_type, language, year;
  bool segmented = false;
};

Arguments Parse(const std::vector<std::string>& args) {
  Arguments parsed;
  if (args.empty() || (args[0] != "create" && args[0] != "sql" && args[0] != "read-only"))
    throw UsageError{""};
  parsed.command = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Steps the loop index past the value, so the loop does not see it again as a word of its own.
    // The next word is taken whatever it looks like, and a repeated option keeps its last value.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError{arg + " needs a value"};
      return args[++i];
    };
    if (arg == "--country") {
      parsed.country = value();
    } else if (arg == "--server-type") {
      parsed.server_type = value();
    } else if (arg == "--language") {
      parsed.language = value();
    } else if (arg == "--year") {
      parsed.year = value();
    } else if (arg == "--segmented") {
      parsed.segmented = true;
    } else if (arg.rfind("--", 0) == 0) {
      throw UsageError{"unknown option " + arg};
    } else {
      parsed.positional.push_back(arg);
    }
  }
  return parsed;
}

int Create(const Arguments& args, std::ostream& out) {
  if (args.positional.size() != 1) throw UsageError{"create needs one FILE"};
  if (!args.country) throw UsageError{"create needs --country CC"};
  CompanyCreationOptions options;
  options.country = *args.country;
  if (args.server_type) options.server_type = ParseNumber("--server-type", *args.server_type);
  if (args.language) options.language = ParseNumber("--language", *args.language);
  if (args.year) options.year = ParseNumber("--year", *args.year);
  options.segmented = args.segmented;
  const auto company = CreateCompany(args.positional[0], options);
  out << "Created company '" << company->CompanyName() << "' (" << company->Country() << ", "
      << company->LocalCurrency() << ") in " << args.positional[0] << "\n";
  return 0;
}

void PrintRows(QELtvbsCOM::IRecordset& recordset, std::ostream& out) {
  const int columns = recordset.ColumnCount();
  for (int c = 0; c < columns; ++c) out << (c ? "\t" : "") << recordset.ColumnName(c);
  out << "\n";
  for (recordset.MoveFirst(); !recordset.EoF(); recordset.MoveNext()) {
    for (int c = 0; c < columns; ++c) out << (c ? "\t" : "") << recordset.FieldValue(c).ToString();
    out << "\n";
  }
}

int Sql(const Arguments& args, std::ostream& out) {
  if (args.positional.size() != 2) throw UsageError{"sql needs FILE and one STATEMENT"};
  if (args.country || args.language || args.year || args.segmented) {
    throw UsageError{"sql takes only --server-type"};
  }
  const auto company = QELtvbsCOM::ICompany::Open(args.positional[0], "manager");
  if (args.server_type) company->SetDbServerType(ParseNumber("--server-type", *args.server_type));
  QELtvbsCOM::IRecordset recordset(company);
  recordset.DoQuery(args.positional[1]);
  // Columns, not rows, tell a query from a change: a SELECT that finds nothing still has columns
  // and prints just its header.
  if (recordset.ColumnCount() > 0) {
    PrintRows(recordset, out);
  } else {
    out << "rows changed: " << recordset.ChangedRows() << "\n";
  }
  return 0;
}

// Byte 18 of an SQLite file is its write version: above 2 every connection may only read it,
// whatever the file's permissions say (a superuser ignores those).
int ReadOnly(const Arguments& args, std::ostream& out) {
  if (args.positional.size() != 1) throw UsageError{"read-only needs one FILE"};
  if (args.country || args.server_type || args.language || args.year || args.segmented) {
    throw UsageError{"read-only takes no options"};
  }
  const std::string& path = args.positional[0];
  // Opening checks that it is a company; closing the last connection folds the WAL back in.
  QELtvbsCOM::ICompany::Open(path, "manager").reset();
  // A WAL left after the close may hold pages not yet in the main file, so the header is not
  // touched.
  if (std::filesystem::exists(path + "-wal")) {
    throw std::runtime_error(path + " is still open elsewhere (it has a WAL file)");
  }
  constexpr char kReadOnlyWriteVersion = 3;
  // Opening for both reading and writing keeps the content; std::ios::out alone would truncate the
  // company. A missing file is not created.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(18);
  file.put(kReadOnlyWriteVersion);
  // A failed open, seek or put leaves the stream in a failed state, so this one test covers the
  // steps above too.
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
  out << "Company " << path << " is read-only\n";
  return 0;
}

}  // namespace

int RunCompanyTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    const Arguments parsed = Parse(args);
    if (parsed.command == "create") return Create(parsed, out);
    // Parse lets just three commands through, so what is left here is read-only; a fourth needs a
    // branch here as well.
    return parsed.command == "sql" ? Sql(parsed, out) : ReadOnly(parsed, out);
  } catch (const UsageError& error) {
    if (!error.text.empty()) err << "host-company: " << error.text << "\n";
    err << kUsage;
    return 2;
  } catch (const _com_error& error) {
    err << "host-company: " << error.what() << "\n";
    return 1;
  } catch (const std::exception& error) {
    err << "host-company: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace host::company
