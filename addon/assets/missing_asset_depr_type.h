// The first area of an asset's parameters (of the year the asset object holds) whose
// depreciation type does not exist: an asset stored so gives no plan, and its documents refuse
// it naming the type, the area and the asset (21187).
#pragma once

#include <optional>

#include "addon/config/missing_depr_type.h"

class CKXBoFixedAssets;

std::optional<KXMissingDeprType> KXMissingDeprTypeOfAsset(CKXBoFixedAssets& asset,
                                                          CKXDeprTypeCache& types);
