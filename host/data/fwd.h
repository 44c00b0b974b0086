// Forward declarations of the company database's types, for headers that name them only
// through pointers and references.
#pragma once

namespace QELtvbsCOM {
class IBusinessPartners;
class IChartOfAccounts;
class ICompany;
class IItems;
class IJournalEntry;
class IJournalEntryLines;
class IRecordset;
class ISalesTaxAuthorities;
class ISalesTaxCodes;
class IUserFieldDefinition;
struct JournalEntryLine;
}  // namespace QELtvbsCOM
