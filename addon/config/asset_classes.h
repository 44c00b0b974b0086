// Asset classes: host items (OITM) whose user field U_KX_IsFA is "Y", with their parameters per
// depreciation area (@KX_CCLSDPA) and the labels of the assets' four user fields per language
// (@KX_CUDF1).
//
// CKXAssetClasses reads the classes through a cached collection and keeps, in memory, every
// area row of every class and the label rows of one language, grouped by class code in the
// order they were added. A class is written as a host item through the item master, its rows
// through their collections, all in one transaction.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addon/base/field_list.h"
#include "addon/config/language_country.h"
#include "framework/business_object.h"
#include "framework/currency.h"
#include "framework/log.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

// One asset class (one host item).
class CKXAssetClassesCntr : public Persistence::CNQValueContainer {
 public:
  void Assign(const CKXAssetClassesCntr& other) { *this = other; }
  // Texts empty, IsFA true, group 0, type 1, number range 0, limits 0, IndirctTax false.
  void Clear() { *this = CKXAssetClassesCntr(); }

  const std::string& GetItemCode() const { return item_code_; }
  void SetItemCode(const std::string& code) { item_code_ = code; }
  bool GetIsFA() const { return is_fa_; }
  void SetIsFA(bool isFA) { is_fa_ = isFA; }
  const std::string& GetItemName() const { return item_name_; }
  void SetItemName(const std::string& name) { item_name_ = name; }
  // The first 40 characters of the name as it was read.
  const std::string& GetItemNameShort() const { return item_name_short_; }
  void SetItemNameShort(const std::string& name) { item_name_short_ = name; }
  const std::string& GetFrgnName() const { return frgn_name_; }
  void SetFrgnName(const std::string& name) { frgn_name_ = name; }
  int GetItmsGrpCod() const { return itms_grp_cod_; }
  void SetItmsGrpCod(int group) { itms_grp_cod_ = group; }
  const std::string& GetVatGroupPu() const { return vat_group_pu_; }
  void SetVatGroupPu(const std::string& group) { vat_group_pu_ = group; }
  const std::string& GetVatGourpSa() const { return vat_gourp_sa_; }
  void SetVatGourpSa(const std::string& group) { vat_gourp_sa_ = group; }
  int GetTypID() const { return typ_id_; }
  void SetTypID(int type) { typ_id_ = type; }
  int GetNumID() const { return num_id_; }
  void SetNumID(int range) { num_id_ = range; }
  const CNQCurrency& GetLVAFrom() const { return lva_from_; }
  void SetLVAFrom(const CNQCurrency& limit) { lva_from_ = limit; }
  const CNQCurrency& GetLVA() const { return lva_; }
  void SetLVA(const CNQCurrency& limit) { lva_ = limit; }
  // Read from the item, never written back.
  const std::string& GetTaxType() const { return tax_type_; }
  void SetTaxType(const std::string& type) { tax_type_ = type; }
  const std::string& GetTaxCodeAR() const { return tax_code_ar_; }
  void SetTaxCodeAR(const std::string& code) { tax_code_ar_ = code; }
  const std::string& GetTaxCodeAP() const { return tax_code_ap_; }
  void SetTaxCodeAP(const std::string& code) { tax_code_ap_ = code; }
  bool GetIndirctTax() const { return indirct_tax_; }
  void SetIndirctTax(bool indirect) { indirct_tax_ = indirect; }

 private:
  std::string item_code_;
  bool is_fa_ = true;
  std::string item_name_;
  std::string item_name_short_;
  std::string frgn_name_;
  int itms_grp_cod_ = 0;
  std::string vat_group_pu_;
  std::string vat_gourp_sa_;
  int typ_id_ = 1;
  int num_id_ = 0;
  CNQCurrency lva_from_;
  CNQCurrency lva_;
  std::string tax_type_;
  std::string tax_code_ar_;
  std::string tax_code_ap_;
  bool indirct_tax_ = false;
};

// The parameters of one class in one depreciation area (one @KX_CCLSDPA row).
class CKXAssetClassesCntrEvalParams : public Persistence::CNQValueContainer {
 public:
  void Assign(const CKXAssetClassesCntrEvalParams& other) { *this = other; }
  void Clear() { *this = CKXAssetClassesCntrEvalParams(); }

  const std::string& GetItemCode() const { return item_code_; }
  void SetItemCode(const std::string& code) { item_code_ = code; }
  int GetDprArID() const { return dpr_ar_id_; }
  void SetDprArID(int id) { dpr_ar_id_ = id; }
  bool GetActive() const { return active_; }
  void SetActive(bool active) { active_ = active; }
  int GetAcctDetn() const { return acct_detn_; }
  void SetAcctDetn(int id) { acct_detn_ = id; }
  const std::string& GetDprTypID() const { return dpr_typ_id_; }
  void SetDprTypID(const std::string& type) { dpr_typ_id_ = type; }
  int GetUseLife() const { return use_life_; }
  void SetUseLife(int months) { use_life_ = months; }

 private:
  std::string item_code_;
  int dpr_ar_id_ = 0;
  bool active_ = false;
  int acct_detn_ = 0;
  std::string dpr_typ_id_;
  int use_life_ = 0;
};

// The label of one user field of the assets of one class in one language (one @KX_CUDF1 row).
class CKXAssetClassesCntrUserFields : public Persistence::CNQValueContainer {
 public:
  void Assign(const CKXAssetClassesCntrUserFields& other) { *this = other; }
  void Clear() { *this = CKXAssetClassesCntrUserFields(); }

  const std::string& GetItemCode() const { return item_code_; }
  void SetItemCode(const std::string& code) { item_code_ = code; }
  const std::string& GetFieldID() const { return field_id_; }
  void SetFieldID(const std::string& field) { field_id_ = field; }
  const std::string& GetLang() const { return lang_; }
  void SetLang(const std::string& lang) { lang_ = lang; }
  const std::string& GetDesc() const { return desc_; }
  void SetDesc(const std::string& desc) { desc_ = desc; }

 private:
  std::string item_code_;
  std::string field_id_;
  std::string lang_;
  std::string desc_;
};

class CKXAssetClassesPCol;
class CKXAssetClassesPColEvalParams;
class CKXAssetClassesPColUserFields;

// Small ordered maps: entries keep the order they were added in, keys are found by a linear
// search, the maps hold copies.
template <class Key, class Value>
using TKXOrderedMap = std::vector<std::pair<Key, Value>>;
// class code -> area id -> area row
using TKXMapClassDeprAreas =
    TKXOrderedMap<std::string, TKXOrderedMap<int, CKXAssetClassesCntrEvalParams>>;
// class code -> field id -> label row
using TKXMapClassUserFields =
    TKXOrderedMap<std::string, TKXOrderedMap<std::string, CKXAssetClassesCntrUserFields>>;

class CKXAssetClasses : public Persistence::CNQBusinessObjectBrowser {
 public:
  // The longest class code the class tables hold.
  static constexpr std::size_t kCodeLength = 20;

  // Loads the area rows of every class and the labels of the language. Throws
  // _com_error(E_OUTOFMEMORY) when its parts cannot be made. Only the country "CA" changes
  // what is written (the item's tax settings).
  CKXAssetClasses(const std::shared_ptr<QELtvbsCOM::ICompany>& company, const CKXLanguage& language,
                  const CKXCountry& country);
  ~CKXAssetClasses() override;

  // E_FAIL (class cleared) when the code is no asset class; a code the cache misses is looked
  // up once more after a refresh. The in-memory rows are not reloaded.
  HRESULT Goto(const std::string& code);
  void GetData(CKXAssetClassesCntr& assetClass) const;
  HRESULT SetData(const CKXAssetClassesCntr& assetClass);
  const std::string& GetItemCode() const;
  const std::string& GetItemName() const;
  // The name cut to 40 characters.
  const std::string& GetShortName() const;
  int GetTypID() const;
  const CNQCurrency& GetLVA() const;
  const CNQCurrency& GetLVAFrom() const;
  // The collection's refresh, then the rows are loaded again.
  HRESULT Refresh();
  // Refuses a code that exists or is longer than kCodeLength (the last error says which).
  HRESULT Add();
  // Refuses (the last error names an asset and the area) a change of an area's account
  // determination while an asset of the class holds values in that area.
  HRESULT Update();
  // Which labels a delete removes: a class removed for good loses them all, one deleted to be
  // added again from its stored values keeps those of the languages it did not load.
  enum class LabelScope { kAllLanguages, kLoadedLanguage };
  // Does not ask whether assets use the class: ask hasAssignmentAssets first.
  HRESULT Delete(LabelScope labels = LabelScope::kAllLanguages);
  bool Exists(const std::string& code);

  // Area rows of the current class.
  int GetEvalParamsCount() const;
  // False and a cleared row when the index is out of range.
  bool GetEvalParamsAt(int index, CKXAssetClassesCntrEvalParams& row) const;
  // False (row untouched) when the class has no row of the area.
  bool GetEvalParams(int area, CKXAssetClassesCntrEvalParams& row) const;
  // Files the row under its own class code, replacing the row of the same area.
  void SetEvalParams(const CKXAssetClassesCntrEvalParams& row);
  bool hasEvalParams(const std::string& code, int area) const;

  // Labels of the current class, keyed by field id.
  int GetUserFieldsCount() const;
  bool GetUserFieldAt(int index, CKXAssetClassesCntrUserFields& row) const;
  void SetUserField(const CKXAssetClassesCntrUserFields& row);

  // The current class becomes a copy (code "?" with the flag); its rows are filed a second
  // time under the code "?".
  HRESULT CreateCopy(bool rename);
  // Adds (removes) the area's parameter row of every class; no transaction of its own.
  HRESULT AddDeprAreaForClass(int area);
  HRESULT RemoveDeprAreaForClass(int area);
  // True when a fixed asset of the current class exists.
  bool hasAssignmentAssets();
  // True when the class's host item has more than one warehouse line; false on any failure.
  bool checkItemSubCount();

  HRESULT PersistentItemAdd(const CKXAssetClassesCntr& assetClass);
  HRESULT PersistentItemUpdate(const CKXAssetClassesCntr& assetClass);
  HRESULT PersistentItemDelete(const std::string& code);
  HRESULT saveEvalParams();
  HRESULT saveUserFields();
  HRESULT DeleteEvalParams();
  HRESULT DeleteUserFields(LabelScope labels = LabelScope::kAllLanguages);
  void loadEvalParams();
  void loadUserFields(const CKXLanguage& language);

 private:
  CKXAssetClassesCntr& Cntr() const;
  CKXAssetClassesPCol& PCol() const;
  bool FindInCollection(const std::string& code);
  // The item master; null (last error read and logged) when the host gives none.
  std::shared_ptr<QELtvbsCOM::IItems> ItemMaster(const CLogScope* scope);
  // Walks every class with a local row; the visitor's failure stops the walk.
  HRESULT ForEachClass(const CLogScope& scope,
                       const std::function<void(const CKXAssetClassesCntr&)>& visit);
  void ReadHostLastError(const CLogScope* scope);
  HRESULT WriteItem(const CLogScope& scope, const CKXAssetClassesCntr& assetClass, bool adding);
  HRESULT RefuseDeterminationFixedByTransactions(const CLogScope& scope);

  CKXLanguage language_;
  CKXCountry country_;
  TKXMapClassDeprAreas eval_params_;
  TKXMapClassUserFields user_fields_;
  std::unique_ptr<CKXAssetClassesPColEvalParams> eval_params_pcol_;
  std::unique_ptr<CKXAssetClassesPColUserFields> user_fields_pcol_;
};

// Area and account determination of each stored area row of the class, read past every cache:
// a check inside a write reads what another user committed.
std::vector<std::pair<int, int>> KXStoredClassDeterminations(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& classCode);
