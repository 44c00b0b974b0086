// Console commands of the add-on's scenario runs (a Script key drives the host client): they
// start long jobs and write assets and documents the way the add-on's forms do, through the
// add-on's business objects, so that scripts can watch what the user sees.
//   depreciation-run <area> <to-year> <to-period> [project|rule|both]
//       a depreciation run as the run form starts it, deferred until the command has returned
//   long-job <percent>...
//       a job in the long-job frame that shows each percentage in a progress form and after
//       each gives the user one turn: the next script line runs while the job is busy
//   asset <class> <description>
//       a new asset of the class as the asset form adds it (its number from the class's range,
//       the class's area rows in the fiscal year of today); prints the asset's number
//   acquisition <asset> <YYYY-MM-DD> <amount> [vendor] [tax code]
//       a vendor acquisition of one line of quantity 1 and the net amount (vendor V1000 and the
//       class's purchase tax code when not given); prints the document number, or the error
//       the document shows in the status bar (then nothing is written)
// Test infrastructure only: the process entry adds them when a script drives the host.
#pragma once

#include "platform/windows.h"

class CKXFixedAssets;

void AddScenarioCommands(CKXFixedAssets& addOn, HWND window);
