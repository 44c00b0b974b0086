#include "reliability/run_inputs_history.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/currency.h"
#include "host/data/sqlite_statement.h"
#include "reliability/ledger_register.h"

namespace books {

namespace {

using Company = QELtvbsCOM::ICompany;

// A run's or asset's cost-accounting code of one kind: the assignments' table and code column,
// the chart's column of an account's own code, the entry line's column and the end of the remark
// of a run the driver summarised by it.
struct CodeKind {
  const char* history;
  const char* table;
  const char* code;
  const char* accountCode;
  const char* lineCode;
  const char* remark;
  const char* invariant;
};

const CodeKind kProjects{"project", "@KX_OPRJ", "U_PrjCode", "Project", "Project", kByProject,
                         "run-project-then"};
const CodeKind kRules{"rule", "@KX_OOCR", "U_OCRCode", "OverCode", "OcrCode", kByRule,
                      "run-rule-then"};

// The assignments of an asset as one text: the codes in order of position, "?" for one that is
// not valid from 2000 to 2099 (the driver's), which the check leaves unjudged.
std::string CodesOf(const CodeKind& kind, const char* row) {
  return std::string("(SELECT ifnull(group_concat(code, ','), '') FROM (SELECT CASE WHEN "
                     "U_FrmDate <= '20000101' AND U_ToDate >= '20991231' THEN ") +
         kind.code + " ELSE '?' END AS code FROM \"" + kind.table + "\" WHERE U_AsstNum = " +
         row + ".U_AsstNum ORDER BY U_PosNum))";
}

// Whether the remark of the run `h` says it was summarised by the code the remark names.
std::string SummarisedBy(const char* remark) {
  return std::string("(h.U_Remark LIKE '%") + remark + "' OR h.U_Remark LIKE '%" + remark +
         " %')";
}
std::string SummarisedBy(const CodeKind& kind) { return SummarisedBy(kind.remark); }

bool KeepsHistory(Company& company) {
  host::data::Statement kept(
      company, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'BOOKS_HISTORY'");
  return kept.Step();
}

const char* const kDeterminationAccounts = "ifnull(%1.U_AcOrd, '') || ' ' || ifnull(%1.U_AcSp, '')";

std::string Of(std::string text, const std::string& row) {
  for (std::size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1"))
    text.replace(at, 2, row);
  return text;
}

struct Change {
  std::int64_t seq;
  std::optional<std::string> before;
  std::optional<std::string> after;
};

// The history by kind and key, in order.
using History = std::map<std::pair<std::string, std::string>, std::vector<Change>>;

History ReadHistory(Company& company) {
  History history;
  host::data::Statement rows(company,
                             "SELECT Seq, Kind, Key, Before, After FROM BOOKS_HISTORY WHERE Kind "
                             "<> 'run' ORDER BY Seq");
  while (rows.Step()) {
    Change change{rows.ColumnInt64(0), std::nullopt, std::nullopt};
    if (!rows.IsNull(3)) change.before = rows.ColumnText(3);
    if (!rows.IsNull(4)) change.after = rows.ColumnText(4);
    history[{rows.ColumnText(1), rows.ColumnText(2)}].push_back(std::move(change));
  }
  return history;
}

// The value as it stood at `seq`: after the last change before it, else before the first change
// after it (`initial` when that change does not tell), else `now`.
std::string ValueAt(const History& history, const std::string& kind, const std::string& key,
                    std::int64_t seq, const std::string& now, const std::string& initial = "") {
  const auto found = history.find({kind, key});
  if (found == history.end()) return now;
  const Change* last = nullptr;
  for (const Change& change : found->second) {
    if (change.seq > seq) {
      if (last) return last->after.value_or("");
      return change.before.value_or(initial);
    }
    last = &change;
  }
  return last->after.value_or("");
}

class HistoryCheck {
 public:
  explicit HistoryCheck(Company& company) : company_(company), history_(ReadHistory(company)) {}

  std::vector<Violation> Run() {
    CheckDeterminations();
    CheckBalanceAccounts();
    CheckClasses();
    CheckCodes(kProjects);
    CheckCodes(kRules);
    CheckParameterChanges();
    return std::move(violations_);
  }

 private:
  // The rows of the query, each column as text.
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    host::data::Statement statement(company_, sql);
    while (statement.Step()) {
      std::vector<std::string>& row = rows.emplace_back();
      for (int column = 0; column < statement.ColumnCount(); ++column)
        row.push_back(statement.ColumnText(column));
    }
    return rows;
  }

  // Each run (reversals left out) with the place of its commit.
  static std::string Runs() {
    return "SELECT CAST(Key AS INTEGER) AS RunID, Seq FROM BOOKS_HISTORY WHERE Kind = 'run'";
  }

  // A determination's row of a run names the expense accounts the determination had then.
  void CheckDeterminations() {
    for (const auto& row : Rows(
             "SELECT r.Seq, p.U_RunID, p.U_AcctDetn, ifnull(p.U_AcOrdDp, '') || ' ' || "
             "ifnull(p.U_AcSpeDp, ''), " +
             Of(kDeterminationAccounts, "d") + " FROM (" + Runs() +
             ") r JOIN \"@KX_ODRN\" h ON h.U_RunID = r.RunID AND ifnull(h.U_RvrslRun, 0) = 0 "
             "JOIN \"@KX_ODRN2\" p ON p.U_RunID = r.RunID LEFT JOIN \"@KX_CDTN\" d ON "
             "d.U_AcctDetn = p.U_AcctDetn")) {
      const std::string then = ValueAt(history_, "determination", row[2], std::stoll(row[0]), row[4]);
      if (row[3] != then) {
        violations_.push_back({"run-determination-then", "run " + row[1] + " determination " +
                                                             row[2] + " posted " + row[3] +
                                                             ", then " + then});
      }
    }
  }

  // A determination's row of a run credits, for an area that depreciated directly then, the
  // determination's asset account, ordinary and special depreciation alike; for another area
  // its accumulated-depreciation accounts, which may change since, but never the asset account
  // (which the driver never changes).
  void CheckBalanceAccounts() {
    for (const auto& row : Rows(
             "SELECT r.Seq, p.U_RunID, p.U_AcctDetn, h.U_DprArID, ifnull(a.U_DirectDp, 'N'), "
             "ifnull(d.U_AcBalanc, ''), ifnull(p.U_AcBalanc, ''), ifnull(p.U_AcSpeBal, '') FROM (" +
             Runs() +
             ") r JOIN \"@KX_ODRN\" h ON h.U_RunID = r.RunID AND ifnull(h.U_RvrslRun, 0) = 0 "
             "JOIN \"@KX_ODRN2\" p ON p.U_RunID = r.RunID LEFT JOIN \"@KX_CDPA\" a ON "
             "a.U_DprArID = h.U_DprArID LEFT JOIN \"@KX_CDTN\" d ON d.U_AcctDetn = "
             "p.U_AcctDetn")) {
      const bool direct = ValueAt(history_, "direct", row[3], std::stoll(row[0]), row[4]) == "Y";
      const std::string& asset = row[5];
      const bool asDirect = row[6] == asset && row[7] == asset;
      const bool onAsset = row[6] == asset || row[7] == asset;
      if (asset.empty() || (direct ? asDirect : !onAsset)) continue;
      violations_.push_back({"run-balance-then", "run " + row[1] + " determination " + row[2] +
                                                     " credited " + row[6] + " " + row[7] +
                                                     (direct ? ", direct" : ", indirect") +
                                                     " then, asset account " + asset});
    }
  }

  // An asset's row of a run names the determination its class had in the area then.
  void CheckClasses() {
    for (const auto& row : Rows(
             "SELECT r.Seq, a.U_RunID, a.U_AsstNum, a.U_AcctDetn, m.U_ItemCode || '/' || "
             "a.U_DprArID, ifnull(c.U_AcctDetn, '') FROM (" +
             Runs() +
             ") r JOIN \"@KX_ODRN\" h ON h.U_RunID = r.RunID AND ifnull(h.U_RvrslRun, 0) = 0 "
             "JOIN \"@KX_ODRN3\" a ON a.U_RunID = r.RunID JOIN \"@KX_OAMD\" m ON m.U_AsstNum = "
             "a.U_AsstNum LEFT JOIN \"@KX_CCLSDPA\" c ON c.U_ItemCode = m.U_ItemCode AND "
             "c.U_DprArID = a.U_DprArID")) {
      const std::string then = ValueAt(history_, "class", row[4], std::stoll(row[0]), row[5]);
      if (row[3] != then) {
        violations_.push_back({"run-class-then", "run " + row[1] + " asset " + row[2] +
                                                     " determination " + row[3] + ", class " +
                                                     row[4] + " then " + then});
      }
    }
  }

  // A run summarised by project puts each asset's depreciation on the project the asset had
  // then (one assignment valid at any time), or the expense account's own project; a run not
  // summarised by project on none: the entry's expense lines of each project sum to what the
  // run's asset rows give it. Distribution rules alike.
  void CheckCodes(const CodeKind& kind) {
    using Key = std::pair<std::string, std::string>;  // run, determination
    std::map<Key, std::map<std::string, CNQCurrency>> expected;
    std::map<Key, std::map<std::string, CNQCurrency>> posted;
    std::set<Key> unjudged;
    const auto ownCode = [&](const char* account) {
      return std::string("ifnull((SELECT o.") + kind.accountCode +
             " FROM OACT o WHERE o.AcctCode = p." + account + "), '')";
    };
    for (const auto& row : Rows(
             "SELECT r.Seq, a.U_RunID, a.U_AcctDetn, a.U_AsstNum, " + CodesOf(kind, "a") +
             ", printf('%.2f', a.U_Debit), printf('%.2f', a.U_DebiSpDp), " +
             ownCode("U_AcOrdDp") + ", " + ownCode("U_AcSpeDp") + ", " + SummarisedBy(kind) +
             " FROM (" + Runs() +
             ") r JOIN \"@KX_ODRN\" h ON h.U_RunID = r.RunID AND ifnull(h.U_RvrslRun, 0) = 0 "
             "JOIN \"@KX_ODRN2\" p ON p.U_RunID = r.RunID JOIN \"@KX_ODRN3\" a ON a.U_RunID = "
             "p.U_RunID AND a.U_AcctDetn = p.U_AcctDetn")) {
      const Key run{row[1], row[2]};
      auto& amounts = expected[run];
      if (row[9] != "1") {
        amounts[""] += CNQCurrency(row[5]) + CNQCurrency(row[6]);
        continue;
      }
      const std::string code =
          ValueAt(history_, kind.history, row[3], std::stoll(row[0]), row[4]);
      // Assignments split by their dates: not judged here.
      if (code.find_first_of(",?") != std::string::npos) unjudged.insert(run);
      amounts[code.empty() ? row[7] : code] += CNQCurrency(row[5]);
      amounts[code.empty() ? row[8] : code] += CNQCurrency(row[6]);
    }
    for (const auto& row : Rows(
             std::string("SELECT p.U_RunID, p.U_AcctDetn, ifnull(l.") + kind.lineCode +
             ", ''), printf('%.2f', SUM(l.Debit - l.Credit)) FROM \"@KX_ODRN2\" p JOIN OJDT o "
             "ON " + EntryNumbered("o", "p.U_GLDocNum") +
             " JOIN JDT1 l ON l.TransId = o.TransId AND l.Account IN (p.U_AcOrdDp, p.U_AcSpeDp) "
             "GROUP BY p.U_RunID, p.U_AcctDetn, ifnull(l." + kind.lineCode + ", '')")) {
      posted[{row[0], row[1]}][row[2]] += CNQCurrency(row[3]);
    }
    for (auto& [run, amounts] : expected) {
      if (unjudged.count(run)) continue;
      std::string want, got;
      for (const auto& [code, amount] : amounts) {
        if (!amount.IsZero()) want += " " + code + "=" + amount.ToBSTR();
      }
      for (const auto& [code, amount] : posted[run]) {
        if (!amount.IsZero()) got += " " + code + "=" + amount.ToBSTR();
      }
      if (want != got) {
        violations_.push_back({kind.invariant, "run " + run.first + " determination " +
                                                   run.second + " posted" + got + ", then" +
                                                   want});
      }
    }
  }

  // A change of an asset's depreciation type, useful life or start (from one value to another)
  // in an area and year, made once the asset held values that it still holds, none cancelled,
  // is told by a change document of the asset in the area (510, 520, 530) recording the new
  // value: of that year, or of an earlier year whose change carried into it (that year holds the
  // value too); each parameter on its own.
  void CheckParameterChanges() {
    struct Parameter {
      const char* trns;
      const char* column;  // of a line item or a parameters row %1
    };
    static const Parameter kParameters[] = {
        {"510", "ifnull(%1.U_DprTypID, '')"},
        {"520", "CAST(ifnull(%1.U_UseLife, 0) AS INTEGER)"},
        {"530", "ifnull(%1.U_DprDate, '')"}};
    for (const auto& row : Rows(
             "SELECT p.Seq, p.Key, ifnull(p.Before, ''), ifnull(p.After, '') FROM BOOKS_HISTORY p "
             "WHERE p.Kind = 'parameters' AND EXISTS (SELECT 1 FROM BOOKS_HISTORY v WHERE v.Kind "
             "= 'values' AND v.Key = substr(p.Key, 1, instr(p.Key, '/') - 1) AND v.Seq < "
             "p.Seq)")) {
      const std::vector<std::string> key = Split(row[1]);
      const std::vector<std::string> before = Split(row[2]);
      const std::vector<std::string> after = Split(row[3]);
      if (key.size() != 3 || before.size() != 3 || after.size() != 3) continue;
      if (!HoldsValues(key[0])) continue;
      for (std::size_t i = 0; i < 3; ++i) {
        // A start the first acquisition sets, or its cancellation clears, is no change.
        if (before[i] == after[i] || before[i].empty() || after[i].empty()) continue;
        host::data::Statement told(
            company_, std::string("SELECT 1 FROM \"@KX_ODOC3\" c LEFT JOIN \"@KX_OAMD2\" q ON "
                                  "q.U_AsstNum = c.U_Account AND q.U_DprArID = c.U_DprArID AND "
                                  "q.U_FisYear = c.U_FisYear WHERE c.U_Account = ?1 AND "
                                  "c.U_DprArID = ?2 AND c.U_FisYear <= ?3 AND c.U_TrnsID = ") +
                          kParameters[i].trns + " AND ifnull(c.U_Canceled, 'N') <> 'Y' AND " +
                          Of(kParameters[i].column, "c") + " = ?4 AND (c.U_FisYear = ?3 OR " +
                          Of(kParameters[i].column, "q") + " = ?4)");
        told.Bind(1, key[0]).Bind(2, key[1]).Bind(3, key[2]);
        if (i == 1) {
          told.Bind(4, static_cast<std::int64_t>(std::stoll(after[i])));
        } else {
          told.Bind(4, after[i]);
        }
        if (told.Step()) continue;
        violations_.push_back({"parameters-without-document",
                               "asset " + key[0] + " area " + key[1] + " year " + key[2] + " " +
                                   kParameters[i].trns + ": " + before[i] + " -> " + after[i]});
      }
    }
  }

  // Whether the asset has held values without a break: it holds some now (a line item that
  // moves values and stands, of its own or a transfer's to it, or an import's) and no
  // cancellation took any away. One whose values a cancellation took away may have had its
  // parameters changed freely meanwhile.
  bool HoldsValues(const std::string& asset) {
    const std::string items =
        "SELECT 1 FROM \"@KX_ODOC3\" i WHERE (i.U_Account = ?1 AND i.U_TrnsID < 500 OR "
        "i.U_TrnfAsst = ?1 AND i.U_TrnsID >= 300 AND i.U_TrnsID < 400) AND ifnull(i.U_Canceled, "
        "'N') ";
    host::data::Statement held(company_, "SELECT (EXISTS (" + items +
                                             "<> 'Y') OR EXISTS (SELECT 1 FROM \"@KX_MDIM2\" m "
                                             "WHERE m.U_AsstNum = ?1)) AND NOT EXISTS (" +
                                             items + "= 'Y')");
    held.Bind(1, asset);
    return held.Step() && held.ColumnInt(0) == 1;
  }

  // The parts of a history value joined by '/'.
  static std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts(1);
    for (const char c : text) {
      if (c == '/') {
        parts.emplace_back();
      } else {
        parts.back() += c;
      }
    }
    return parts;
  }

  Company& company_;
  const History history_;
  std::vector<Violation> violations_;
};

}  // namespace

void KeepRunInputsHistory(Company& company) {
  const std::string log = "INSERT INTO BOOKS_HISTORY (Kind, Key, Before, After) VALUES ";
  company.Execute(
      "CREATE TABLE IF NOT EXISTS BOOKS_HISTORY (Seq INTEGER PRIMARY KEY AUTOINCREMENT, Kind "
      "TEXT NOT NULL, Key TEXT NOT NULL, Before TEXT, After TEXT)");
  company.Execute(
      "CREATE TRIGGER IF NOT EXISTS books_history_run AFTER INSERT ON \"@KX_ODRN\" BEGIN " + log +
      "('run', NEW.U_RunID, NULL, NULL); END");
  company.Execute(
      "CREATE TRIGGER IF NOT EXISTS books_history_determination AFTER UPDATE ON \"@KX_CDTN\" "
      "WHEN " +
      Of(kDeterminationAccounts, "OLD") + " IS NOT " + Of(kDeterminationAccounts, "NEW") +
      " BEGIN " + log + "('determination', NEW.U_AcctDetn, " + Of(kDeterminationAccounts, "OLD") +
      ", " + Of(kDeterminationAccounts, "NEW") + "); END");
  company.Execute(
      "CREATE TRIGGER IF NOT EXISTS books_history_direct AFTER UPDATE ON \"@KX_CDPA\" WHEN "
      "ifnull(OLD.U_DirectDp, 'N') IS NOT ifnull(NEW.U_DirectDp, 'N') BEGIN " + log +
      "('direct', NEW.U_DprArID, ifnull(OLD.U_DirectDp, 'N'), ifnull(NEW.U_DirectDp, 'N')); END");
  // An asset's parameters of an area and year (type/life/start; not the driver's own marking of
  // a type as missing, a '~' before it), and each asset as it comes to hold values: by a line
  // item that moves values (of its own, or a transfer's to it) or by an import.
  const std::string parameters =
      "%1.U_DprTypID || '/' || CAST(ifnull(%1.U_UseLife, 0) AS INTEGER) || '/' || "
      "ifnull(%1.U_DprDate, '')";
  company.Execute(
      "CREATE TRIGGER IF NOT EXISTS books_history_parameters AFTER UPDATE ON \"@KX_OAMD2\" WHEN " +
      Of(parameters, "OLD") + " IS NOT " + Of(parameters, "NEW") +
      " AND OLD.U_DprTypID NOT LIKE '~%' AND NEW.U_DprTypID NOT LIKE '~%' BEGIN " + log +
      "('parameters', NEW.U_AsstNum || '/' || NEW.U_DprArID || '/' || NEW.U_FisYear, " +
      Of(parameters, "OLD") + ", " + Of(parameters, "NEW") + "); END");
  company.Execute(
      "CREATE TRIGGER IF NOT EXISTS books_history_values AFTER INSERT ON \"@KX_ODOC3\" WHEN "
      "CAST(NEW.U_TrnsID AS INTEGER) < 500 BEGIN " +
      log + "('values', NEW.U_Account, NULL, NULL); " + log +
      "('values', ifnull(NEW.U_TrnfAsst, ''), NULL, NULL); END");
  company.Execute(
      "CREATE TRIGGER IF NOT EXISTS books_history_import AFTER INSERT ON \"@KX_MDIM2\" BEGIN " +
      log + "('values', NEW.U_AsstNum, NULL, NULL); END");
  // A class's area rows may be written again whole: inserts and deletes count as well.
  const std::string classKey = "%1.U_ItemCode || '/' || %1.U_DprArID";
  company.Execute(
      "CREATE TRIGGER IF NOT EXISTS books_history_class_update AFTER UPDATE ON \"@KX_CCLSDPA\" "
      "WHEN OLD.U_AcctDetn IS NOT NEW.U_AcctDetn OR OLD.U_ItemCode IS NOT NEW.U_ItemCode OR "
      "OLD.U_DprArID IS NOT NEW.U_DprArID BEGIN " +
      log + "('class', " + Of(classKey, "OLD") + ", OLD.U_AcctDetn, NULL); " + log + "('class', " +
      Of(classKey, "NEW") + ", NULL, NEW.U_AcctDetn); END");
  company.Execute(
      "CREATE TRIGGER IF NOT EXISTS books_history_class_insert AFTER INSERT ON \"@KX_CCLSDPA\" "
      "BEGIN " +
      log + "('class', " + Of(classKey, "NEW") + ", NULL, NEW.U_AcctDetn); END");
  company.Execute(
      "CREATE TRIGGER IF NOT EXISTS books_history_class_delete AFTER DELETE ON \"@KX_CCLSDPA\" "
      "BEGIN " +
      log + "('class', " + Of(classKey, "OLD") + ", OLD.U_AcctDetn, NULL); END");
  // An asset's assignments as they are after each change (CodesOf); the driver's companies
  // start without any.
  for (const CodeKind* kind : {&kProjects, &kRules}) {
    for (const auto& [event, row] : {std::pair<const char*, const char*>{"INSERT", "NEW"},
                                     {"UPDATE", "NEW"},
                                     {"DELETE", "OLD"}}) {
      company.Execute(std::string("CREATE TRIGGER IF NOT EXISTS books_history_") +
                      kind->history + "_" + event + " AFTER " + event + " ON \"" + kind->table +
                      "\" BEGIN " + log + "('" + kind->history + "', " + row + ".U_AsstNum, NULL, " +
                      CodesOf(*kind, row) + "); END");
    }
  }
}

std::vector<Violation> CheckRunsByHistory(Company& company) {
  if (!KeepsHistory(company)) return {};
  return HistoryCheck(company).Run();
}

std::string RunCodesJudgedByHistory(Company& company, const char* remark) {
  if (!KeepsHistory(company)) return "0";
  return "(" + SummarisedBy(remark) +
         " AND EXISTS (SELECT 1 FROM BOOKS_HISTORY b WHERE b.Kind = 'run' AND CAST(b.Key AS "
         "INTEGER) = h.U_RunID))";
}

}  // namespace books
