/*
 * Checks the parameters in index order against the depreciation type cache and stops at the first
 * miss; a row that cannot be read is passed over, not reported.
 */
#include "addon/assets/missing_asset_depr_type.h"

#include "addon/assets/fixed_assets_bo.h"
#include "addon/config/depr_type_cache.h"

std::optional<KXMissingDeprType> KXMissingDeprTypeOfAsset(CKXBoFixedAssets& asset,
                                                          CKXDeprTypeCache& types) {
  for (long i = 0; i < asset.getParamsCount(); ++i) {
    CKXFixedAssetsCntrParamsEx params;
    if (!asset.getParamsByIndex(i, params)) continue;
    if (!types.Exists(params.GetDprTypID())) {
      return KXMissingDeprType{params.GetDprArID(), params.GetDprTypID()};
    }
  }
  return std::nullopt;
}
