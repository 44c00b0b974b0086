/*
 * Answers lookups in the company database, each as a recordset. The currency queries share one
 * helper that runs fixed SQL, while the key query takes its table and key column from a fixed
 * list, checks the field against the schema and binds the value.
 */
#include "host/data/utility_object.h"

#include "host/data/company.h"
#include "host/data/schema.h"
#include "host/data/sql_quote.h"
#include "host/data/sqlite_statement.h"

namespace QELtvbsCOM {
namespace {

// Both names go into the SQL text unquoted, so they must be plain identifiers.
struct KeyTable {
  BoObjectTypes type;
  const char* table;
  const char* key;
};

// Object types whose records the key-by-value query can find.
constexpr KeyTable kKeyTables[] = {
    {oChartOfAccounts, "OACT", "AcctCode"}, {oBusinessPartners, "OCRD", "CardCode"},
    {oItems, "OITM", "ItemCode"},           {oVatGroups, "OVTG", "Code"},
    {oItemGroups, "OITB", "ItmsGrpCod"},
};

// The text runs as given with nothing bound, so pass only fixed SQL here. The statement ends with
// this function, so the recordset has to be loaded before the return.
IRecordsetPtr QueryOneValue(const std::shared_ptr<ICompany>& company, const char* sql) {
  auto recordset = std::make_shared<IRecordset>(company);
  host::data::Statement statement(*company, sql);
  recordset->LoadFromStatement(statement);
  return recordset;
}

}  // namespace

IRecordsetPtr IUtilityObject::GetLocalCurrency() const {
  return QueryOneValue(company_, "SELECT LocalCurrency FROM OADM LIMIT 1");
}

IRecordsetPtr IUtilityObject::GetSystemCurrency() const {
  return QueryOneValue(company_, "SELECT SystemCurrency FROM OADM LIMIT 1");
}

IRecordsetPtr IUtilityObject::GetObjectKeyBySingleValue(BoObjectTypes object_type,
                                                        const std::string& field,
                                                        const std::string& value,
                                                        int condition) const {
  const KeyTable* entry = nullptr;
  for (const KeyTable& candidate : kKeyTables) {
    if (candidate.type == object_type) entry = &candidate;
  }
  if (entry == nullptr) {
    // The code below dereferences entry, so it relies on Fail not returning.
    company_->Fail(herrInvalidArgument,
                   "No key query for object type " + std::to_string(static_cast<int>(object_type)),
                   E_INVALIDARG);
  }
  if (condition != 0) {
    company_->Fail(herrInvalidArgument, "Only the condition 0 (equal) is supported", E_INVALIDARG);
  }
  const TableInfo* table = company_->GetSchema().FindTable(entry->table);
  // A table missing from the schema leaves column null too, so both cases end in the same refusal.
  const ColumnInfo* column = table ? table->FindColumn(field) : nullptr;
  if (column == nullptr) {
    company_->Fail(herrInvalidArgument, "No field \"" + field + "\" in table " + entry->table,
                   E_INVALIDARG);
  }
  // A column name cannot be a bound parameter, so the schema's own spelling is quoted into the
  // text and only the value is bound. For oItems the query selects ItemCode from OITM.
  const std::string sql = std::string("SELECT ") + entry->key + " FROM " + entry->table +
                          " WHERE " + host::data::QuoteSqlIdentifier(column->name) + " = ?1";
  auto recordset = std::make_shared<IRecordset>(company_);
  host::data::Statement statement(*company_, sql);
  statement.Bind(1, value);
  recordset->LoadFromStatement(statement);
  return recordset;
}

void RegisterUtilityObjects() {
  RegisterBusinessObjectFactory(oBridge, [](const std::shared_ptr<ICompany>& company) {
    return std::make_shared<IUtilityObject>(company);
  });
}

}  // namespace QELtvbsCOM
