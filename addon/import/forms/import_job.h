// The master-data import and its undo as deferred long jobs: the import form posts its block to
// its services' job window, and the job runs on the main thread after the host's event has
// returned. The job holds its block (released on every path) and the form weakly: a form
// closed meanwhile is not refreshed.
#pragma once

#include "addon/import/forms/master_data_transfer_form.h"

// The job: refused with 25190 while another long job runs; else the engine's import inside
// one transaction (or its undo without one), the result in a message box (2507, 2508, 2528,
// 2529), the form's log matrix refreshed. The fiscal-year caches are on and emptied while it
// runs; the heavy-job flag, the caches and the record caches are cleared on every path.
void ThreadExecuteImport(const CKXThreadImportParams& block);
