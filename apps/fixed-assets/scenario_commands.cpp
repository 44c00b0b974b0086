#include "scenario_commands.h"

#include <memory>
#include <string>
#include <vector>

#include "addon/shell/depr_run_start.h"
#include "addon/shell/fixed_assets.h"
#include "addon/shell/long_job.h"
#include "addon/shell/message_loop.h"
#include "addon/shell/progress_form.h"
#include "host/console/command_shell.h"
#include "host/console/console.h"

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
  frame.addOn = &addOn;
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

}  // namespace

void AddScenarioCommands(CKXFixedAssets& addOn, HWND window) {
  Console* console = addOn.GetConsole();
  if (!console) return;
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
}
