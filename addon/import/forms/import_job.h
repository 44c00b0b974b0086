// The master-data import and its undo as deferred long jobs: the import form hands its block
// to the poster made here, which runs the job on the main thread after the host's event has
// returned. The job holds its block (released on every path) and the form weakly: a form
// closed meanwhile is not refreshed.
#pragma once

#include <memory>

#include "addon/import/forms/master_data_transfer_form.h"

class CKXFixedAssets;
class CKXCompanySettings;

// The job: refused with 25190 while another long job runs; else the engine's import inside
// one transaction (or its undo without one), the result in a message box (2507, 2508, 2528,
// 2529), the form's log matrix refreshed. The fiscal-year caches are on and emptied while it
// runs; the heavy-job flag, the caches and the record caches are cleared on every path.
void ThreadExecuteImport(CKXFixedAssets* addOn, const CKXThreadImportParams& block);

// What the import form needs of the shell, for the add-on object.
KXImportFormShell MakeImportFormShell(CKXFixedAssets* addOn);

// The maker of the menu entry KX_117.
std::shared_ptr<CNQAddOnForm> MakeMasterDataTransferForm(
    CKXFixedAssets* addOn, const std::shared_ptr<CKXCompanySettings>& settings, long& setupResult);
