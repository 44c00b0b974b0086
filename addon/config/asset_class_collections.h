// The collections of the asset classes: the classes themselves (host items, cached and
// read-only), their parameters per depreciation area and their user-field labels.
#pragma once

#include <memory>
#include <string>

#include "addon/base/field_list.h"
#include "addon/config/asset_classes.h"
#include "addon/config/asset_type.h"
#include "addon/config/language_country.h"
#include "framework/persistent_collection.h"
#include "framework/persistent_collection_cache.h"

// The asset-class items of OITM (U_KX_IsFA = "Y"), record cache "CKXAssetClassesPCol".
// Classes are written through the host's item master, never through this collection.
class CKXAssetClassesPCol
    : public TKXFieldListPCol<CKXAssetClassesCntr,
                              Persistence::CNQPersistentCollection_CacheBased> {
 public:
  explicit CKXAssetClassesPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CKXAssetClassesPCol() override;

  KXFieldList<CKXAssetClassesCntr> Fields() const override;
  void AfterRead(CKXAssetClassesCntr& assetClass,
                 const Persistence::TyFieldValues& values) const override;

  using CNQPersistentCollection::Exists;
  // Clears the class and fills it; false when the code is no asset class.
  bool FindClass(const std::string& code, CKXAssetClassesCntr& assetClass);
  bool Exists(const std::string& code);
};

// The area rows of @KX_CCLSDPA (@KX_CCLSD on database server type 2). Scope: at most
// maxRecords rows (none above 0: no limit); then the first restriction that applies: area id
// >= 1 gives the active rows of that area, else a type id the rows of that type, else an
// account determination > 0 the rows naming it; none: every row.
class CKXAssetClassesPColEvalParams : public TKXFieldListPCol<CKXAssetClassesCntrEvalParams> {
 public:
  CKXAssetClassesPColEvalParams(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                long maxRecords, int area, const std::string& deprType,
                                int acctDetn);
  ~CKXAssetClassesPColEvalParams() override;

  // The table's name as the server type addresses it.
  static const char* TableName(int serverType);

  KXFieldList<CKXAssetClassesCntrEvalParams> Fields() const override;

  using CNQPersistentCollection::Exists;
  using CNQPersistentCollection::Remove;
  using CNQPersistentCollection::Update;
  // Writes; a failure throws CNQPersistenceException.
  void Update(const CKXAssetClassesCntrEvalParams& row);
  void Remove(const std::string& code, int area);
  // Every row of the class.
  void RemoveByClass(const std::string& code);
  bool Exists(const std::string& code, int area);
};

// The labels of @KX_CUDF1 in one language.
class CKXAssetClassesPColUserFields : public TKXFieldListPCol<CKXAssetClassesCntrUserFields> {
 public:
  CKXAssetClassesPColUserFields(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                const CKXLanguage& language);
  ~CKXAssetClassesPColUserFields() override;

  KXFieldList<CKXAssetClassesCntrUserFields> Fields() const override;

  using CNQPersistentCollection::Exists;
  using CNQPersistentCollection::Update;
  void Update(const CKXAssetClassesCntrUserFields& row);
  // The labels of the class in every language.
  void RemoveByClass(const std::string& code);
  // The labels of the class in one language.
  void RemoveByClass(const std::string& code, const CKXLanguage& language);
  bool Exists(const std::string& code, const std::string& field, const std::string& language);
};
