#include "scenario_commands.h"

#include <memory>
#include <string>
#include <vector>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/config/asset_classes.h"
#include "addon/documents/acquisition.h"
#include "addon/documents/typed_values.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/run/forms/depr_run_start.h"
#include "addon/shell/fixed_assets.h"
#include "addon/forms/long_job.h"
#include "addon/forms/message_loop.h"
#include "addon/forms/progress_form.h"
#include "framework/languages.h"
#include "host/console/command_shell.h"
#include "host/console/console.h"
#include "host/data/company.h"
#include "host/ui/application.h"

namespace {

using host::console::Command;
using host::console::CommandError;
using host::console::Console;

// What the run form keeps of its job, here kept by the console's command.
CKXDeprRunJob& ScenarioRunJob() {
  static CKXDeprRunJob job;
  return job;
}

KXDeprRunChoice RunChoice(const Command& c) {
  KXDeprRunChoice choice;
  choice.area = Console::ParseNumber(c.args[0], 0, "the area");
  choice.toFisYear = c.args[1];
  choice.toPeriod = Console::ParseNumber(c.args[2], 1, "the period");
  if (c.args.size() > 3) {
    const std::string& by = c.args[3];
    if (by != "project" && by != "rule" && by != "both") {
      throw CommandError("summarise by project, rule or both: \"" + by + "\"");
    }
    choice.sumByProject = by != "rule";
    choice.sumByDistrRule = by != "project";
  }
  return choice;
}

void StartRun(CKXFixedAssets& addOn, HWND window, const Command& c) {
  CKXThreadDeprRunParams frame;
  frame.company = addOn.GetCompany();
  frame.application = addOn.GetApplication();
  frame.services = &addOn;
  ExecuteDepreciationRun(ScenarioRunJob(), RunChoice(c), frame, window);
}

// The test job: a progress form stepping through the percentages, the user acting after each.
void RunTestJob(CKXFixedAssets& addOn, const std::vector<long>& percentages) {
  const auto application = addOn.GetApplication();
  if (!BeginLongJob(&addOn, application)) return;
  try {
    auto progress = std::make_shared<CFrmProgress>(&addOn);
    if (progress->CreateForm(application, addOn.GetCompany()) >= 0) {
      for (std::size_t i = 0; i < percentages.size(); ++i) {
        progress->SetMessage("Step " + std::to_string(i + 1), percentages[i]);
        LetUserActDuringJob();
      }
      progress->CloseForm();
    }
  } catch (...) {
    // The frame's clean-up below runs on every path.
  }
  EndLongJob(&addOn);
}

CNQDateTime ParseDay(const std::string& text) {
  CNQDateTime day;
  if (!CNQDateTime::TryParseIsoDay(text, day)) {
    throw CommandError("a date YYYY-MM-DD: \"" + text + "\"");
  }
  return day;
}

CNQCurrency ParseAmount(const std::string& text) {
  CNQCurrency amount;
  if (!CNQCurrency::TryParse(text, amount)) throw CommandError("an amount: \"" + text + "\"");
  return amount;
}

// The add-on's fiscal year that holds today.
std::string TodaysFiscalYear(CKXFixedAssets& addOn) {
  CKXFiscalYears years(addOn.GetCompany());
  std::string fisYear;
  if (years.FindYearByDate(CNQDateTime::Today(), fisYear) != S_OK) {
    throw CommandError("no fiscal year holds today, " +
                       CNQDateTime::Today().GetDateAsBSTR_ISO8601());
  }
  return fisYear;
}

void AddAsset(CKXFixedAssets& addOn, const Command& c) {
  const auto application = addOn.GetApplication();
  const std::string& itemCode = c.args[0];
  CKXAssetClasses classes(addOn.GetCompany(),
                          CKXLanguage(nq::IsoFromHostLanguage(application->Language())),
                          CKXCountry(addOn.GetCompany()->Country()));
  CKXBoFixedAssets assets(addOn.GetCompany(), application);
  CKXFixedAssetsCntr row;
  row.SetItemCode(itemCode);
  row.SetDesc(c.args[1]);
  assets.SetData(row);
  assets.SetCreationStamp(application);
  if (assets.ChangeAssetClass(itemCode, TodaysFiscalYear(addOn), classes) != S_OK) {
    throw CommandError("no asset class \"" + itemCode + "\"");
  }
  if (assets.Add(classes, false) != S_OK) {
    // A refusal the form would show is printed; any other failure is the log's.
    const std::string& why = assets.GetLastErrorMessage();
    if (why.empty()) {
      throw CommandError("the asset of class \"" + itemCode + "\" was not added (see the log)");
    }
    addOn.GetConsole()->out() << "asset refused: " << why << "\n";
    return;
  }
  addOn.GetConsole()->out() << assets.GetAsstNum() << "\n";
}

// Fills the document as a user fills the acquisition form: date, vendor, one line with the
// price and, unless it posts as zero, a quantity of one; false when the line refused its asset,
// as the form's line does (the refusal is on the status bar). A price that posts as zero leaves
// the quantity at zero as the form does, so that the document asks whether to post it.
bool FillAcquisition(CKXAcquisition& document, const Command& c) {
  const CNQDateTime day = ParseDay(c.args[1]);
  const CNQCurrency amount = ParseAmount(c.args[2]);
  document.SetDocumentDate(day.GetOleDate());
  document.LoadVendor(c.args.size() > 3 ? c.args[3] : "V1000");
  CKXDocument_Lines& lines = *document.GetLines();
  if (lines.SetCode(c.args[0]) != S_OK) return false;
  if (!KXPostsAsZero(amount)) lines.SetQuantity(1);
  lines.SetPrice(amount, true);
  if (c.args.size() > 4) lines.SetTax(c.args[4]);
  return true;
}

void PostAcquisition(CKXFixedAssets& addOn, const Command& c) {
  const auto application = addOn.GetApplication();
  CKXAcquisition document(application, addOn.GetCompany());
  const QELtvuiCOM::StatusBarEntry before = application->GetStatusBar().Last();
  if (FillAcquisition(document, c) && document.Validate() == S_OK && document.Add() == S_OK) {
    addOn.GetConsole()->out() << document.GetDocNum() << "\n";
    return;
  }
  const QELtvuiCOM::StatusBarEntry shown = application->GetStatusBar().Last();
  const bool newError = shown.type == QELtvuiCOM::smt_Error &&
                        (shown.text != before.text || shown.type != before.type);
  addOn.GetConsole()->out() << "acquisition refused: "
                            << (newError ? shown.text : "no message in the status bar") << "\n";
}

}  // namespace

void AddScenarioCommands(CKXFixedAssets& addOn, HWND window) {
  Console* console = addOn.GetConsole();
  if (!console) return;
  // A job an action posts (the run form's Start) runs before the script's next line.
  console->shell().SetAfterActionHook([] { RunPostedMessages(); });
  console->shell().Add({"depreciation-run", "<area> <to-year> <to-period> [project|rule|both]",
                        "starts a depreciation run as the run form does (after this command)", 3, 4,
                        false, [&addOn, window](const Command& c) { StartRun(addOn, window, c); }});
  console->shell().Add(
      {"long-job", "<percent>...",
       "starts a test job that shows each percentage in a progress form and lets the next "
       "script line run after each",
       1, -1, false, [&addOn, window](const Command& c) {
         std::vector<long> percentages;
         for (const std::string& a : c.args) {
           percentages.push_back(Console::ParseNumber(a, 0, "a percentage"));
         }
         RunOnMainThread(window, [&addOn, percentages] { RunTestJob(addOn, percentages); });
       }});
  console->shell().Add({"asset", "<class> <description>",
                        "adds an asset of the class as the asset form does and prints its number, "
                        "or the refusal the form would show",
                        2, 2, false, [&addOn](const Command& c) { AddAsset(addOn, c); }});
  console->shell().Add(
      {"acquisition", "<asset> <YYYY-MM-DD> <amount> [vendor] [tax code]",
       "posts a vendor acquisition of one asset and prints its number or the error shown", 3, 5,
       false, [&addOn](const Command& c) { PostAcquisition(addOn, c); }});
}
