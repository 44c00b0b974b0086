// Asset transaction types (@KX_STRN, texts in @KX_STRN1). The id is stored as a text of three
// digits ("110") and held as a number.
#pragma once

#include <memory>
#include <string>

#include "addon/config/code_table.h"
#include "addon/config/language_country.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

// The number of a transaction-type text ("110" is 110); 0 when the text is no number.
long TrnsIDFromString(const std::string& text);
// The decimal text of a transaction-type number (540 is "540").
std::string TrnsIDToString(long id);

class CKXAssetTransTypeCntr : public Persistence::CNQValueContainer {
 public:
  void Assign(const CKXAssetTransTypeCntr& other) { *this = other; }
  // Id 0, texts empty.
  void Clear();

  long GetTrnsID() const { return trns_id_; }
  void SetTrnsID(long id) { trns_id_ = id; }
  std::string GetTrnsName() const { return trns_name_; }
  void SetTrnsName(const std::string& name) { trns_name_ = name; }
  std::string GetDesc() const { return desc_; }
  void SetDesc(const std::string& desc) { desc_ = desc; }

 private:
  long trns_id_ = 0;
  std::string trns_name_;
  std::string desc_;
};

// All transaction types with the text of one language and country. A type without a text takes
// its name as description. The table is never written through this collection: the map stays
// empty.
class CKXAssetTransTypesPCol : public TKXCodeTablePCol<CKXAssetTransTypeCntr> {
 public:
  CKXAssetTransTypesPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                         const CKXLanguage& language, const CKXCountry& country);
};

class CKXAssetTransTypes : public TKXCodeTable<CKXAssetTransTypeCntr, CKXAssetTransTypesPCol> {
 public:
  // Loads all types; throws _com_error(E_OUTOFMEMORY) when its parts cannot be made.
  CKXAssetTransTypes(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                     const CKXLanguage& language, const CKXCountry& country);

  // Makes the type current, reading the table again once when it is missing; E_FAIL when it
  // is still missing.
  HRESULT Goto(long id);

  long GetTrnsID() const { return getCntr()->GetTrnsID(); }
  std::string GetDesc() const { return getCntr()->GetDesc(); }
};
