// Depreciation methods (@KX_SDPM, texts in @KX_SDPM1): 1 none, 2 straight-line, 3
// declining-balance, 4 multilevel, 5 immediate write-off, 6 special, 7 manual depreciation.
#pragma once

#include <memory>
#include <string>

#include "addon/config/code_table.h"
#include "addon/config/language_country.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

// 1 to 7 stay, any other value is 0 (reading and writing a method id).
int DeprMethodFromInt(int stored);
int DeprMethodToInt(int method);

class CKXDeprMethodCntr : public Persistence::CNQValueContainer {
 public:
  void Assign(const CKXDeprMethodCntr& other) { *this = other; }
  // Id 1, texts empty.
  void Clear();

  int GetDpMethID() const { return id_; }
  void SetDpMethID(int id) { id_ = id; }
  std::string GetDpMethNm() const { return name_; }
  void SetDpMethNm(const std::string& name) { name_ = name; }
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

// All methods with the text of one language and country. A method without a text takes its
// name as description.
class CKXDeprMethodPCol : public TKXCodeTablePCol<CKXDeprMethodCntr> {
 public:
  CKXDeprMethodPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                    const CKXLanguage& language, const CKXCountry& country);
};

class CKXDeprMethod : public TKXCodeTable<CKXDeprMethodCntr, CKXDeprMethodPCol> {
 public:
  // Loads all methods; throws _com_error(E_OUTOFMEMORY) when its parts cannot be made.
  CKXDeprMethod(const std::shared_ptr<QELtvbsCOM::ICompany>& company, const CKXLanguage& language,
                const CKXCountry& country);

  int GetDpMethID() const { return getCntr()->GetDpMethID(); }
  std::string GetDesc() const { return getCntr()->GetDesc(); }
};
