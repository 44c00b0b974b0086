/*
 * Narrows a display mode to the numbers 1 to 3 and puts a sheet's selection back to its starting
 * values.
 */
#include "addon/reports/asset_sheet_criteria.h"

int ToDisplayMode(int number) { return number >= 1 && number <= 3 ? number : 0; }

void CKXAssetSheetCriteria::Init() {
  dpr_ar_id_ = 0;
  fis_year_.clear();
  display_mode_ = 2;
  asset_class_.clear();
  balance_account_.clear();
  dpr_ar_name_.clear();
  asset_class_name_.clear();
  balance_account_name_.clear();
  company_name_.clear();
  fis_year_from_.Clear();
  fis_year_to_.Clear();
}
