// Asset statuses (@KX_SSTA, texts in @KX_SSTA1): 1 new, 2 in process, 3 active, 4 inactive.
#pragma once

#include <memory>
#include <string>

#include "addon/config/code_table.h"
#include "addon/config/language_country.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"

// 1 to 4 stay, any other value is 0.
int AssetStatusFromInt(int stored);

class CKXAssetStatusCntr : public Persistence::CNQValueContainer {
 public:
  void Assign(const CKXAssetStatusCntr& other) { *this = other; }
  // Id 1, texts empty.
  void Clear();

  int GetStatusID() const { return status_id_; }
  void SetStatusID(int id) { status_id_ = id; }
  std::string GetDefName() const { return def_name_; }
  void SetDefName(const std::string& name) { def_name_ = name; }
  std::string GetLang() const { return lang_; }
  void SetLang(const std::string& lang) { lang_ = lang; }
  std::string GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  std::string GetDesc() const { return desc_; }
  void SetDesc(const std::string& desc) { desc_ = desc; }
  std::string GetCountry() const { return country_; }
  void SetCountry(const std::string& country) { country_ = country; }

 private:
  int status_id_ = 0;
  std::string def_name_;
  std::string lang_;
  std::string name_;
  std::string desc_;
  std::string country_;
};

// All statuses with the text row of one language and country. A status without a text takes
// its default name as name and description.
class CKXAssetStatusPCol : public TKXCodeTablePCol<CKXAssetStatusCntr> {
 public:
  CKXAssetStatusPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                     const CKXLanguage& language, const CKXCountry& country);
};

class CKXAssetStatus : public TKXCodeTable<CKXAssetStatusCntr, CKXAssetStatusPCol> {
 public:
  // Loads all statuses; throws _com_error(E_OUTOFMEMORY) when its parts cannot be made.
  CKXAssetStatus(const std::shared_ptr<QELtvbsCOM::ICompany>& company, const CKXLanguage& language,
                 const CKXCountry& country);

  int GetStatusID() const { return getCntr()->GetStatusID(); }
  std::string GetName() const { return getCntr()->GetName(); }
};
