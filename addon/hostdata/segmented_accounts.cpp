/*
 * Translates between the host's account keys and the segmented codes that users see, for companies
 * that use account segmentation. One direction selects the joined segment columns from OACT, the
 * other looks up the key by FormatCode, and both give back their input when there is nothing to
 * translate. The joined column expression is also available on its own for use in other
 * statements.
 */
#include "addon/hostdata/segmented_accounts.h"

#include <algorithm>
#include <memory>
#include <string>

#include "host/data/accounts.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "host/data/utility_object.h"
#include "platform/com_error.h"

namespace HmxUtilities {

bool UsesSegmentedAccounts(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  return company->GetCompanyService()->GetAdminData()->Segmentation() == 1;
}

namespace {

std::shared_ptr<QELtvbsCOM::IRecordset> NewRecordset(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  return company->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
}

// The segment columns joined for the server type; `columns` receives each step, so a caller
// that stops at an error keeps what was built.
void AppendSegmentColumns(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                          const std::string& alias, std::string& columns) {
  const auto recordset = NewRecordset(company);
  // Only the number of rows matters: each gives one column, numbered from 0. Two rows with the
  // alias "T1" give "T1.segment_0 + '-' + T1.segment_1" where the server joins text with a plus
  // sign.
  recordset->DoQuery("SELECT * FROM OASG");
  const int count = recordset->RecordCount();
  const std::string separator = SegmentSeparator(company->DbServerType());
  for (int i = 0; i < count; ++i) {
    if (i > 0) columns += separator;
    if (!alias.empty()) columns += alias + ".";
    columns += "segment_" + std::to_string(i);
  }
}

}  // namespace

std::string SegmentSeparator(int serverType) {
  return serverType == QELtvbsCOM::kServerTypeFetchFirst ? "||'-'||" : " + '-' + ";
}

std::string GetSegmentedAccountCode(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                    const std::string& key) {
  const auto account =
      company->GetBusinessObjectAs<QELtvbsCOM::IChartOfAccounts>(QELtvbsCOM::oChartOfAccounts);
  // Without segmentation the account is not looked up at all; an unknown key comes back unchanged.
  if (!UsesSegmentedAccounts(company) || !account->GetByKey(key)) return key;
  try {
    std::string columns;
    AppendSegmentColumns(company, "", columns);
    const auto recordset = NewRecordset(company);
    recordset->DoQuery("SELECT (" + columns +
                       ") FROM OACT WHERE AcctCode = " + host::data::QuoteSqlText(key));
    if (recordset->RecordCount() != 0) return recordset->FieldValue(0).ToString();
  } catch (const _com_error&) {
    // the key stands for itself when its segments cannot be read
  }
  return key;
}

std::string GetAccountCodeFromFormatCode(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                         const std::string& text) {
  if (!UsesSegmentedAccounts(company)) return text;
  std::string formatCode = text;
  // The lookup compares without hyphens, so "100-20" is searched as "10020"; the original text is
  // kept for the case that nothing matches.
  formatCode.erase(std::remove(formatCode.begin(), formatCode.end(), '-'), formatCode.end());
  const auto utility =
      company->GetBusinessObjectAs<QELtvbsCOM::IUtilityObject>(QELtvbsCOM::oBridge);
  const auto keys =
      utility->GetObjectKeyBySingleValue(QELtvbsCOM::oChartOfAccounts, "FormatCode", formatCode, 0);
  if (keys->RecordCount() != 0) return keys->FieldValue(0).ToString();
  return text;
}

std::string GetSegmentedCodeExpression(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                       const std::string& alias) {
  std::string expression;
  try {
    // The host is asked for everything before the first column is appended, so a host error leaves
    // the expression empty, and callers have to expect that.
    AppendSegmentColumns(company, alias, expression);
  } catch (const _com_error&) {
    // what was built before the error
  }
  return expression;
}

}  // namespace HmxUtilities
