// The query of an asset history sheet: reads the assets of the criteria (area, filters), drops
// those outside the fiscal year, files them into the tree with their account and class names
// and has the tree compute its values. Made, run once and destroyed with its tree.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "addon/reports/asset_sheet_criteria.h"
#include "addon/reports/history_sheet_tree.h"
#include "platform/hresult.h"

namespace QELtvbsCOM {
class ICompany;
}
namespace QELtvuiCOM {
class IApplication;
}
class CKXAccountDetermination;
class CKXAssetClasses;

class CKXAssetSheetQuery {
 public:
  // Builds the SQL text; throws _com_error(E_OUTOFMEMORY) when the asset classes or the account
  // determinations cannot be made.
  CKXAssetSheetQuery(const CKXAssetSheetCriteria& criteria,
                     std::shared_ptr<QELtvbsCOM::ICompany> company,
                     std::shared_ptr<QELtvuiCOM::IApplication> application);
  virtual ~CKXAssetSheetQuery();
  CKXAssetSheetQuery(const CKXAssetSheetQuery&) = delete;
  CKXAssetSheetQuery& operator=(const CKXAssetSheetQuery&) = delete;

  // 0 when every step succeeded; a failed query or move stops and is returned, with the rows
  // filed so far uncomputed. Failures of the value computation do not change the result.
  HRESULT startQuery();
  CKXHistorySheetCompany* GetCompany() const { return root_.get(); }
  const std::string& GetSQL() const { return sql_; }

 private:
  // False when the fiscal year excludes the asset (no acquisition date, acquired after the
  // year, retired before it).
  bool InFiscalYear(const CNQDateTime& acquired, const CNQDateTime& retired) const;
  void NameAccount(HistorySheetRow& row);
  void NameClass(HistorySheetRow& row);

  CKXAssetSheetCriteria criteria_;
  std::string sql_;
  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::unique_ptr<CKXHistorySheetCompany> root_;
  std::unique_ptr<CKXAccountDetermination> determinations_;
  std::unique_ptr<CKXAssetClasses> classes_;
  // The determination NameAccount looked up last and its balance account's name (none when it
  // was not found).
  std::optional<int> named_determination_;
  std::optional<std::string> account_name_;
  // The class NameClass named last and its name.
  std::string named_class_;
  std::string class_name_;
};
