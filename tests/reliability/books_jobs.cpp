#include "reliability/books_jobs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "addon/assets/cost_accounting_assignments.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/messages.h"
#include "addon/base/transaction_frame.h"
#include "addon/config/account_determination.h"
#include "addon/config/asset_classes.h"
#include "addon/config/asset_mode.h"
#include "addon/config/asset_transaction_check.h"
#include "addon/config/depr_types.h"
#include "addon/config/depreciation_areas.h"
#include "addon/depreciation/period_closing.h"
#include "addon/documents/acquisition.h"
#include "addon/documents/document_services.h"
#include "addon/documents/recording_document_services.h"
#include "addon/documents/retirement.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/import/forms/master_data_transfer_form.h"
#include "addon/import/master_data_transfer.h"
#include "addon/import/forms/import_job.h"
#include "addon/run/forms/year_change_job.h"
#include "framework/languages.h"
#include "framework/nq_bstr.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/journal_entry.h"
#include "host/ui/application.h"
#include "platform/windows.h"
#include "reliability/books_company.h"
#include "reliability/ledger_register.h"

namespace books {

namespace {

constexpr int kMethodSpecial = 6;  // a type whose derived area takes its special alternative

// An amount between 100.00 and 20099.99 from a draw.
CNQCurrency Amount(std::uint32_t draw) {
  return CNQCurrency(std::to_string(100 + draw % 20000) + "." +
                     std::to_string(10 + draw / 20000 % 90));
}

std::string IsoDate(const CNQDateTime& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.GetYear(), date.GetMonth(),
                date.GetDay());
  return text;
}

// A draw for the i-th of several choices made from one.
std::uint32_t Nth(std::uint32_t draw, int i) {
  return draw * 2654435761u + static_cast<std::uint32_t>(i) * 40503u;
}

// The line with field `index` (from 0) replaced by the text.
std::string WithField(const std::string& line, int index, const std::string& text) {
  std::size_t at = 0;
  for (int field = 0; field < index; ++field) at = line.find(';', at) + 1;
  return line.substr(0, at) + text + line.substr(line.find(';', at));
}

// The jobs sleep between their steps for the user to read the progress; the driver does not
// wait.
class NoPauses {
 public:
  NoPauses() { platform::SetSleepEnabled(false); }
  ~NoPauses() { platform::SetSleepEnabled(true); }
};

}  // namespace

JobCounts& Counts() {
  static JobCounts counts;
  return counts;
}

DriverJobs::DriverJobs(DriverTools& tools) : tools_(tools) { CatchBoxes(); }

// Other steps answer boxes of their own (the year change's question): each job takes them again.
void DriverJobs::CatchBoxes() {
  box_.clear();
  tools_.Application()->SetMessageBoxHandler([this](const QELtvuiCOM::MessageBoxRequest& request) {
    box_ = request.text;
    return 1;
  });
}

void DriverJobs::SetSystemMode(int mode) {
  // As the company details form switches it.
  CKXAssetMode assetMode(tools_.Company());
  CKXAssetModeCntr row;
  assetMode.GetData(row);
  row.SetSysMode(mode);
  assetMode.SetData(row);
  assetMode.Update();
  Persistence::CDBRecordCache::ClearAllCaches();
}

std::string DriverJobs::RunImportJob(const std::string& file) {
  CKXThreadImportParams block;
  block.import = true;
  block.company = tools_.Company();
  block.application = tools_.Application();
  block.file = file;
  block.keyDate = CNQDateTime(tools_.Year(), 1, 1);
  block.fisYear = std::to_string(tools_.Year());
  CatchBoxes();
  Persistence::CDBRecordCache::ClearAllCaches();
  {
    const NoPauses noPauses;
    ThreadExecuteImport(block);
  }
  Persistence::CDBRecordCache::ClearAllCaches();
  return box_;
}

// The undo as its job runs it, but for the progress form, which the job opens through the
// form's services the driver has not (the undo stops when it cannot show its progress).
std::string DriverJobs::RunUndo(int importId, long batch) {
  KXImportJobChoice choice;
  choice.import = false;
  choice.undoImportId = importId;
  CatchBoxes();
  Persistence::CDBRecordCache::ClearAllCaches();
  HRESULT result = E_FAIL;
  {
    const NoPauses noPauses;
    CKXMasterDataTransfer engine(tools_.Company(), tools_.Application(), choice);
    engine.setUndoBatch(batch);
    result = engine.startUndo();
    if (box_.empty()) {
      box_ = "removed " + std::to_string(engine.getRemovedCount()) + " of " +
             std::to_string(engine.getLogCount()) + ", result " + std::to_string(result);
    }
  }
  Persistence::CDBRecordCache::ClearAllCaches();
  return box_;
}

// A line of the import file: the asset started `months` before the year with the class's type
// and life in the ledger's area, its accumulated depreciation straight-line to the year (down
// to the type's salvage value).
std::string DriverJobs::ImportLine(const std::string& inventory, const std::string& itemCode,
                                   std::uint32_t draw) {
  const long area = CKXDocumentServices::Default()->GetDprAreaIDForGL(tools_.Company());
  const std::vector<std::string> type =
      tools_.Column("SELECT U_DprTypID FROM \"@KX_CCLSDPA\" WHERE U_ItemCode = ?1 AND "
                    "U_DprArID = ?2",
                    {itemCode, std::to_string(area)});
  const std::vector<std::string> life =
      tools_.Column("SELECT CAST(U_UseLife AS INTEGER) FROM \"@KX_CCLSDPA\" WHERE U_ItemCode = "
                    "?1 AND U_DprArID = ?2",
                    {itemCode, std::to_string(area)});
  if (type.empty() || life.empty() || std::stol(life[0]) < 2) return "";
  const long useLife = std::stol(life[0]);
  const long months = 1 + static_cast<long>(draw % static_cast<std::uint32_t>(useLife - 1));
  CNQDateTime start(tools_.Year(), 1, 1);
  start.AddMonths(static_cast<int>(-months));
  const CNQCurrency apc = Amount(draw);
  // A type with a salvage value keeps it: the depreciation runs down to it, not to zero.
  const std::vector<std::string> percentage = tools_.Column(
      "SELECT U_SalvPerc FROM \"@KX_CDPT\" WHERE U_DprTypID = ?1", {type[0]});
  const CNQCurrency salvage =
      percentage.empty() ? CNQCurrency()
                         : (apc * CNQCurrency(percentage[0]) / CNQCurrency(100)).Rounded(2);
  const CNQCurrency accumulated =
      ((apc - salvage) * CNQCurrency(months) / CNQCurrency(useLife)).Rounded(2);
  std::vector<std::string> fields(67);
  // One line in five writes its codes with blanks around them, as files from other systems
  // do: the asset is imported under the class and type all the same.
  const bool blanks = draw / 11 % 5 == 0;
  fields[0] = inventory;
  fields[1] = blanks ? " " + itemCode + "  " : itemCode;
  fields[2] = "Imported " + inventory;
  fields[3] = "Imported";
  fields[4] = IsoDate(start);
  fields[12] = apc.ToBSTR();
  fields[13] = std::to_string(1 + draw / 7 % 3);
  fields[15] = std::to_string(area);
  fields[16] = IsoDate(start);
  fields[17] = std::to_string(useLife);
  fields[18] = std::to_string(useLife - months);
  fields[19] = blanks ? type[0] + " " : type[0];
  fields[20] = accumulated.ToBSTR();
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? ";" : "") + fields[i];
  return line;
}

// The file of one to four assets with unique inventory numbers; one file in four is bad.
std::string DriverJobs::ImportFile(const std::uint32_t* d, int& lines) {
  const std::vector<std::string>& classes = tools_.Classes();
  std::string text = "Inventory Number";
  for (int i = 1; i < 67; ++i) text += ";Field " + std::to_string(i);
  text += "\r\n";
  const int count = 1 + static_cast<int>(d[1] % 4);
  const bool bad = d[2] % 4 == 0;
  lines = 0;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t draw = Nth(d[3], i);
    // At most twelve characters: the year, seven digits of a draw and the line.
    char inventory[24];
    std::snprintf(inventory, sizeof inventory, "I%02d%07u%d", tools_.Year() % 100,
                  d[0] % 10000000u, i);
    // One file in three gives its last line the number of the line before with a trailing
    // blank, which the register counts as the same number: the line is passed over.
    const bool again = i > 0 && i == count - 1 && d[3] % 3 == 0;
    if (again) {
      std::snprintf(inventory, sizeof inventory, "I%02d%07u%d ", tools_.Year() % 100,
                    d[0] % 10000000u, i - 1);
    }
    // One file in five gives its first line the number of a stored asset with a trailing blank:
    // the register's check passes that line over.
    const std::vector<std::string> stored =
        i == 0 && d[3] % 5 == 1
            ? tools_.Column("SELECT rtrim(U_InvNum) FROM \"@KX_OAMD\" WHERE rtrim(U_InvNum) <> '' "
                            "AND length(rtrim(U_InvNum)) < 12 ORDER BY 1")
            : std::vector<std::string>{};
    if (!stored.empty()) {
      std::snprintf(inventory, sizeof inventory, "%s ", stored[d[0] % stored.size()].c_str());
    }
    std::string line = ImportLine(inventory, classes[draw % classes.size()], draw);
    if (line.empty()) continue;
    if (bad && i == count - 1) {
      switch (d[2] / 4 % 3) {
        case 0:  // a blank line, or one over 9,999 characters: the format pass refuses the file
          text += d[2] / 12 % 2 == 0 ? "\r\n" : std::string(10000, 'x') + "\r\n";
          break;
        case 1:  // an unknown class, or an inventory number over 12 characters: the line is
                 // passed over
          line = d[2] / 12 % 2 == 0 ? WithField(line, 1, "NO-SUCH-CLASS")
                                    : WithField(line, 0, std::string(13, '9'));
          break;
        default:  // accumulated depreciation above the cost: the line is passed over
          line = WithField(line, 20, "99999999.00");
          break;
      }
    }
    text += line + "\r\n";
    ++lines;
  }
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("books_import_" + std::to_string(::getpid()) + "_" + std::to_string(d[0]) + ".txt");
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

std::string DriverJobs::Import(const std::uint32_t* d) {
  const std::string year = std::to_string(tools_.Year());
  // Legacy data is taken over at the start of a year, before its first run.
  if (tools_.Classes().empty() ||
      !tools_.Column("SELECT 1 FROM \"@KX_ODRN\" WHERE U_FisYear = ?1", {year}).empty()) {
    return "nothing to do";
  }
  int lines = 0;
  const std::string file = ImportFile(d, lines);
  if (lines == 0) {
    std::filesystem::remove(file);
    return "nothing to do";
  }
  const std::vector<std::string> before =
      tools_.Column("SELECT ifnull(MAX(U_ImpID), 0) FROM \"@KX_CMDIM\"");
  SetSystemMode(kxSysModeTransfer);
  const std::string box = RunImportJob(file);
  SetSystemMode(kxSysModeProduction);
  std::filesystem::remove(file);
  ++Counts().imports;
  const std::vector<std::string> after =
      tools_.Column("SELECT ifnull(MAX(U_ImpID), 0) FROM \"@KX_CMDIM\"");
  if (box.empty()) return "fault: the import job showed no result";
  const std::vector<std::string> twice = tools_.Column(
      "SELECT rtrim(U_InvNum) FROM \"@KX_OAMD\" WHERE rtrim(U_InvNum) <> '' GROUP BY "
      "rtrim(U_InvNum) HAVING COUNT(*) > 1");
  if (!twice.empty()) return "fault: the import stored inventory number " + twice[0] + " twice";
  if (!after.empty() && !before.empty() && after[0] != before[0]) {
    BookImportedValues();
    return "import " + after[0] + ": " + box;
  }
  return "imported nothing: " + box;
}

void DriverJobs::CompleteImports() {
  if (CKXAssetMode(tools_.Company()).GetSysMode() == kxSysModeTransfer) {
    SetSystemMode(kxSysModeProduction);
  }
  BookImportedValues();
  // An undo killed after its commit left the takeover entries of its assets standing.
  ReverseRemovedImports();
}

// Books the values of each imported asset without a takeover entry in the ledger's area to its
// accounts against the acquisition clearing account, one entry per asset dated on the first day
// of its import's year, as the accountant takes the legacy balances over.
void DriverJobs::BookImportedValues() {
  const auto& company = tools_.Company();
  const long area = CKXDocumentServices::Default()->GetDprAreaIDForGL(company);
  CKXDeprAreas areas(company, CKXLanguage("EN"), CKXCountry(company->Country()), false);
  const bool direct = areas.GotoMainArea() == S_OK && areas.getCntr()->GetDirectDp();
  CKXAccountDetermination determinations(nullptr, company, false);
  for (const std::string& imported : tools_.Column(
           "SELECT d.U_AsstNum || ' ' || substr(a.U_AcqDate, 1, 4) FROM \"@KX_MDIM2\" d JOIN "
           "\"@KX_OAMD\" a ON a.U_AsstNum = "
           "d.U_AsstNum WHERE NOT EXISTS (SELECT 1 FROM OJDT j WHERE j.Ref1 = 'IMP' AND j.Ref2 = "
           "d.U_AsstNum)")) {
    const std::string asset = imported.substr(0, imported.find(' '));
    const std::string year = imported.substr(imported.find(' ') + 1);
    const std::vector<std::string> itemCode =
        tools_.Column("SELECT U_ItemCode FROM \"@KX_OAMD\" WHERE U_AsstNum = ?1", {asset});
    const std::vector<std::string> apc = tools_.Column(
        "SELECT printf('%.2f', U_APC) FROM \"@KX_OAMD3\" WHERE U_AsstNum = ?1 AND U_FisYear = ?2 "
        "AND U_DprArID = ?3",
        {asset, year, std::to_string(area)});
    const std::vector<std::string> depreciation = tools_.Column(
        "SELECT printf('%.2f', U_OrDpAcc + U_UnDpAcc) FROM \"@KX_OAMD3\" WHERE U_AsstNum = ?1 "
        "AND U_FisYear = ?2 AND U_DprArID = ?3",
        {asset, year, std::to_string(area)});
    KXCDTN_Array row;
    if (itemCode.empty() || apc.empty() ||
        determinations.FindByAssetClass(itemCode[0], static_cast<int>(area), row) != S_OK) {
      continue;
    }
    QELtvbsCOM::IJournalEntry entry(company);
    entry.ReferenceDate = CNQDateTime(std::stoi(year), 1, 1).GetOleDate();
    entry.Reference = "IMP";
    entry.Reference2 = asset;
    const CNQCurrency cost(apc[0]);
    const CNQCurrency accumulated(depreciation[0]);
    const auto line = [&entry](const std::string& account, const CNQCurrency& debit) {
      if (debit.IsZero()) return;
      QELtvbsCOM::IJournalEntryLines& lines = entry.Lines();
      if (!lines.Current().AccountCode.empty()) lines.Add();
      lines.Current().AccountCode = account;
      if (debit > CNQCurrency()) {
        lines.Current().Debit = debit.ToDouble();
      } else {
        lines.Current().Credit = (-debit).ToDouble();
      }
    };
    if (direct) {
      line(row.GetAcBalanc(), cost - accumulated);
    } else {
      line(row.GetAcBalanc(), cost);
      line(row.Get(kxCdtnAcOrdAcc), -accumulated);
    }
    line(row.Get(kxCdtnAcClrAcq), accumulated - cost);
    if (entry.Add() != 0) throw std::runtime_error("the takeover entry of " + asset + ": " +
                                                   company->LastErrorText());
  }
}

// The takeover entries of imported assets that are gone get their reversal, on the entry's
// own day: the undo takes the asset out of the register of every year, that of a year changed
// over since the import included.
void DriverJobs::ReverseRemovedImports() {
  // "<TransId> <yyyymmdd>" of each.
  for (const std::string& row : tools_.Column(
           "SELECT j.TransId || ' ' || j.RefDate FROM OJDT j WHERE j.Ref1 = 'IMP' AND NOT EXISTS "
           "(SELECT 1 FROM \"@KX_OAMD\" a WHERE a.U_AsstNum = j.Ref2) AND NOT EXISTS (SELECT 1 "
           "FROM OJDT r WHERE r.Ref1 = 'REV' AND r.Ref2 = CAST(j.TransId AS TEXT))")) {
    const std::size_t space = row.find(' ');
    const std::string transId = row.substr(0, space);
    const std::string day = row.substr(space + 1);
    const CNQDateTime date(std::stoi(day.substr(0, 4)), std::stoi(day.substr(4, 2)),
                           std::stoi(day.substr(6, 2)));
    if (!ReverseEntry(tools_.Company(), transId, date)) {
      throw std::runtime_error("the reversal of " + transId + ": " +
                               tools_.Company()->LastErrorText());
    }
  }
}

std::string DriverJobs::Undo(const std::uint32_t* d) {
  const std::vector<std::string> imports =
      tools_.Column("SELECT U_ImpID FROM \"@KX_CMDIM\" ORDER BY 1");
  if (imports.empty()) return "nothing to do";
  const std::string importId = imports[d[0] % imports.size()];
  const auto stored = [&] {
    return tools_.Column(
        "SELECT COUNT(*) FROM \"@KX_MDIM2\" l JOIN \"@KX_OAMD\" a ON a.U_AsstNum = "
        "l.U_AsstNum WHERE l.U_ImpID = ?1",
        {importId});
  };
  const std::vector<std::string> before = stored();
  // An import has up to four assets: removed one to four at a time, so that another writer's
  // posting may fall between two of the undo's transactions.
  const std::string box = RunUndo(std::stoi(importId), 1 + static_cast<long>(d[1] % 4));
  ++Counts().undos;
  ReverseRemovedImports();
  if (box.empty()) return "fault: the undo job showed no result";
  // Postings found when the undo begins keep every asset of the import.
  if (box.find("nothing was removed") != std::string::npos && stored() != before)
    return "fault: the refused undo of import " + importId + " removed assets: " + box;
  const bool gone =
      tools_.Column("SELECT 1 FROM \"@KX_CMDIM\" WHERE U_ImpID = ?1", {importId}).empty();
  return (gone ? "undone " : "refused: undo ") + importId + ": " + box;
}

std::string DriverJobs::ChangeConfiguration(const std::uint32_t* d) {
  const std::vector<std::string> used =
      tools_.Column("SELECT DISTINCT U_AcctDetn FROM \"@KX_CCLSDPA\" WHERE U_Active = 'Y' AND "
                    "U_AcctDetn <> 0 ORDER BY 1");
  if (used.empty()) return "nothing to do";
  const std::string id = used[d[0] % used.size()];
  CKXAccountDetermination determinations(tools_.Application(), tools_.Company(), false);
  KXCDTN_Array row;
  std::string changed;
  bool tried = false;
  tools_.AsTheFormDoes([&] {
    if (determinations.Find(id, row) != S_OK) return;
    const std::string ordinary = row.Get(kxCdtnAcOrd);
    const std::string unplanned = row.Get(kxCdtnAcUnp);
    if (ordinary.empty() || unplanned.empty() || ordinary == unplanned) return;
    row.Set(kxCdtnAcOrd, unplanned);
    row.Set(kxCdtnAcUnp, ordinary);
    tried = true;
    if (determinations.Update(row) == S_OK) {
      changed = "determination " + id + " expense " + ordinary + " -> " + unplanned;
    }
  });
  if (!changed.empty()) return "changed: " + changed;
  return tried ? tools_.Refused() : "nothing to do";
}

std::string DriverJobs::ChangeClassDetermination(const std::uint32_t* d) {
  const std::vector<std::string>& classes = tools_.Classes();
  if (classes.empty()) return "nothing to do";
  const auto& company = tools_.Company();
  const long area = CKXDocumentServices::Default()->GetDprAreaIDForGL(company);
  const std::string areaText = std::to_string(area);
  const auto fixed = [&](const std::string& itemCode) {
    return CKXAssetTransaction(company, itemCode, static_cast<int>(area)).ExistTransaction();
  };
  // Mostly a class the form lets the user change, from the drawn one on; else the drawn one,
  // whose assets may hold values: a second form that checked the choice before another user
  // posted saves it, and the save refuses it naming an asset.
  std::string code = classes[d[0] % classes.size()];
  for (std::size_t i = 0; d[2] % 4 != 0 && i < classes.size() && fixed(code); ++i)
    code = classes[(d[0] + i + 1) % classes.size()];
  const bool posted = fixed(code);
  const std::vector<std::string> others = tools_.Column(
      "SELECT o.U_AcctDetn FROM \"@KX_CCLSDPA\" c JOIN \"@KX_CDTN\" d ON d.U_AcctDetn = "
      "c.U_AcctDetn JOIN \"@KX_CDTN\" o ON o.U_AcctDetn <> d.U_AcctDetn WHERE c.U_ItemCode = ?1 "
      "AND c.U_DprArID = ?2 ORDER BY 1",
      {code, areaText});
  if (others.empty()) return "nothing to do";
  const int to = std::stoi(others[d[1] % others.size()]);
  CKXAssetClasses object(company, CKXLanguage("EN"), CKXCountry(company->Country()));
  CKXDeprAreas areas(company, CKXLanguage("EN"), CKXCountry(company->Country()), false);
  std::string changed;
  bool tried = false;
  tools_.AsTheFormDoes([&] {
    CKXAssetClassesCntrEvalParams row;
    if (object.Goto(code) != S_OK || !object.GetEvalParams(static_cast<int>(area), row)) return;
    const int from = row.GetAcctDetn();
    row.SetAcctDetn(to);
    object.SetEvalParams(row);
    // The form gives the derived area the row of its area.
    CKXAssetClassesCntrEvalParams derived;
    if (areas.Goto(area) == S_OK && areas.GetDrvdArea() > 0 &&
        object.GetEvalParams(static_cast<int>(areas.GetDrvdArea()), derived)) {
      derived.SetAcctDetn(to);
      object.SetEvalParams(derived);
    }
    tried = true;
    if (object.Update() == S_OK) {
      changed = "class " + code + " determination " + std::to_string(from) + " -> " +
                std::to_string(to);
      // Values its assets held before the save stay on the accounts of the old determination.
      if (posted && fixed(code))
        changed = "fault: the save changed the " + changed + " while its assets hold values";
    } else if (!object.GetLastErrorMessage().empty()) {
      changed = "refused: [" + std::to_string(object.GetLastErrorNumber()) + "] " +
                object.GetLastErrorMessage();
    }
  });
  Persistence::CDBRecordCache::ClearAllCaches();
  if (changed.rfind("refused:", 0) == 0 || changed.rfind("fault:", 0) == 0) return changed;
  if (!changed.empty()) return "changed: " + changed;
  return tried ? tools_.Refused() : "nothing to do";
}

std::string DriverJobs::AssignProject(const std::uint32_t* d) {
  const std::string asset = tools_.PickAsset(d[0], true);
  if (asset.empty()) return "nothing to do";
  const std::vector<std::string> projects =
      tools_.Column("SELECT PrjCode FROM OPRJ WHERE ifnull(Active, 'Y') = 'Y' ORDER BY 1");
  if (projects.empty()) return "nothing to do";
  std::string changed;
  std::string refused;
  bool tried = false;
  tools_.AsTheFormDoes([&] {
    CKXFixedAssetProject rows(tools_.Company(), asset);
    const bool exists = SUCCEEDED(rows.Goto(asset, 1));
    tried = true;
    // A refused write's reason is the rows' last error.
    const auto refusedBy = [&] {
      refused = "refused:";
      if (rows.GetLastErrorNumber() != 0 || !rows.GetLastErrorMessage().empty()) {
        refused += " [" + std::to_string(rows.GetLastErrorNumber()) + "] " +
                   rows.GetLastErrorMessage();
      }
    };
    if (exists && d[1] % 4 == 0) {
      if (SUCCEEDED(rows.Delete())) changed = "the project of " + asset + " removed";
      else refusedBy();
      return;
    }
    CKXFixedAssetProjectCntr row;
    if (exists) rows.GetData(row);
    const std::string project = projects[d[2] % projects.size()];
    row.SetAsstNum(asset);
    row.SetPosNum(1);
    // Valid at any time: an assignment without a valid-to date takes no part.
    row.SetFrmDate(CNQDateTime(2000, 1, 1));
    row.SetToDate(CNQDateTime(2099, 12, 31));
    row.SetPrjCode(project);
    HRESULT hr = rows.SetData(row);
    if (SUCCEEDED(hr)) hr = exists ? rows.Update(false) : rows.Add(false);
    if (SUCCEEDED(hr)) changed = "project " + project + " assigned to " + asset;
    else refusedBy();
  });
  Persistence::CDBRecordCache::ClearAllCaches();
  if (!changed.empty()) return "changed: " + changed;
  if (!refused.empty()) return refused;
  return tried ? tools_.Refused() : "nothing to do";
}

std::string DriverJobs::ChangeAsset(const std::uint32_t* d) {
  const std::string asset = tools_.PickAsset(d[0], true);
  if (asset.empty()) return "nothing to do";
  return ChangeAssetParams(asset, d, 0, "");
}

std::string DriverJobs::ChangeAssetType(const std::string& asset, long area,
                                        const std::string& type) {
  const std::uint32_t d[4] = {0, 1, 0, 0};
  return ChangeAssetParams(asset, d, area, type);
}

std::string DriverJobs::ChangeAssetLife(const std::string& asset, std::uint32_t draw) {
  const std::uint32_t d[4] = {0, 0, draw, 0};
  return ChangeAssetParams(asset, d, 0, "");
}

std::string DriverJobs::ChangeAssetParams(const std::string& asset, const std::uint32_t* d,
                                          long toArea, const std::string& toType) {
  const auto& company = tools_.Company();
  const std::string year = std::to_string(tools_.Year());
  CKXBoFixedAssets assets(company, tools_.Application());
  CKXDeprAreas areas(company, CKXLanguage("EN"), CKXCountry(company->Country()), false);
  CKXDeprTypes types(company, CKXLanguage("EN"), CKXCountry(company->Country()));
  std::string changed;
  tools_.AsTheFormDoes([&] {
    if (assets.Goto(asset) != S_OK) return;
    assets.SetFisYear(year);
    const long count = assets.getParamsCount();
    std::vector<CKXFixedAssetsCntrParamsEx> rows;
    for (long index = 0; index < count; ++index) {
      CKXFixedAssetsCntrParamsEx row;
      int main = 0;
      if (!assets.getParamsByIndex(index, row) || row.GetFisYear() != year) continue;
      if (areas.FindAreaByDerivedArea(static_cast<int>(row.GetDprArID()), main)) continue;
      rows.push_back(row);
    }
    for (CKXFixedAssetsCntrParamsEx& row : rows) {
      if (!toType.empty() && (row.GetDprArID() != toArea || row.GetDprTypID() == toType)) continue;
      const std::string area = std::to_string(row.GetDprArID());
      // A type the company has, as the form offers: some countries' default classes name a type
      // their default types lack (NO D20, CA GD50, ES LIN30).
      std::vector<std::string> others =
          !toType.empty() ? std::vector<std::string>{toType}
          : d[1] % 2 == 0 ? std::vector<std::string>{}
                        : tools_.Column(
                              "SELECT DISTINCT c.U_DprTypID FROM \"@KX_CCLSDPA\" c JOIN "
                              "\"@KX_CDPT\" t ON t.U_DprTypID = c.U_DprTypID WHERE "
                              "c.U_DprArID = ?1 AND c.U_DprTypID <> ?2 AND c.U_DprTypID <> 'LVA' "
                              "AND c.U_UseLife > 1 ORDER BY 1",
                              {area, row.GetDprTypID()});
      if (!others.empty()) {
        const std::string type = others[d[2] % others.size()];
        changed += " area " + area + " type " + row.GetDprTypID() + " to " + type;
        row.SetDprTypID(type);
        row.SetDprTypCa(type);
        // The form asks a life of every type that depreciates: a row without one (type 0000)
        // takes the classes' life of the new type.
        if (row.GetUseLife() < 1) {
          const long life = std::stol(tools_.Column(
              "SELECT MAX(CAST(U_UseLife AS INTEGER)) FROM \"@KX_CCLSDPA\" WHERE "
              "U_DprArID = ?1 AND U_DprTypID = ?2",
              {area, type})[0]);
          changed += " life " + std::to_string(life);
          row.SetUseLife(life);
          row.SetUseLifeC(life);
        }
      } else {
        const long life = row.GetUseLife();
        const long to = std::max(12L, life + (d[2] % 2 ? 12L : -12L) * (1 + d[2] / 2 % 3));
        if (to == life || life <= 1) continue;
        changed += " area " + area + " life " + std::to_string(life) + " to " + std::to_string(to);
        row.SetUseLife(to);
        row.SetUseLifeC(to);
      }
      // As the form saves a row: the derived area follows its area.
      if (assets.updParamsItem(row) != S_OK) return;
      if (areas.Goto(row.GetDprArID()) == S_OK && areas.GetDrvdArea() > 0) {
        CKXFixedAssetsCntrParamsEx derived = row;
        derived.SetDprArID(areas.GetDrvdArea());
        if (types.Goto(row.GetDprTypID()) == S_OK && types.GetDpMethID() == kMethodSpecial) {
          derived.SetDprTypID(types.GetSpAlDpr());
        }
        if (assets.updParamsItem(derived) != S_OK) return;
      }
    }
  });
  if (changed.empty()) return "nothing to do";
  // As the form saves: with change documents at the start of the year and the plan
  // recalculated, in one write.
  const CNQDateTime start(tools_.Year(), 1, 1);
  const HmxUtilities::CboFisYear fiscalYear(company, start);
  bool planFailed = false;
  CLogBase<CReturnValue<long>> scope("books::DriverJobs::ChangeAsset", 0,
                                     false, S_OK);
  const HRESULT saved = KXInTransaction(assets, scope, {}, [&] {
    HRESULT hr = assets.Create5xxTransaction(start, year, fiscalYear.GetPeriodNumByDate(start));
    if (hr != S_OK) return hr;
    hr = tools_.Services()->UpdateDepr(assets, asset, fiscalYear);
    planFailed = hr != S_OK;
    return hr;
  });
  if (planFailed) {
    // Another user's step may have left the asset naming a type that does not exist (the bad
    // input of such an asset): no plan can be calculated for it, and nothing was saved.
    const std::vector<std::string> missing = tools_.Column(
        "SELECT DISTINCT p.U_DprTypID FROM \"@KX_OAMD2\" p WHERE p.U_AsstNum = ?1 AND "
        "p.U_FisYear = ?2 AND NOT EXISTS (SELECT 1 FROM \"@KX_CDPT\" t WHERE t.U_DprTypID = "
        "p.U_DprTypID) ORDER BY 1",
        {asset, year});
    if (!missing.empty()) {
      return "refused: the plan of " + asset + " names type " + missing[0] +
             ", which does not exist (change of" + changed + ")";
    }
    return "fault: the plan of " + asset + " not recalculated after" + changed;
  }
  if (saved == KX_E_ASSET_CHANGED_MEANWHILE) {
    // As the form refuses a save whose rows another user changed since it read them.
    CNQBSTR text;
    text.LoadStringW(kxmsg::kChangedMeanwhile, nq::UserLanguage());
    return "refused: [" + std::to_string(kxmsg::kChangedMeanwhile) + "] " + text.str() +
           " (change of " + asset + changed + ")";
  }
  if (saved != S_OK) return tools_.Refused() + " (change of " + asset + changed + ")";
  return "changed " + asset + changed;
}

std::string DriverJobs::YearChangeJob(const std::uint32_t* d) {
  const int from = tools_.Year();
  const std::string next = std::to_string(from + 1);
  // The form offers only a year that has a next one.
  if (tools_.Column("SELECT 1 FROM OFPR WHERE Category = ?1", {next}).empty()) {
    return "nothing to do";
  }
  const std::string last = tools_.RunTo(kYearsLastPeriod, d[1]);
  if (last.rfind("refused", 0) == 0) return last;
  if (tools_.Column("SELECT 1 FROM \"@KX_OFPR\" WHERE U_FisYear = ?1", {next}).empty()) {
    bool added = false;
    tools_.AsTheFormDoes([&] { added = AddFiscalYear(tools_.Company(), from + 1); });
    if (!added) return "refused: fiscal year " + next + " not stored";
  }
  const std::string changed = ChangeThroughTheJob(std::to_string(from), d[2] % 2 == 1, "");
  if (changed.rfind("changed ", 0) == 0) tools_.NextYear();
  return changed;
}

std::string DriverJobs::RepeatedYearChange(const std::uint32_t* d) {
  const std::string year = std::to_string(tools_.Year() - 1);
  if (tools_
          .Column("SELECT 1 FROM \"@KX_OFPR\" WHERE U_FisYear = ?1 AND U_YearChng = 'Y' AND "
                  "ifnull(U_Open, 'Y') = 'Y'",
                  {year})
          .empty()) {
    return "nothing to do";
  }
  return ChangeThroughTheJob(year, d[2] % 5 == 4, "again ");
}

std::string DriverJobs::ChangeThroughTheJob(const std::string& year, bool close,
                                            const std::string& again) {
  auto block = std::make_shared<CKXThreadYearChangeParams>();
  block->company = tools_.Company();
  block->application = tools_.Application();
  block->fromYear = year;
  block->closeYear = close;
  CatchBoxes();
  Persistence::CDBRecordCache::ClearAllCaches();
  {
    const NoPauses noPauses;
    ThreadExecuteYearChange(block);
  }
  Persistence::CDBRecordCache::ClearAllCaches();
  const std::string job = again.empty() ? "the year-change job" : "the repeated year-change job";
  if (!block->done) return "fault: " + job + " did not end";
  ++Counts().yearChanges;
  if (FAILED(block->result)) {
    return "refused: " + job + ": " + (box_.empty() ? tools_.Refused() : box_);
  }
  if (block->closeYear) ++Counts().yearCloses;
  return "changed " + year + " " + again + "through the job" +
         (block->closeYear ? " and closed it: " : ": ") + box_;
}

std::string DriverJobs::SeveralLines(const std::uint32_t* d) {
  const bool acquisition = d[2] % 2 == 0;
  const int count = 2 + static_cast<int>(d[1] % 4);
  std::vector<std::string> assets;
  for (int i = 0; i < 3 * count && static_cast<int>(assets.size()) < count; ++i) {
    const std::string asset = tools_.PickAsset(Nth(d[0], i), !acquisition);
    if (!asset.empty() && std::find(assets.begin(), assets.end(), asset) == assets.end()) {
      assets.push_back(asset);
    }
  }
  if (assets.size() < 2) return "nothing to do";
  std::unique_ptr<CKXDocument> document;
  const CNQDateTime date = tools_.Date(d[3]);
  tools_.AsTheFormDoes([&] {
    if (acquisition) {
      document = std::make_unique<CKXAcquisition>(tools_.Application(), tools_.Company());
    } else {
      document = std::make_unique<CKXRetirement>(tools_.Application(), tools_.Company());
    }
  });
  document->SetServices(tools_.Services());
  document->SetDocumentDate(date.GetOleDate());
  if (acquisition) {
    auto& header = static_cast<CKXAcquisition&>(*document);
    header.LoadVendor("V1000");
    CKXDocument_Lines& lines = *header.GetLines();
    for (std::size_t i = 0; i < assets.size(); ++i) {
      const std::uint32_t draw = Nth(d[2], static_cast<int>(i));
      if (lines.SetCode(assets[i]) != S_OK) return tools_.Refused();
      lines.SetPrice(Amount(draw), true);
      lines.SetQuantity(static_cast<int>(1 + draw % 4));
      lines.Add();
    }
  } else {
    auto& header = static_cast<CKXRetirement&>(*document);
    const bool scrapping = d[1] / 4 % 2 == 0;
    header.SetDocType(scrapping ? "SC" : "NC");
    CKXRetirement_Lines& lines = header.RetirementLines();
    for (std::size_t i = 0; i < assets.size(); ++i) {
      const std::uint32_t draw = Nth(d[2], static_cast<int>(i));
      if (i > 0) lines.Add();
      if (lines.SetCode(assets[i]) != S_OK) return tools_.Refused();
      lines.SetPrice(scrapping ? CNQCurrency() : Amount(draw), true);
      if (draw % 3 == 0) {
        lines.SetCurrentLinePartial(true);
        lines.SetQuantity(1);
      }
    }
  }
  return tools_.Post(*document);
}

}  // namespace books
