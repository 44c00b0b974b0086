// Default depreciation types: a provider turns each row of its set's type table, with the
// row's five multilevel rows, into one depreciation type and adds every type the company does
// not have yet, each in its own transaction. The provider of a set is chosen by the company's
// country (CreateDefaultDeprTypes in default_data_setup.h).
#pragma once

#include <memory>
#include <string>

#include "addon/setup/default_data_provider.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

namespace default_data {
class DefaultTable;
}
class CKXDeprTypesCntr;

class CKXDefaultDeprTypesBase : public CKXDefaultDataProvider {
 public:
  // The company, the user's ISO language id, the company's country code and the number of
  // type rows.
  CKXDefaultDeprTypesBase(std::shared_ptr<QELtvbsCOM::ICompany> company, std::string isoLanguage,
                          std::string countryCode, int rowCount);

  // Adds the types in row order, skipping those that exist: S_OK when every type was added or
  // present, else the first failure's code (the types added before it stay).
  HRESULT addDefaultDeprTypes();

  // Clears the container to its defaults and fills it from type row `row`.
  virtual void FillDeprType(int row, CKXDeprTypesCntr& type) = 0;
};

// The provider of one set ("DE", ..., "generic"); its class name in the log is
// CKXDefaultDeprTypes<set> (CKXDefaultDeprTypes for the generic set).
class CKXDefaultDeprTypesOfSet final : public CKXDefaultDeprTypesBase {
 public:
  // Throws std::out_of_range when the program holds no such set.
  CKXDefaultDeprTypesOfSet(std::shared_ptr<QELtvbsCOM::ICompany> company, std::string isoLanguage,
                           std::string countryCode, const std::string& setCode);

  void FillDeprType(int row, CKXDeprTypesCntr& type) override;

  const std::string& GetSetCode() const { return m_setCode; }

 private:
  std::string m_setCode;
  const default_data::DefaultTable& m_types;
  const default_data::DefaultTable& m_periods;
};

// Fills the type from row `row` of a type table and its period rows 5 row .. 5 row + 4.
void FillDeprTypeFromRows(const default_data::DefaultTable& types,
                          const default_data::DefaultTable& periods, int row,
                          CKXDeprTypesCntr& type);
