// G/L account codes of a segmented chart of accounts: the account's key (OACT AcctCode) and
// the code users see, its segments (OACT segment_0, segment_1, ...; one per OASG row) joined
// with "-".
#pragma once

#include <memory>
#include <string>

#include "host/data/fwd.h"

namespace HmxUtilities {

// Whether the company's account codes are segmented (its administration data's setting is 1).
bool UsesSegmentedAccounts(const std::shared_ptr<QELtvbsCOM::ICompany>& company);

// The displayed code of the account; the key itself when the chart is not segmented, the
// account does not exist or its segments cannot be read.
std::string GetSegmentedAccountCode(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                    const std::string& key);
// The key of the account whose format code is the text without its "-"; the text itself when
// the chart is not segmented or no account matches. Host errors reach the caller.
std::string GetAccountCodeFromFormatCode(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                         const std::string& text);
// An SQL expression giving the displayed code of each OACT row of a query: the segment
// columns, each prefixed with "alias." when an alias is given, joined with "-" in the
// server's form. Empty without segments.
std::string GetSegmentedCodeExpression(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                       const std::string& alias);

// The names other callers use for the same conversions.
inline std::string GetAccountFormatCode(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                        const std::string& text) {
  return GetAccountCodeFromFormatCode(company, text);
}
inline std::string GetAccountFormatCode(const std::string& text,
                                        const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  return GetAccountCodeFromFormatCode(company, text);
}
inline std::string GetAccountFromSegments(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                          const std::string& alias) {
  return GetSegmentedCodeExpression(company, alias);
}

// The text between two segments on a server type.
std::string SegmentSeparator(int serverType);

}  // namespace HmxUtilities
