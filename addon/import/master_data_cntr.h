// CKXMasterDataCntr: one import line converted, an asset master row with at most one parameter
// row and one year-value row per depreciation area, both kept in the order they were added.
// Callers only ever get copies of the rows.
#pragma once

#include <memory>
#include <vector>

#include "addon/assets/asset_master_record.h"
#include "addon/assets/asset_parameters.h"
#include "addon/assets/asset_year_values.h"

class CKXDeprTypeCache;

class CKXMasterDataCntr {
 public:
  CKXMasterDataCntr() = default;
  virtual ~CKXMasterDataCntr() = default;
  CKXMasterDataCntr(const CKXMasterDataCntr&) = delete;
  CKXMasterDataCntr& operator=(const CKXMasterDataCntr&) = delete;

  void Clear();
  void SetAsset(const CKXFixedAssetsCntr& asset) { asset_.Assign(asset); }
  CKXFixedAssetsCntr& GetAsset() { return asset_; }
  const CKXFixedAssetsCntr& GetAsset() const { return asset_; }

  // Rows by area (their U_DprArID): an index outside the rows or a missing area gives false and
  // leaves `row` untouched; Add and Set replace the row of the same area or append a copy.
  long GetParamsCount() const { return static_cast<long>(params_.size()); }
  bool GetParamsAt(long index, CKXFixedAssetsCntrParamsEx& row) const;
  bool GetParams(long area, CKXFixedAssetsCntrParamsEx& row) const;
  void AddParams(const CKXFixedAssetsCntrParamsEx& row);
  void SetParams(const CKXFixedAssetsCntrParamsEx& row) { AddParams(row); }
  void RemoveParams(const CKXFixedAssetsCntrParamsEx& row);

  long GetValuesCount() const { return static_cast<long>(values_.size()); }
  bool GetValuesAt(long index, CKXFixedAssetsCntrValuesEx& row) const;
  bool GetValues(long area, CKXFixedAssetsCntrValuesEx& row) const;
  void AddValues(const CKXFixedAssetsCntrValuesEx& row);
  void SetValues(const CKXFixedAssetsCntrValuesEx& row) { AddValues(row); }
  void RemoveValues(const CKXFixedAssetsCntrValuesEx& row);

  // Gives the derived area the posting area's rows where the line has none of its own. A copied
  // parameter row whose type's method is 6 takes the type's special alternative type. Nothing
  // happens when either id is 0.
  void CopyAreaData(long postingArea, long derivedArea, CKXDeprTypeCache& types);

 private:
  CKXFixedAssetsCntr asset_;
  std::vector<std::unique_ptr<CKXFixedAssetsCntrParamsEx>> params_;
  std::vector<std::unique_ptr<CKXFixedAssetsCntrValuesEx>> values_;
};
