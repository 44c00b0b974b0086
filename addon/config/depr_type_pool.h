// Special-depreciation type pools (@KX_CPOL, texts in @KX_CPOL1): named groups of
// depreciation types. A pool row holds only its id (two characters); its descriptions are
// text rows per language and country.
#pragma once

#include <memory>
#include <string>

#include "addon/config/language_country.h"
#include "addon/config/text_record_browser.h"
#include "addon/config/text_rows.h"
#include "framework/business_object.h"
#include "framework/log.h"
#include "framework/persistent_collection.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

class CKXDeprTypePoolCntr : public Persistence::CNQValueContainer {
 public:
  void Assign(const CKXDeprTypePoolCntr& other) { *this = other; }
  void Clear() { *this = CKXDeprTypePoolCntr(); }

  std::string GetDeprTpID() const { return depr_tp_id_; }
  void SetDeprTpID(const std::string& id) { depr_tp_id_ = id; }
  std::string GetLang() const { return lang_; }
  void SetLang(const std::string& lang) { lang_ = lang; }
  std::string GetCountry() const { return country_; }
  void SetCountry(const std::string& country) { country_ = country; }
  std::string GetDesc() const { return desc_; }
  void SetDesc(const std::string& desc) { desc_ = desc; }

 private:
  std::string depr_tp_id_;
  std::string lang_;
  std::string country_;
  std::string desc_;
};

// All pools, each with its text row of one language and country.
class CKXDeprTypePoolPCol : public TKXFieldListPCol<CKXDeprTypePoolCntr> {
 public:
  CKXDeprTypePoolPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                      const CKXLanguage& language, const CKXCountry& country);
  ~CKXDeprTypePoolPCol() override;

  // Writes the pool id only.
  KXFieldList<CKXDeprTypePoolCntr> Fields() const override;

  bool FindRecord(const std::string& id, CKXDeprTypePoolCntr& pool);
  bool ExistsRecord(const std::string& id);
  // Writes; a failure throws CNQPersistenceException.
  void AddRecord(const CKXDeprTypePoolCntr& pool);
  void UpdateRecord(const CKXDeprTypePoolCntr& pool);
  void RemoveRecord(const std::string& id);
};

// The text rows of one pool, in every language and country.
class CKXDeprTypePoolDescPCol : public TKXTextRowsPCol<CKXDeprTypePoolCntr> {
 public:
  CKXDeprTypePoolDescPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                          const std::string& poolId);
};

// The pools; Update refuses (E_FAIL) a pool that does not exist.
class CKXDeprTypePool
    : public TKXTextRecordBrowser<CKXDeprTypePoolCntr, CKXDeprTypePoolPCol, CKXDeprTypePoolDescPCol,
                                  &CKXDeprTypePoolCntr::GetDeprTpID> {
 public:
  // Loads all pools; throws _com_error(E_OUTOFMEMORY) when its parts cannot be made.
  CKXDeprTypePool(const std::shared_ptr<QELtvbsCOM::ICompany>& company, const CKXLanguage& language,
                  const CKXCountry& country);
  ~CKXDeprTypePool() override;

  std::string GetDeprTpID() const { return getCntr()->GetDeprTpID(); }
  std::string GetDesc() const { return getCntr()->GetDesc(); }

 private:
  HRESULT StoreRecord(const std::string& id) override;
};
