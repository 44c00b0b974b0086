// The query of an asset history sheet: reads the assets of the criteria (area, filters), drops
// those outside the fiscal year, names their account and class and computes each asset's values
// as its row comes. The statement orders the rows by account, class and asset, so a group is
// complete when the next row leaves it: the sheet is handed on node by node, and only the open
// account's and class's totals are held. Made, run and destroyed with what it collected.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addon/reports/asset_sheet_criteria.h"
#include "addon/reports/history_sheet_tree.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"

class CKXAccountDetermination;
class CKXAssetPages;
class CKXHistorySheetPages;
struct KXAssetRows;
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

  // Runs the sheet and collects it whole below GetCompany(). 0 when every step succeeded; a
  // failed query stops and is returned. Failures of the value computation do not change the
  // result (see GetFailedAssets).
  HRESULT startQuery();
  // Runs the sheet as startQuery() does, handing each node to `sink` as it is computed;
  // GetCompany() keeps the company's totals only. After a failure or an exception the sink
  // has had part of the sheet, and no company node.
  HRESULT startQuery(IKXHistorySheetSink& sink);
  CKXHistorySheetCompany* GetCompany() const { return root_.get(); }
  const std::string& GetSQL() const { return sql_; }
  // The assets of the last run whose values could not be computed, in the order of the sheet.
  const std::vector<std::string>& GetFailedAssets() const { return failed_; }

 private:
  // The run of both forms of startQuery; `keep` collects the nodes below the company.
  HRESULT Run(IKXHistorySheetSink& sink, bool keep);
  // Files the rows of a page of the statement, their assets read together, and empties it.
  void FilePage(std::vector<HistorySheetRow>& rows, CKXAssetPages& pages,
                CKXHistorySheetPages& rowPages, IKXHistorySheetSink& sink, bool keep);
  // Reads the line items and plan of the page's assets; false (logged) when they cannot be read.
  bool ReadRows(CKXHistorySheetPages& rowPages) const;
  // Files the row: closes the groups it leaves, opens its own and computes its asset (the first
  // row of an asset only: an asset has a row per area row of its class).
  // `assetRows`: the asset's rows read with its page, when they were.
  void FileRow(const HistorySheetRow& row, const KXAssetRows* assetRows, IKXHistorySheetSink& sink,
               bool keep);
  // Hands the open class (then account) to the sink and adds it to the group above.
  void CloseClass(IKXHistorySheetSink& sink, bool keep);
  void CloseAccount(IKXHistorySheetSink& sink, bool keep);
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
  // The groups being filled and the asset filed last in the class.
  std::unique_ptr<CKXHistorySheetAccount> account_;
  std::unique_ptr<CKXHistorySheetClass> class_;
  std::optional<std::string> last_asset_;
  std::vector<std::string> failed_;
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
