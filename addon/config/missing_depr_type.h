// A depreciation area whose depreciation type does not exist, as an asset class or an asset
// names it, and the refusal that says so. Such an area gives no start of depreciation and no
// plan: the asset form refuses a new asset of such a class, and every document refuses such an
// asset before anything is written.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/data/fwd.h"

class CKXAssetClasses;
class CKXDeprTypeCache;

struct KXMissingDeprType {
  long area = 0;
  std::string type;
};

// The depreciation types of the company, as the checks read them (each type read once).
std::unique_ptr<CKXDeprTypeCache> KXDeprTypesToCheck(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company);

// The first active area of the current class whose type does not exist.
std::optional<KXMissingDeprType> KXMissingDeprTypeOfClass(const CKXAssetClasses& classes,
                                                          CKXDeprTypeCache& types);

// The refusal of a class's area in the language (an asset's is kAssetDeprTypeMissing with
// the type, the area and the asset).
std::string KXMissingClassDeprTypeText(long language, const KXMissingDeprType& missing,
                                       const std::string& classCode);
