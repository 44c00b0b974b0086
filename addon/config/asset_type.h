// Asset types (@KX_STYP, texts in @KX_STYP1): 1 general, 2 low-value asset.
#pragma once

#include <memory>
#include <string>

#include "addon/config/code_table.h"
#include "addon/config/language_country.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

// 1 to 3 stay, any other value is 0.
int AssetTypeFromInt(int stored);

class CKXAssetTypeCntr : public Persistence::CNQValueContainer {
 public:
  void Assign(const CKXAssetTypeCntr& other) { *this = other; }
  // Id 1, texts empty.
  void Clear();

  int GetAsstTpID() const { return id_; }
  void SetAsstTpID(int id) { id_ = id; }
  std::string GetAsstTpNm() const { return name_; }
  void SetAsstTpNm(const std::string& name) { name_ = name; }
  std::string GetLang() const { return lang_; }
  void SetLang(const std::string& lang) { lang_ = lang; }
  std::string GetCountry() const { return country_; }
  void SetCountry(const std::string& country) { country_ = country; }
  std::string GetDesc() const { return desc_; }
  void SetDesc(const std::string& desc) { desc_ = desc; }

 private:
  int id_ = 0;
  std::string name_;
  std::string lang_;
  std::string country_;
  std::string desc_;
};

// All asset types with the text of one language and country. A type without a text takes its
// name as description.
class CKXAssetTypePCol : public TKXCodeTablePCol<CKXAssetTypeCntr> {
 public:
  CKXAssetTypePCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                   const CKXLanguage& language, const CKXCountry& country);
};

class CKXAssetType : public TKXCodeTable<CKXAssetTypeCntr, CKXAssetTypePCol> {
 public:
  // Loads all types; throws _com_error(E_OUTOFMEMORY) when its parts cannot be made.
  CKXAssetType(const std::shared_ptr<QELtvbsCOM::ICompany>& company, const CKXLanguage& language,
               const CKXCountry& country);

  // Makes the type current; E_FAIL (container cleared) when there is none.
  HRESULT Goto(int id);

  int GetAsstTpID() const { return getCntr()->GetAsstTpID(); }
  std::string GetDesc() const { return getCntr()->GetDesc(); }
};
