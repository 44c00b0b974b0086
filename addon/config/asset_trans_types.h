// Asset transaction types (@KX_STRN, texts in @KX_STRN1). The id is stored as a text of three
// digits ("110") and held as a number.
#pragma once

#include <memory>
#include <string>

#include "addon/config/language_country.h"
#include "framework/business_object.h"
#include "framework/persistent_collection.h"
#include "framework/value_container.h"
#include "platform/hresult.h"

namespace QELtvbsCOM {
class ICompany;
}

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

// All transaction types with the text of one language and country.
class CKXAssetTransTypesPCol : public Persistence::CNQPersistentCollectionProxy {
 public:
  CKXAssetTransTypesPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                         const CKXLanguage& language, const CKXCountry& country);
  ~CKXAssetTransTypesPCol() override;

  // A type without a text takes its name as description.
  void MapToContainer(const Persistence::TyFieldValues& values,
                      Persistence::CNQValueContainer& container) override;
  // The table is never written through this collection: the map stays empty.
  void ContainerToMap(const Persistence::CNQValueContainer& container,
                      Persistence::TyFieldValues& values) override;

  // Clears the container and fills it with the type; false when there is none.
  bool Find(long id, CKXAssetTransTypeCntr& type);
};

class CKXAssetTransTypes : public Persistence::CNQBusinessObjectBrowser {
 public:
  // Loads all types; throws _com_error(E_OUTOFMEMORY) when its parts cannot be made.
  CKXAssetTransTypes(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                     const CKXLanguage& language, const CKXCountry& country);
  ~CKXAssetTransTypes() override;

  CKXAssetTransTypeCntr* getCntr() const;
  void GetData(CKXAssetTransTypeCntr& type) const;
  HRESULT SetData(const CKXAssetTransTypeCntr& type);
  // Makes the type current, reading the table again once when it is missing; E_FAIL when it
  // is still missing.
  HRESULT Goto(long id);

  long GetTrnsID() const { return getCntr()->GetTrnsID(); }
  std::string GetDesc() const { return getCntr()->GetDesc(); }

 private:
  CKXAssetTransTypesPCol& PCol() const;
};
