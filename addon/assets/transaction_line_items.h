// Asset transaction line items (@KX_ODOC3): the value effect of one document line in one
// depreciation area, their collection with its load variants, and the browser over a loaded
// set.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "addon/base/field_list.h"
#include "framework/business_object.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "framework/persistent_collection.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

// One @KX_ODOC3 row; amounts in local currency.
class CKXTransactionLineItemCntr : public Persistence::CNQValueContainer {
 public:
  CKXTransactionLineItemCntr() = default;

  // Texts empty, numbers and amounts 0, not cancelled, dates empty.
  void Clear() { *this = CKXTransactionLineItemCntr(); }
  void CopyFrom(const CKXTransactionLineItemCntr& other) { *this = other; }

  std::string GetDocNum() const { return doc_num_; }
  void SetDocNum(const std::string& value) { doc_num_ = value; }
  long GetPosNum() const { return pos_num_; }
  void SetPosNum(long value) { pos_num_ = value; }
  long GetDprArID() const { return dpr_ar_id_; }
  void SetDprArID(long value) { dpr_ar_id_ = value; }
  bool GetCanceled() const { return canceled_; }
  void SetCanceled(bool value) { canceled_ = value; }
  std::string GetAccount() const { return account_; }
  void SetAccount(const std::string& value) { account_ = value; }
  std::string GetFisYear() const { return fis_year_; }
  void SetFisYear(const std::string& value) { fis_year_ = value; }
  long GetPostPrd() const { return post_prd_; }
  void SetPostPrd(long value) { post_prd_ = value; }
  long GetTrnsID() const { return trns_id_; }
  void SetTrnsID(long value) { trns_id_ = value; }
  CNQDateTime GetPostDate() const { return post_date_; }
  void SetPostDate(const CNQDateTime& value) { post_date_ = value; }
  CNQCurrency GetAPC() const { return apc_; }
  void SetAPC(const CNQCurrency& value) { apc_ = value; }
  CNQCurrency GetOrDp() const { return or_dp_; }
  void SetOrDp(const CNQCurrency& value) { or_dp_ = value; }
  CNQCurrency GetUnDp() const { return un_dp_; }
  void SetUnDp(const CNQCurrency& value) { un_dp_ = value; }
  std::string GetSpDpKey() const { return sp_dp_key_; }
  void SetSpDpKey(const std::string& value) { sp_dp_key_ = value; }
  CNQCurrency GetSpDp() const { return sp_dp_; }
  void SetSpDp(const CNQCurrency& value) { sp_dp_ = value; }
  // The second and third key of the special depreciation a retirement or transfer moves
  // (special_depreciation.h reads and writes the slots).
  std::string GetSpDpKey2() const { return sp_dp_key2_; }
  void SetSpDpKey2(const std::string& value) { sp_dp_key2_ = value; }
  CNQCurrency GetSpDp2() const { return sp_dp2_; }
  void SetSpDp2(const CNQCurrency& value) { sp_dp2_ = value; }
  std::string GetSpDpKey3() const { return sp_dp_key3_; }
  void SetSpDpKey3(const std::string& value) { sp_dp_key3_ = value; }
  CNQCurrency GetSpDp3() const { return sp_dp3_; }
  void SetSpDp3(const CNQCurrency& value) { sp_dp3_ = value; }
  CNQCurrency GetSalesRev() const { return sales_rev_; }
  void SetSalesRev(const CNQCurrency& value) { sales_rev_ = value; }
  CNQCurrency GetRetirExp() const { return retir_exp_; }
  void SetRetirExp(const CNQCurrency& value) { retir_exp_ = value; }
  CNQCurrency GetRetirRev() const { return retir_rev_; }
  void SetRetirRev(const CNQCurrency& value) { retir_rev_ = value; }
  CNQDateTime GetRetirDat() const { return retir_dat_; }
  void SetRetirDat(const CNQDateTime& value) { retir_dat_ = value; }
  std::string GetTrnfAsst() const { return trnf_asst_; }
  void SetTrnfAsst(const std::string& value) { trnf_asst_ = value; }
  std::string GetDprTypID() const { return dpr_typ_id_; }
  void SetDprTypID(const std::string& value) { dpr_typ_id_ = value; }
  CNQDateTime GetDprDate() const { return dpr_date_; }
  void SetDprDate(const CNQDateTime& value) { dpr_date_ = value; }
  long GetUseLife() const { return use_life_; }
  void SetUseLife(long value) { use_life_ = value; }
  long GetRemLife() const { return rem_life_; }
  void SetRemLife(long value) { rem_life_ = value; }
  CNQCurrency GetQty() const { return qty_; }
  void SetQty(const CNQCurrency& value) { qty_ = value; }
  CNQCurrency GetSalvageV() const { return salvage_v_; }
  void SetSalvageV(const CNQCurrency& value) { salvage_v_ = value; }

 private:
  std::string doc_num_;
  long pos_num_ = 0;
  long dpr_ar_id_ = 0;
  bool canceled_ = false;
  std::string account_;
  std::string fis_year_;
  long post_prd_ = 0;
  long trns_id_ = 0;
  CNQDateTime post_date_;
  CNQCurrency apc_;
  CNQCurrency or_dp_;
  CNQCurrency un_dp_;
  std::string sp_dp_key_;
  CNQCurrency sp_dp_;
  std::string sp_dp_key2_;
  CNQCurrency sp_dp2_;
  std::string sp_dp_key3_;
  CNQCurrency sp_dp3_;
  CNQCurrency sales_rev_;
  CNQCurrency retir_exp_;
  CNQCurrency retir_rev_;
  CNQDateTime retir_dat_;
  std::string trnf_asst_;
  std::string dpr_typ_id_;
  CNQDateTime dpr_date_;
  long use_life_ = 0;
  long rem_life_ = 0;
  CNQCurrency qty_;
  CNQCurrency salvage_v_;
};

// The columns of a stored line item, in the order the field list reads them.
KXFieldList<CKXTransactionLineItemCntr> KXLineItemFields();

// Line items, loaded at construction in one of five ways. Mode 0: opened on one document
// (the key text is its number); mode 1: opened on an asset, where Find and Exists answer false
// and Update and Remove throw.
class CKXTransactionLineItemPCol : public TKXFieldListPCol<CKXTransactionLineItemCntr> {
 public:
  // A: mode other than 1: the items of document `key`; mode 1: the items posted on asset `key`
  // (U_Account), or with the transfer flag the items it receives (U_TrnfAsst).
  CKXTransactionLineItemPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                             const std::string& key, int mode, bool transfer);
  // B: as A in mode 1, of one fiscal year.
  CKXTransactionLineItemPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                             const std::string& asset, const std::string& fisYear,
                             bool transfer = false);
  // C: [of the year, when given, and] posted on the asset or received by it.
  CKXTransactionLineItemPCol(const std::string& asset, const std::string& fisYear,
                             const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  // D: posted on the asset after the date, not cancelled, in order of posting date, document,
  // line and area.
  CKXTransactionLineItemPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                             const std::string& asset, const CNQDateTime& date);
  // E: posted on the asset on the date, not cancelled, whose document header's Code is greater
  // (after) or less than the row code; ordered as D.
  CKXTransactionLineItemPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                             const std::string& asset, const CNQDateTime& date,
                             const std::string& rowCode, bool after);
  ~CKXTransactionLineItemPCol() override;

  KXFieldList<CKXTransactionLineItemCntr> Fields() const override;

  using CNQPersistentCollection::Exists;
  using CNQPersistentCollection::Find;
  using CNQPersistentCollection::Remove;
  using CNQPersistentCollection::Update;
  bool Find(long posNum, long dprArID, CKXTransactionLineItemCntr& item);
  HRESULT Update(const CKXTransactionLineItemCntr& item);
  HRESULT Remove(long posNum, long dprArID);
  bool Exists(long posNum, long dprArID);

  int GetMode() const { return mode_; }

 private:
  void Open(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  void LoadWith(std::unique_ptr<Persistence::CConditions>& conditions);
  // Items posted on the asset with the posting date compared by `dateOperation`, not cancelled.
  std::unique_ptr<Persistence::CConditions> LaterOrSameDateConditions(const std::string& asset,
                                                                      const CNQDateTime& date,
                                                                      int dateOperation) const;
  void SortByPostingOrder();
  Persistence::TyFieldValues KeyOf(long posNum, long dprArID) const;

  std::string key_;
  int mode_ = 1;
};

// Browses one loaded set of line items.
class CKXTransactionLineItems : public Persistence::CNQBusinessObjectBrowser {
 public:
  // Empty fiscal year: every item of the asset (variant A, mode 1); else that year (B).
  CKXTransactionLineItems(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                          const std::string& asset, const std::string& fisYear, bool transfer);
  CKXTransactionLineItems(const std::string& asset, const std::string& fisYear,
                          const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  CKXTransactionLineItems(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                          const std::string& asset, const CNQDateTime& date);
  CKXTransactionLineItems(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                          const std::string& asset, const CNQDateTime& date,
                          const std::string& rowCode, bool after);
  ~CKXTransactionLineItems() override;

  void GetData(CKXTransactionLineItemCntr& item) const;
  HRESULT SetData(const CKXTransactionLineItemCntr& item);
  CKXTransactionLineItemCntr* GetCntr() const;
  CKXTransactionLineItemPCol* GetPCol() const;
  long GetCount() const;

 private:
  void Attach(const std::function<std::unique_ptr<CKXTransactionLineItemPCol>()>& makeCollection);

  std::string asset_;
  std::string fis_year_;
};
