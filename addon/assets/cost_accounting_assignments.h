// Dated project (@KX_OPRJ) and distribution-rule (@KX_OOCR) assignments of an asset, numbered
// per asset. The two families differ only in their table and code field; each is built on the
// common assignment row, collection and business object below.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "addon/base/field_list.h"
#include "framework/business_object.h"
#include "framework/date_time.h"
#include "framework/log.h"
#include "framework/persistent_collection_cache.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

// One assignment: the asset, its position, the assigned code and the validity.
class CKXFixedAssetAssignmentCntr : public Persistence::CNQValueContainer {
 public:
  // Texts empty, position 0, dates empty.
  void Clear() { CKXFixedAssetAssignmentCntr::operator=(CKXFixedAssetAssignmentCntr()); }
  void Assign(const CKXFixedAssetAssignmentCntr& other) {
    CKXFixedAssetAssignmentCntr::operator=(other);
  }

  std::string GetAsstNum() const { return asst_num_; }
  void SetAsstNum(const std::string& value) { asst_num_ = value; }
  long GetPosNum() const { return pos_num_; }
  void SetPosNum(long value) { pos_num_ = value; }
  CNQDateTime GetFrmDate() const { return frm_date_; }
  void SetFrmDate(const CNQDateTime& value) { frm_date_ = value; }
  CNQDateTime GetToDate() const { return to_date_; }
  void SetToDate(const CNQDateTime& value) { to_date_ = value; }

 protected:
  std::string code_;

 private:
  std::string asst_num_;
  long pos_num_ = 0;
  CNQDateTime frm_date_;
  CNQDateTime to_date_;

  friend class CKXFixedAssetAssignmentPCol;
};

class CKXFixedAssetProjectCntr : public CKXFixedAssetAssignmentCntr {
 public:
  std::string GetPrjCode() const { return code_; }
  void SetPrjCode(const std::string& value) { code_ = value; }
};

class CKXFixedAssetDistrRuleCntr : public CKXFixedAssetAssignmentCntr {
 public:
  std::string GetOCRCode() const { return code_; }
  void SetOCRCode(const std::string& value) { code_ = value; }
};

// The assignments of one asset in order of position; key U_AsstNum + U_PosNum.
class CKXFixedAssetAssignmentPCol
    : public TKXFieldListPCol<CKXFixedAssetAssignmentCntr,
                              Persistence::CNQPersistentCollection_CacheBased> {
 public:
  ~CKXFixedAssetAssignmentPCol() override;

  KXFieldList<CKXFixedAssetAssignmentCntr> Fields() const override;
  void AfterRead(CKXFixedAssetAssignmentCntr& row,
                 const Persistence::TyFieldValues& values) const override;
  void AfterWrite(const CKXFixedAssetAssignmentCntr& row,
                  Persistence::TyFieldValues& values) const override;

  using CNQPersistentCollection::Add;
  using CNQPersistentCollection::Remove;
  using CNQPersistentCollection::Update;
  // Clears the row; true and the row when stored.
  bool FindByKey(const std::string& asset, long posNum, CKXFixedAssetAssignmentCntr& row);
  HRESULT Update(const CKXFixedAssetAssignmentCntr& row);
  HRESULT Remove(const std::string& asset, long posNum);

 protected:
  CKXFixedAssetAssignmentPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                              const std::string& table, const std::string& className,
                              const std::string& codeField, const std::string& asset);

 private:
  std::string code_field_;
};

class CKXFixedAssetPColProject : public CKXFixedAssetAssignmentPCol {
 public:
  CKXFixedAssetPColProject(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                           const std::string& asset);
};

class CKXFixedAssetPColDistrRule : public CKXFixedAssetAssignmentPCol {
 public:
  CKXFixedAssetPColDistrRule(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                             const std::string& asset);
};

// Browses the assignments of one asset; Add, Update and Delete act on the current row, each in
// a transaction of its own. A failed one keeps its reason as the object's last error (25196 when
// another user stored a row at the position meanwhile).
class CKXFixedAssetAssignments : public Persistence::CNQBusinessObjectBrowser {
 public:
  ~CKXFixedAssetAssignments() override;

  void GetData(CKXFixedAssetAssignmentCntr& row) const;
  HRESULT SetData(const CKXFixedAssetAssignmentCntr& row);
  // Reads the row unless it is the current one; E_FAIL and a cleared row when absent.
  HRESULT Goto(const std::string& asset, long posNum);
  HRESULT Refresh();
  HRESULT Add(bool refresh = true);
  HRESULT Update(bool refresh = true);
  HRESULT Delete();

  void SetAsstNum(const std::string& value) { Cntr().SetAsstNum(value); }
  void SetPosNum(long value) { Cntr().SetPosNum(value); }
  void SetFrmDate(const CNQDateTime& value) { Cntr().SetFrmDate(value); }
  void SetToDate(const CNQDateTime& value) { Cntr().SetToDate(value); }
  CNQDateTime GetFrmDate() const { return Cntr().GetFrmDate(); }
  CNQDateTime GetToDate() const { return Cntr().GetToDate(); }

 protected:
  // `name` is the class name of the logging scopes.
  CKXFixedAssetAssignments(
      const std::shared_ptr<QELtvbsCOM::ICompany>& company, std::string name,
      const std::function<std::unique_ptr<CKXFixedAssetAssignmentPCol>()>& makeCollection,
      const std::function<std::unique_ptr<CKXFixedAssetAssignmentCntr>()>& makeContainer);
  CKXFixedAssetAssignmentCntr& Cntr() const;
  CKXFixedAssetAssignmentPCol& PCol() const;

 private:
  HRESULT Write(const char* operation, bool refresh,
                const std::function<void(CKXFixedAssetAssignmentPCol&)>& write);

  std::string name_;
};

class CKXFixedAssetProject : public CKXFixedAssetAssignments {
 public:
  // Throws _com_error(E_OUTOFMEMORY) when collection or row cannot be made.
  CKXFixedAssetProject(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                       const std::string& asset);
  void SetPrjCode(const std::string& value);
  std::string GetPrjCode() const;
};

class CKXFixedAssetDistrRule : public CKXFixedAssetAssignments {
 public:
  CKXFixedAssetDistrRule(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                         const std::string& asset);
  void SetOCRCode(const std::string& value);
  std::string GetOCRCode() const;
};
