/*
 * Sets up paged reads over the three columns holding asset numbers.
 */
#include "addon/assets/asset_pages.h"

CKXAssetPages::CKXAssetPages(const std::shared_ptr<QELtvbsCOM::ICompany>& company)
    : pages_(company, {"U_AsstNum", "U_Account", "U_TrnfAsst"}) {}
