/*
 * Holds the rows of one converted line in two lists keyed by depreciation area, using the same
 * templates for parameter and year-value rows. Put keeps an area unique within its list, which the
 * lookups by area and CopyAreaData rely on. A fetched row is a copy, so a change to it takes
 * effect only when it is added again.
 */
#include "addon/import/master_data_cntr.h"

#include <algorithm>

#include "addon/config/depr_type_cache.h"

namespace {

constexpr int kMethodWithAlternative = 6;

// The row stays owned by the list. Since the list holds pointers, the result stays valid when
// other rows are appended, but not once its own row is removed.
template <class Row>
Row* FindArea(const std::vector<std::unique_ptr<Row>>& rows, long area) {
  const auto it = std::find_if(rows.begin(), rows.end(),
                               [area](const auto& row) { return row->GetDprArID() == area; });
  return it == rows.end() ? nullptr : it->get();
}

template <class Row>
bool CopyAt(const std::vector<std::unique_ptr<Row>>& rows, long index, Row& row) {
  if (index < 0 || index >= static_cast<long>(rows.size())) return false;
  row = *rows[static_cast<std::size_t>(index)];
  return true;
}

template <class Row>
bool CopyArea(const std::vector<std::unique_ptr<Row>>& rows, long area, Row& row) {
  const Row* found = FindArea(rows, area);
  if (found == nullptr) return false;
  row = *found;
  return true;
}

template <class Row>
void Put(std::vector<std::unique_ptr<Row>>& rows, const Row& row) {
  // Replacing in place keeps the row's index, so access by index still follows the order in which
  // the areas first came.
  if (Row* found = FindArea(rows, row.GetDprArID())) {
    *found = row;
  } else {
    rows.push_back(std::make_unique<Row>(row));
  }
}

template <class Row>
void Remove(std::vector<std::unique_ptr<Row>>& rows, long area) {
  std::erase_if(rows, [area](const auto& held) { return held->GetDprArID() == area; });
}

}  // namespace

void CKXMasterDataCntr::Clear() {
  asset_.Clear();
  params_.clear();
  values_.clear();
}

bool CKXMasterDataCntr::GetParamsAt(long index, CKXFixedAssetsCntrParamsEx& row) const {
  return CopyAt(params_, index, row);
}
bool CKXMasterDataCntr::GetParams(long area, CKXFixedAssetsCntrParamsEx& row) const {
  return CopyArea(params_, area, row);
}
void CKXMasterDataCntr::AddParams(const CKXFixedAssetsCntrParamsEx& row) { Put(params_, row); }
void CKXMasterDataCntr::RemoveParams(const CKXFixedAssetsCntrParamsEx& row) {
  // Only the area of the passed row counts; its other values need not match the held row.
  Remove(params_, row.GetDprArID());
}

bool CKXMasterDataCntr::GetValuesAt(long index, CKXFixedAssetsCntrValuesEx& row) const {
  return CopyAt(values_, index, row);
}
bool CKXMasterDataCntr::GetValues(long area, CKXFixedAssetsCntrValuesEx& row) const {
  return CopyArea(values_, area, row);
}
void CKXMasterDataCntr::AddValues(const CKXFixedAssetsCntrValuesEx& row) { Put(values_, row); }
void CKXMasterDataCntr::RemoveValues(const CKXFixedAssetsCntrValuesEx& row) {
  Remove(values_, row.GetDprArID());
}

void CKXMasterDataCntr::CopyAreaData(long postingArea, long derivedArea, CKXDeprTypeCache& types) {
  if (postingArea == 0 || derivedArea == 0) return;
  CKXFixedAssetsCntrParamsEx params;
  // Parameters and values are decided apart: a derived area with its own parameter row but no
  // value row gets just the values copied.
  if (GetParams(postingArea, params) && FindArea(params_, derivedArea) == nullptr) {
    params.SetDprArID(derivedArea);
    const CKXDeprTypesCntr* type =
        params.GetDprTypID().empty() ? nullptr : types.Find(params.GetDprTypID());
    // When the row names no type or the type is not found, the copy keeps the posting area's type
    // id.
    if (type != nullptr && type->GetDpMethID() == kMethodWithAlternative) {
      params.SetDprTypID(type->GetspAlDpr());
    }
    AddParams(params);
  }
  CKXFixedAssetsCntrValuesEx values;
  if (GetValues(postingArea, values) && FindArea(values_, derivedArea) == nullptr) {
    values.SetDprArID(derivedArea);
    AddValues(values);
  }
}
