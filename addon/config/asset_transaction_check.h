// Whether an asset class has asset transactions in a depreciation area: a line item
// (@KX_ODOC3) of the area whose asset (@KX_OAMD, joined on the asset number) belongs to the
// class. Line items of every transaction type count, cancelled documents included.
#pragma once

#include <memory>
#include <string>

#include "addon/base/field_list.h"
#include "framework/business_object.h"
#include "framework/persistent_collection.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"

// The key part of one line item.
class CKXAssetTransactionCntr : public Persistence::CNQValueContainer {
 public:
  void Assign(const CKXAssetTransactionCntr& other) { *this = other; }
  void Clear() { *this = CKXAssetTransactionCntr(); }

  int GetPosNum() const { return pos_num_; }
  void SetPosNum(int position) { pos_num_ = position; }
  const std::string& GetDocNum() const { return doc_num_; }
  void SetDocNum(const std::string& number) { doc_num_ = number; }
  // The asset of the line item (its U_Account).
  const std::string& GetAsstNum() const { return asst_num_; }
  void SetAsstNum(const std::string& number) { asst_num_ = number; }

 private:
  int pos_num_ = 0;
  std::string doc_num_;
  std::string asst_num_;
};

// The line items of an area for the assets of a class, at most maxRecords of them (no limit
// when not above 0).
class CKXAssetTransactionPCol : public TKXFieldListPCol<CKXAssetTransactionCntr> {
 public:
  CKXAssetTransactionPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                          const std::string& assetClass, int area, long maxRecords);
  ~CKXAssetTransactionPCol() override;

  KXFieldList<CKXAssetTransactionCntr> Fields() const override;
};

class CKXAssetTransaction : public Persistence::CNQBusinessObjectBrowser {
 public:
  // Throws _com_error(E_OUTOFMEMORY) when collection or container cannot be made.
  CKXAssetTransaction(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                      const std::string& assetClass, int area);
  ~CKXAssetTransaction() override;

  // True when an asset of the class holds values in the area: a line item of its own, one that
  // moved values to it (a transfer's), or year values (imported or carried into a year).
  bool ExistTransaction();
  // The number of such an asset; empty when none holds values in the area.
  std::string AssetWithTransaction();

 private:
  std::string AssetHoldingValuesWithoutItems();

  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::string asset_class_;
  int area_ = 0;
};
