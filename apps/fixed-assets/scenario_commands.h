// Console commands of the add-on's scenario runs (a Script key drives the host client): they
// start long jobs the way the add-on's forms do, so that scripts can watch what the user sees.
//   depreciation-run <area> <to-year> <to-period> [project|rule|both]
//       a depreciation run as the run form starts it, deferred until the command has returned
//   long-job <percent>...
//       a job in the long-job frame that shows each percentage in a progress form and after
//       each gives the user one turn: the next script line runs while the job is busy
// Test infrastructure only: the process entry adds them when a script drives the host.
#pragma once

#include "platform/windows.h"

class CKXFixedAssets;

void AddScenarioCommands(CKXFixedAssets& addOn, HWND window);
