// The frame every long job of the add-on shares (the depreciation run, the fiscal-year change):
// a job refused because another one runs says so in the status bar; a job that runs sets the
// heavy-job flag, so host events are refused meanwhile, and on every path ends by switching the
// fiscal-year cache off, clearing the flag and the framework's record caches.
#pragma once

#include <memory>

namespace QELtvbsCOM {
class ICompany;
}
namespace QELtvuiCOM {
class IApplication;
}
class CKXFixedAssets;
class CFrmProgress;

// False, with the status-bar error 25190, when another long job runs; else the flag is set.
bool BeginLongJob(CKXFixedAssets* addOn,
                  const std::shared_ptr<QELtvuiCOM::IApplication>& application);
void EndLongJob(CKXFixedAssets* addOn);

// The progress form of a job, placed beside the form that started it (left + 80, top + 30; the
// resource's place when the form's is unknown); null when it cannot be opened.
std::shared_ptr<CFrmProgress> OpenLongJobProgress(
    CKXFixedAssets* addOn, const std::shared_ptr<QELtvuiCOM::IApplication>& application,
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, long formLeft, long formTop);
