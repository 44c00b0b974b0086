// Walking the whole register one asset at a time, in the order of asset numbers, without
// holding it: each step reads the next asset alone (CKXBoFixedAssets::Page), so a job over
// every asset keeps its memory flat whatever the register's size. The register's size for a
// job's progress is counted by the database.
#pragma once

#include <functional>
#include <memory>

#include "host/data/fwd.h"
#include "platform/hresult.h"

class CKXBoFixedAssets;

// The register's size, counted by the database (the rows are not read); a failed read throws.
long KXCountAssets(const std::shared_ptr<QELtvbsCOM::ICompany>& company);

// Calls `step` on every asset of the register in turn (the asset held by `assets`), with its
// place from 1 and the register's size as counted before the walk. A step may move `assets`:
// the walk goes on after the asset it handed over. The first failing step or read ends the
// walk and is its result; a read that fails is never taken for the end of the register.
HRESULT KXForEachAsset(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                       CKXBoFixedAssets& assets,
                       const std::function<HRESULT(long index, long total)>& step);
