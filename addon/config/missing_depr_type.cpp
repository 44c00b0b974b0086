/*
 * Finds the first active depreciation area of an asset class whose depreciation type does not
 * exist, using a type cache made for the company, and words the refusal for it.
 */
#include "addon/config/missing_depr_type.h"

#include "addon/base/messages.h"
#include "addon/config/asset_classes.h"
#include "addon/config/depr_type_cache.h"
#include "framework/nq_bstr.h"
#include "host/data/company.h"

std::unique_ptr<CKXDeprTypeCache> KXDeprTypesToCheck(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  return std::make_unique<CKXDeprTypeCache>(company, CKXLanguage("EN"),
                                            CKXCountry(company->Country()));
}

std::optional<KXMissingDeprType> KXMissingDeprTypeOfClass(const CKXAssetClasses& classes,
                                                          CKXDeprTypeCache& types) {
  for (int i = 0; i < classes.GetEvalParamsCount(); ++i) {
    CKXAssetClassesCntrEvalParams area;
    // An area that is inactive or cannot be read is passed over, so an unknown type there does not
    // count as missing. The search ends at the first hit; later areas are not reported.
    if (!classes.GetEvalParamsAt(i, area) || !area.GetActive()) continue;
    if (!types.Exists(area.GetDprTypID())) {
      return KXMissingDeprType{area.GetDprArID(), area.GetDprTypID()};
    }
  }
  return std::nullopt;
}

std::string KXMissingClassDeprTypeText(long language, const KXMissingDeprType& missing,
                                       const std::string& classCode) {
  CNQBSTR text;
  text.Format(language, kxmsg::kClassDeprTypeMissing, missing.type, missing.area, classCode);
  return text.str();
}
