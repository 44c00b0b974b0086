// The system mode (@KX_SMOD): the company-wide switches of the add-on in one row (Code
// "00000000"): the system mode (production or transfer of legacy data), whether the default
// data is installed, and whether depreciation is calculated by months ("MB") or days ("DB").
#pragma once

#include <memory>
#include <string>

#include "addon/base/field_list.h"
#include "framework/business_object.h"
#include "framework/persistent_collection_cache.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

// System modes (U_SysMode).
enum KXSystemMode : int { kxSysModeNone = 0, kxSysModeProduction = 1, kxSysModeTransfer = 2 };
// Initialised switch (U_SysInit).
enum KXSystemInit : int { kxSysInitNo = 0, kxSysInitYes = 1, kxSysInitUnknown = 2 };

// 1 and 2 stay, any other value is 0.
int SysModeFromInt(int stored);
// 0 and 1 stay, any other value is 2.
int SysInitFromInt(int stored);

class CKXAssetModeCntr : public Persistence::CNQValueContainer {
 public:
  void SetSysMode(int mode) { sys_mode_ = mode; }
  int GetSysMode() const { return sys_mode_; }
  void SetSysInit(int init) { sys_init_ = init; }
  int GetSysInit() const { return sys_init_; }
  void SetDeprCalc(const std::string& calc) { depr_calc_ = calc; }
  std::string GetDeprCalc() const { return depr_calc_; }
  void SetCode(const std::string& code) { code_ = code; }
  std::string GetCode() const { return code_; }
  void SetName(const std::string& name) { name_ = name; }
  std::string GetName() const { return name_; }

  void CopyFrom(const CKXAssetModeCntr& other) { *this = other; }
  // System mode 0, initialised 2 (unknown), texts empty.
  void Clear();

 private:
  int sys_mode_ = kxSysModeNone;
  int sys_init_ = kxSysInitNo;
  std::string depr_calc_;
  std::string code_;
  std::string name_;
};

// All rows of @KX_SMOD, cached (record cache "CKXAssetModePCol").
class CKXAssetModePCol
    : public TKXFieldListPCol<CKXAssetModeCntr, Persistence::CNQPersistentCollection_CacheBased> {
 public:
  explicit CKXAssetModePCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CKXAssetModePCol() override;

  KXFieldList<CKXAssetModeCntr> Fields() const override;

  // Writes the container into the row of its Code; a failure throws CNQPersistenceException.
  void UpdateRow(const CKXAssetModeCntr& mode);
};

// The company's asset mode as it was when the object was built (or last updated through it).
class CKXAssetMode : public Persistence::CNQBusinessObjectBrowser {
 public:
  // Loads the first row when the table has one; otherwise the cleared container stays.
  explicit CKXAssetMode(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CKXAssetMode() override;

  void GetData(CKXAssetModeCntr& mode) const;
  HRESULT SetData(const CKXAssetModeCntr& mode);
  // Writes the current container to its row in one transaction.
  HRESULT Update();

  int GetSysMode() const;
  std::string GetDeprCalc() const;

 private:
  CKXAssetModeCntr& Cntr() const;
  CKXAssetModePCol& PCol() const;
};
