// The selection of an asset history sheet (area, fiscal year, range, display mode, filters and
// the texts shown with it) and the row the sheet's query reads per asset.
#pragma once

#include <string>

#include "framework/date_time.h"

// 1 totals by asset class, 2 every asset separately, 3 accepted too; any other number is 0.
int ToDisplayMode(int number);

// A plain value that CKXAssetSheetQuery copies on construction: with segmented accounts the query
// rewrites the balance account in its own copy, and the caller's object keeps the code it was
// given.
class CKXAssetSheetCriteria {
 public:
  CKXAssetSheetCriteria() { Init(); }
  virtual ~CKXAssetSheetCriteria() = default;
  CKXAssetSheetCriteria(const CKXAssetSheetCriteria&) = default;
  CKXAssetSheetCriteria& operator=(const CKXAssetSheetCriteria&) = default;

  // Everything but the range back to its defaults (display mode 2, the rest empty or 0).
  void Init();

  int GetDprArID() const { return dpr_ar_id_; }
  void SetDprArID(int id) { dpr_ar_id_ = id; }
  const std::string& GetFisYear() const { return fis_year_; }
  void SetFisYear(const std::string& code) { fis_year_ = code; }
  int GetDisplayMode() const { return display_mode_; }
  // Stored as given: SetDisplayMode(7) keeps 7, while ToDisplayMode(7) gives 0.
  void SetDisplayMode(int mode) { display_mode_ = mode; }
  const std::string& GetAssetClass() const { return asset_class_; }
  void SetAssetClass(const std::string& code) { asset_class_ = code; }
  const std::string& GetBalanceAccount() const { return balance_account_; }
  void SetBalanceAccount(const std::string& code) { balance_account_ = code; }
  const std::string& GetDprArName() const { return dpr_ar_name_; }
  void SetDprArName(const std::string& name) { dpr_ar_name_ = name; }
  const std::string& GetAssetClassName() const { return asset_class_name_; }
  void SetAssetClassName(const std::string& name) { asset_class_name_ = name; }
  const std::string& GetBalanceAccountName() const { return balance_account_name_; }
  void SetBalanceAccountName(const std::string& name) { balance_account_name_ = name; }
  const std::string& GetCompanyName() const { return company_name_; }
  void SetCompanyName(const std::string& name) { company_name_ = name; }
  // Both ends of the year count in CKXAssetSheetQuery: for a year from 1 January to 31 December,
  // an asset acquired on 31 December is on the sheet, and so is one retired on 1 January, but not
  // one retired the day before.
  const CNQDateTime& GetFisYearDateFrom() const { return fis_year_from_; }
  void SetFisYearDateFrom(const CNQDateTime& date) { fis_year_from_ = date; }
  const CNQDateTime& GetFisYearDateTo() const { return fis_year_to_; }
  void SetFisYearDateTo(const CNQDateTime& date) { fis_year_to_ = date; }
  const CNQDateTime& GetDateFrom() const { return date_from_; }
  void SetDateFrom(const CNQDateTime& date) { date_from_ = date; }
  const CNQDateTime& GetDateTo() const { return date_to_; }
  void SetDateTo(const CNQDateTime& date) { date_to_ = date; }

 private:
  int dpr_ar_id_ = 0;
  std::string fis_year_;
  // Init, which the constructor runs, sets the same 2; a new default has to be set there to take
  // effect.
  int display_mode_ = 2;
  std::string asset_class_;
  std::string balance_account_;
  std::string dpr_ar_name_;
  std::string asset_class_name_;
  std::string balance_account_name_;
  std::string company_name_;
  CNQDateTime fis_year_from_;
  CNQDateTime fis_year_to_;
  // Init leaves this range alone, so an object used again keeps the last one until the setters
  // replace it.
  CNQDateTime date_from_;
  CNQDateTime date_to_;
};

// One asset as the sheet's query reads it.
class HistorySheetRow {
 public:
  // Assigns a new row, so a field added later is reset too, to the initializer it is declared
  // with.
  void Clear() { *this = HistorySheetRow(); }

  // CKXAssetSheetQuery puts the text n/a here for an asset without an account, so such assets are
  // grouped under that text.
  const std::string& GetAcBalanc() const { return ac_balanc_; }
  void SetAcBalanc(const std::string& code) { ac_balanc_ = code; }
  const std::string& GetAcBalancName() const { return ac_balanc_name_; }
  void SetAcBalancName(const std::string& name) { ac_balanc_name_ = name; }
  const std::string& GetItemCode() const { return item_code_; }
  void SetItemCode(const std::string& code) { item_code_ = code; }
  const std::string& GetItemName() const { return item_name_; }
  void SetItemName(const std::string& name) { item_name_ = name; }
  // The key by which the query takes the asset's rows out of the page; within a class, a row with
  // the same number as the one before is not filed again.
  const std::string& GetAsstNum() const { return asst_num_; }
  void SetAsstNum(const std::string& number) { asst_num_ = number; }
  const std::string& GetDesc() const { return desc_; }
  void SetDesc(const std::string& desc) { desc_ = desc; }
  const CNQDateTime& GetAcqDate() const { return acq_date_; }
  void SetAcqDate(const CNQDateTime& date) { acq_date_ = date; }
  int GetDprArID() const { return dpr_ar_id_; }
  void SetDprArID(int id) { dpr_ar_id_ = id; }
  int GetAcctDetn() const { return acct_detn_; }
  void SetAcctDetn(int id) { acct_detn_ = id; }
  // Whether the master-data transfer wrote the asset.
  bool IsImported() const { return imported_; }
  void SetImported(bool imported) { imported_ = imported; }

 private:
  std::string ac_balanc_;
  std::string ac_balanc_name_;
  std::string item_code_;
  std::string item_name_;
  std::string asst_num_;
  std::string desc_;
  // Not null in the rows the query files: it leaves out an asset without an acquisition date.
  CNQDateTime acq_date_;
  int dpr_ar_id_ = 0;
  int acct_detn_ = 0;
  bool imported_ = false;
};
