// Default asset classes: a provider turns each row of its set's class table, with the class's
// four label rows and three area rows, into one asset class (a host item with its labels and
// area parameters) and adds every class the company does not have yet, each in its own
// transaction. The provider of a set is chosen by the company's country
// (CreateDefaultAssetClasses in default_data_setup.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "addon/setup/default_data_provider.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

namespace default_data {
class DefaultTable;
}
class CKXAssetClassesCntr;
class CKXAssetClassesCntrUserFields;
class CKXAssetClassesCntrEvalParams;

class CKXDefaultAssetClassesBase : public CKXDefaultDataProvider {
 public:
  // The company, the user's ISO language id (the labels' language), the company's country code
  // and the number of class rows.
  CKXDefaultAssetClassesBase(std::shared_ptr<QELtvbsCOM::ICompany> company, std::string isoLanguage,
                             std::string countryCode, int rowCount);

  // Adds the classes in row order, skipping those that exist as asset classes: S_OK when every
  // class was added or present, else the first failure's code (the classes added before it
  // stay, the later rows are not read).
  HRESULT addDefaultClasses();

  // Each clears its container and fills it from one row: class row i, label rows 4i..4i+3,
  // area rows 3i..3i+2.
  virtual void FillAssetClass(int row, CKXAssetClassesCntr& assetClass) = 0;
  virtual void FillUserField(int row, CKXAssetClassesCntrUserFields& label) = 0;
  virtual void FillEvalParams(int row, CKXAssetClassesCntrEvalParams& area) = 0;
};

// Which name column of a class row becomes the item name and which the foreign name.
enum class KXClassNameRule {
  kEnglish,   // generic set: Name, no foreign name
  kLocal,     // Local name, foreign name Name
  kBelgian,   // Local name for "FR", else Local name 2; foreign name Name
  kCanadian,  // "FR": Local name and foreign name Name; else Name and no foreign name
  kSwiss,     // "DE": Local name and foreign name Name; else Name and no foreign name
};
KXClassNameRule ClassNameRuleOfSet(std::string_view setCode);

// The provider of one set ("DE", ..., "generic"); its class name in the log is
// CKXDefaultAssetClasses<set> (CKXDefaultAssetClasses for the generic set).
class CKXDefaultAssetClassesOfSet final : public CKXDefaultAssetClassesBase {
 public:
  // Throws std::out_of_range when the program holds no such set.
  CKXDefaultAssetClassesOfSet(std::shared_ptr<QELtvbsCOM::ICompany> company,
                              std::string isoLanguage, std::string countryCode,
                              const std::string& setCode);

  void FillAssetClass(int row, CKXAssetClassesCntr& assetClass) override;
  void FillUserField(int row, CKXAssetClassesCntrUserFields& label) override;
  void FillEvalParams(int row, CKXAssetClassesCntrEvalParams& area) override;

  const std::string& GetSetCode() const { return m_setCode; }

 private:
  std::string m_setCode;
  KXClassNameRule m_nameRule;
  const default_data::DefaultTable& m_classes;
  const default_data::DefaultTable& m_labels;
  const default_data::DefaultTable& m_areas;
};

// The fill steps on a table row; the language chooses the names (by the rule) and is the
// labels' language.
void FillAssetClassFromRow(const default_data::DefaultTable& classes, int row, KXClassNameRule rule,
                           const std::string& isoLanguage, CKXAssetClassesCntr& assetClass);
void FillUserFieldFromRow(const default_data::DefaultTable& labels, int row,
                          const std::string& isoLanguage, CKXAssetClassesCntrUserFields& label);
void FillEvalParamsFromRow(const default_data::DefaultTable& areas, int row,
                           CKXAssetClassesCntrEvalParams& area);
