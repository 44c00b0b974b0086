// What the asset-class and depreciation-type providers share: the company, the user's ISO
// language id, the company's country code, their number of rows and the loop that adds the
// rows one by one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/log.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

class CKXDefaultDataProvider {
 public:
  virtual ~CKXDefaultDataProvider();
  CKXDefaultDataProvider(const CKXDefaultDataProvider&) = delete;
  CKXDefaultDataProvider& operator=(const CKXDefaultDataProvider&) = delete;

  int GetRowCount() const { return m_rowCount; }

 protected:
  CKXDefaultDataProvider(std::shared_ptr<QELtvbsCOM::ICompany> company, std::string isoLanguage,
                         std::string countryCode, int rowCount);

  // Adds row 0, 1, ... while the result is S_OK: the row's own result, or the code of a host or
  // persistence error the row throws (logged in the scope). Returns the last result.
  HRESULT AddRows(const CLogScope& scope, const std::function<HRESULT(int row)>& addRow) const;

  std::shared_ptr<QELtvbsCOM::ICompany> m_company;
  std::string m_isoLanguage;
  std::string m_countryCode;
  int m_rowCount;
};

// The name of a set provider's constructor as the log shows it: the family's name with the set
// code ("CKXDefaultAssetClassesDE::CKXDefaultAssetClassesDE"); the generic set adds no code.
std::string SetProviderConstructorName(std::string_view family, std::string_view setCode);
