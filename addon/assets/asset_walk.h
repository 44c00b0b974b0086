// Walking the whole register one asset at a time, in the order of asset numbers, without
// holding it: as an asset object, each step reading the next asset alone
// (CKXBoFixedAssets::Page), or as rows of the few columns a job decides by, from one
// forward-only read. A job over every asset keeps its memory flat whatever the register's size.
// The register's size for a job's progress is counted by the database.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/date_time.h"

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

// What a job that decides by an asset's status and dates reads of it while walking.
struct KXAssetWalkRow {
  std::string AsstNum;
  int StatusID = 0;
  CNQDateTime AcqDate;
  CNQDateTime DxDate;
};

// The register's assets as rows, in the order of asset numbers, from one forward-only read
// (one row in memory, whatever the register's size): calls `step` with each row, its place
// from 1 and the register's size as counted before the walk. The first failing step ends the
// walk and is its result; a failed read throws (_com_error), never taken for the register's end.
HRESULT KXForEachAssetRow(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company,
    const std::function<HRESULT(const KXAssetWalkRow& asset, long index, long total)>& step);
// The walk's SELECT in the dialect of the server type.
std::string KXAssetWalkStatement(int serverType);
