#include "addon/reports/asset_sheet_query.h"

#include <unordered_set>

#include "addon/assets/asset_pages.h"
#include "addon/base/field_values.h"
#include "addon/config/account_determination.h"
#include "addon/config/asset_classes.h"
#include "addon/config/language_country.h"
#include "addon/hostdata/fiscal_year_cache_scope.h"
#include "addon/hostdata/segmented_accounts.h"
#include "addon/reports/asset_sheet_sql.h"
#include "addon/reports/history_sheet_pages.h"
#include "framework/log.h"
#include "framework/util.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sort_spill.h"
#include "host/data/transactions.h"
#include "host/ui/application.h"
#include "platform/com_error.h"

namespace {

constexpr const char* kNoAccount = "n/a";

// Where the sheet's statement (HistorySheetSQL) has an asset's master data and its year rows.
constexpr CKXHistorySheetPages::MasterColumns kAssetColumns = {
    .asstNum = 2, .desc = 3, .acqDate = 6, .capDate = 8, .dxDate = 9, .firstYearColumn = 11};
// Where it has whether the master-data transfer wrote the asset.
constexpr int kImportedColumn = 10;

// The sink of a sheet that is only collected.
class NoSink : public IKXHistorySheetSink {
 public:
  void OnAsset(const CKXHistorySheetAsset&) override {}
  void OnClass(const CKXHistorySheetClass&) override {}
  void OnAccount(const CKXHistorySheetAccount&) override {}
  void OnCompany(const CKXHistorySheetCompany&) override {}
};

// Adds the child's amounts to the group's; keeps the child below it when `keep`.
template <class Group, class Child>
void HandUp(Group& group, std::unique_ptr<Child>& child, const std::string& key, bool keep) {
  if (keep)
    group.Keep(key, std::move(child));
  else
    group.Add(*child);
  child.reset();
}

}  // namespace

CKXAssetSheetQuery::CKXAssetSheetQuery(const CKXAssetSheetCriteria& criteria,
                                       std::shared_ptr<QELtvbsCOM::ICompany> company,
                                       std::shared_ptr<QELtvuiCOM::IApplication> application)
    : criteria_(criteria), company_(std::move(company)), application_(std::move(application)) {
  // The account combo box offers segmented codes; the table holds the account's key.
  if (HmxUtilities::UsesSegmentedAccounts(company_))
    criteria_.SetBalanceAccount(
        HmxUtilities::GetAccountFormatCode(company_, criteria_.GetBalanceAccount()));
  sql_ =
      HistorySheetSQL(company_->DbServerType(), criteria_.GetDprArID(), criteria_.GetFisYear(),
                      criteria_.GetAssetClass(), criteria_.GetBalanceAccount(),
                      CKXHistorySheetPages::ParamColumns(), CKXHistorySheetPages::ValueColumns());
  root_ = std::make_unique<CKXHistorySheetCompany>(criteria_.GetCompanyName());
  const CKXLanguage language(CNQUtil::ISOLangIDFromHMXLanguage(application_->Language()));
  try {
    classes_ = std::make_unique<CKXAssetClasses>(company_, language, CKXCountry(""));
    determinations_ = std::make_unique<CKXAccountDetermination>(application_, company_, true);
  } catch (const std::bad_alloc&) {
    throw _com_error(E_OUTOFMEMORY);
  }
}

CKXAssetSheetQuery::~CKXAssetSheetQuery() {
  class_.reset();
  account_.reset();
  root_.reset();
  determinations_.reset();
  classes_.reset();
}

bool CKXAssetSheetQuery::InFiscalYear(const CNQDateTime& acquired,
                                      const CNQDateTime& retired) const {
  if (acquired.IsNull() || acquired > criteria_.GetFisYearDateTo()) return false;
  return retired.IsNull() || !(retired < criteria_.GetFisYearDateFrom());
}

void CKXAssetSheetQuery::NameAccount(HistorySheetRow& row) {
  // Rows come sorted by account: the determination is usually the last one looked up.
  if (!named_determination_ || *named_determination_ != row.GetAcctDetn()) {
    named_determination_ = row.GetAcctDetn();
    KXCDTN_Array determination;
    account_name_.reset();
    if (determinations_->Find(std::to_string(row.GetAcctDetn()), determination) == S_OK)
      account_name_ = determination.GetAccountName(kxCdtnAcBalanc);
  }
  if (account_name_) row.SetAcBalancName(*account_name_);
}

void CKXAssetSheetQuery::NameClass(HistorySheetRow& row) {
  // Rows come sorted by class within each account: the class is usually the last one named.
  if (!KXSameStoredText(row.GetItemCode(), named_class_)) {
    named_class_ = KXStoredText(row.GetItemCode());
    class_name_.clear();
    if (classes_->Goto(named_class_) == S_OK) class_name_ = classes_->GetItemName();
  }
  row.SetItemName(class_name_);
}

HRESULT CKXAssetSheetQuery::startQuery() {
  NoSink none;
  return Run(none, true);
}

HRESULT CKXAssetSheetQuery::startQuery(IKXHistorySheetSink& sink) { return Run(sink, false); }

HRESULT CKXAssetSheetQuery::Run(IKXHistorySheetSink& sink, bool keep) {
  CLogBase<CReturnValue<long>> scope("CKXAssetSheetQuery::startQuery", 0, false, S_OK);
  // The statement sorts every asset of the area: beyond the page cache on a file, not in memory.
  const host::data::SortSpillScope spill(*company_);
  // The sheet only reads: one snapshot for all its statements.
  const host::data::ReadTransaction read(*company_);
  auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_FAIL, "GetBusinessObject(oRecordset) failed");
  root_ = std::make_unique<CKXHistorySheetCompany>(criteria_.GetCompanyName());
  class_.reset();
  account_.reset();
  last_asset_.reset();
  failed_.clear();
  // Row by row: the sheet holds one row of the statement, whatever the register's size.
  scope.SetReturnValue(recordset->DoQueryForward(sql_));
  if (FAILED(scope.GetReturnValue())) return scope.GetReturnValue();
  // Every asset of a sheet reads the same fiscal year.
  const FiscalYearCacheScope cache;
  // The statement gives each asset's master data, parameters and year values of the sheet's
  // year and area; its line items and plan are read a page at a time, as plain rows. An asset
  // read as an object (one the page does not hold) reads through the page's statements too.
  CKXAssetPages pages(company_);
  CKXHistorySheetPages rowPages(company_, criteria_.GetFisYear(), criteria_.GetDprArID());
  std::vector<HistorySheetRow> page;
  for (recordset->MoveFirst(); !recordset->EoF(); recordset->MoveNext()) {
    HistorySheetRow row;
    const CNQDateTime acquired = KXDateOf(recordset->FieldValue(6));
    if (!InFiscalYear(acquired, KXDateOf(recordset->FieldValue(7)))) continue;
    row.SetAcBalanc(KXTextOf(recordset->FieldValue(0)));
    if (row.GetAcBalanc().empty()) {
      row.SetAcBalanc(kNoAccount);
      row.SetAcBalancName(kNoAccount);
    }
    // The asset's number and description as its rows have them: each read once.
    KXAssetRows asset = CKXHistorySheetPages::ReadAsset(*recordset, kAssetColumns);
    row.SetItemCode(KXTextOf(recordset->FieldValue(1)));
    row.SetAsstNum(asset.AsstNum);
    row.SetDesc(asset.Desc);
    row.SetAcqDate(acquired);
    row.SetDprArID(recordset->FieldValue(4).ToLong());
    row.SetAcctDetn(recordset->FieldValue(5).ToLong());
    row.SetImported(recordset->FieldValue(kImportedColumn).ToLong() != 0);
    NameAccount(row);
    NameClass(row);
    rowPages.Hold(std::move(asset));
    page.push_back(std::move(row));
    if (page.size() == CKXAssetPages::kPageSize) FilePage(page, pages, rowPages, sink, keep);
  }
  FilePage(page, pages, rowPages, sink, keep);
  CloseAccount(sink, keep);
  sink.OnCompany(*root_);
  return scope.GetReturnValue();
}

void CKXAssetSheetQuery::FilePage(std::vector<HistorySheetRow>& rows, CKXAssetPages& pages,
                                  CKXHistorySheetPages& rowPages, IKXHistorySheetSink& sink,
                                  bool keep) {
  if (rows.empty()) return;
  std::vector<std::string> assets;
  std::unordered_set<std::string> seen;
  for (const HistorySheetRow& row : rows)
    if (seen.insert(row.GetAsstNum()).second) assets.push_back(row.GetAsstNum());
  pages.SetPage(assets);
  const bool read = ReadRows(rowPages);
  for (const HistorySheetRow& row : rows) {
    pages.SetCurrent(row.GetAsstNum());
    // An asset the page does not hold reads its rows itself.
    KXAssetRows assetRows;
    const bool held = read && rowPages.Take(row.GetAsstNum(), assetRows);
    FileRow(row, held ? &assetRows : nullptr, sink, keep);
  }
  rows.clear();
  rowPages.Clear();
}

bool CKXAssetSheetQuery::ReadRows(CKXHistorySheetPages& rowPages) const {
  try {
    rowPages.Read();
    return true;
  } catch (const _com_error& error) {
    CLogBase<CReturnValue<long>> scope("CKXAssetSheetQuery::startQuery", 0, false, S_OK);
    scope.LogWarning("The rows of a page of assets could not be read: %s", error.Description());
    return false;
  }
}

void CKXAssetSheetQuery::FileRow(const HistorySheetRow& row, const KXAssetRows* assetRows,
                                 IKXHistorySheetSink& sink, bool keep) {
  // Groups as the statement sorts: codes that differ in trailing blanks only are one group.
  if (account_ && !KXSameStoredText(account_->GetAcBalanc(), row.GetAcBalanc()))
    CloseAccount(sink, keep);
  if (!account_) {
    account_ = std::make_unique<CKXHistorySheetAccount>(
        std::string(KXStoredText(row.GetAcBalanc())), row.GetAcBalancName());
  }
  if (class_ && !KXSameStoredText(class_->GetItemCode(), row.GetItemCode())) CloseClass(sink, keep);
  if (!class_) {
    class_ = std::make_unique<CKXHistorySheetClass>(std::string(KXStoredText(row.GetItemCode())),
                                                    row.GetItemName());
    last_asset_.reset();
  }
  if (last_asset_ == row.GetAsstNum()) return;
  last_asset_ = row.GetAsstNum();
  auto asset = std::make_unique<CKXHistorySheetAsset>(company_, row.GetAsstNum(), row.GetDesc(),
                                                      row.GetAcqDate());
  asset->SetImported(row.IsImported());
  asset->computeAssetValue(criteria_, assetRows);
  if (!asset->IsComputed()) failed_.push_back(asset->GetAsstNum());
  sink.OnAsset(*asset);
  HandUp(*class_, asset, row.GetAsstNum(), keep);
}

void CKXAssetSheetQuery::CloseClass(IKXHistorySheetSink& sink, bool keep) {
  if (!class_) return;
  sink.OnClass(*class_);
  const std::string key = class_->GetItemCode();
  HandUp(*account_, class_, key, keep);
}

void CKXAssetSheetQuery::CloseAccount(IKXHistorySheetSink& sink, bool keep) {
  CloseClass(sink, keep);
  if (!account_) return;
  sink.OnAccount(*account_);
  const std::string key = account_->GetAcBalanc();
  HandUp(*root_, account_, key, keep);
}
