/*
 * Keeps what the default-data providers share and runs their row loop, which stops at the first
 * row that does not give S_OK.
 */
#include "addon/setup/default_data_provider.h"

#include <utility>

#include "addon/base/business_object_frame.h"

CKXDefaultDataProvider::CKXDefaultDataProvider(std::shared_ptr<QELtvbsCOM::ICompany> company,
                                               std::string isoLanguage, std::string countryCode,
                                               int rowCount)
    : m_company(std::move(company)),
      m_isoLanguage(std::move(isoLanguage)),
      m_countryCode(std::move(countryCode)),
      m_rowCount(rowCount) {}

CKXDefaultDataProvider::~CKXDefaultDataProvider() = default;

HRESULT CKXDefaultDataProvider::AddRows(const CLogScope& scope,
                                        const std::function<HRESULT(int row)>& addRow) const {
  HRESULT result = S_OK;
  for (int row = 0; row < m_rowCount && result == S_OK; ++row) {
    HRESULT added = S_OK;
    // When the row throws, added still holds S_OK, so the code of the caught error has to take
    // precedence below or the loop would go on.
    const HRESULT thrown = KXCatchDataErrors(scope, [&] { added = addRow(row); });
    result = thrown != S_OK ? thrown : added;
  }
  return result;
}

std::string SetProviderConstructorName(std::string_view family, std::string_view setCode) {
  // Family "CKXDefaultDeprTypes" with set "SV" gives
  // "CKXDefaultDeprTypesSV::CKXDefaultDeprTypesSV".
  const std::string name =
      std::string(family) + (setCode == "generic" ? std::string() : std::string(setCode));
  return name + "::" + name;
}
