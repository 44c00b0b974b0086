/*
 * Reads the tax codes of one direction, gathers the tax lines behind each code and works out the
 * tax of a net amount from them. The collection supplies the code rows, and the CHMXboTaxCodes
 * constructor walks them once to fill code_map_, either from the host's sales-tax objects for "CA"
 * or straight from the row for other countries. CalculateSalTaxLineValues then looks a code up in
 * that map and computes one value per line. Loading moves the browser's current row and ends with
 * a move back to the first.
 */
#include "addon/hostdata/tax_codes.h"

#include <memory>
#include <string>

#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "framework/conditions.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sales_tax.h"
#include "host/data/sql_quote.h"
#include "host/data/vat_groups.h"
#include "platform/com_error.h"

using Persistence::CConditions;
using Persistence::TyFieldValues;

namespace HmxUtilities {

namespace {

// Compared as exact text in the collection, the line loader and the tax calculation, so "ca" takes
// the VAT group path in all three.
constexpr const char* kSalesTaxCountry = "CA";
// The loaders' result for a sales-tax code or authority the host does not have.
constexpr HRESULT kSalesTaxNotFound = -2052;

// The error lines of a failed host call, with the company's last error.
void LogHostError(const CLogScope& scope, const QELtvbsCOM::ICompany& company,
                  const std::string& what) {
  // The text goes through "%s" so that a percent sign in it is not read as a format.
  scope.LogError("%s", what);
  scope.LogError("RQ-API: ErrNo=%d, ErrMsg=%s.", company.LastErrorCode(), company.LastErrorText());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CHMXboTaxCodesPCol

CHMXboTaxCodesPCol::CHMXboTaxCodesPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                       const std::string& direction, const std::string& country)
    : sales_tax_(country == kSalesTaxCountry) {
  // The direction is used in two ways. For sales-tax codes it picks the flag column that must be
  // "Y": "I" gives ValidForAP, anything else ValidForAR. For VAT groups the text itself is the
  // Category value to match.
  TyFieldValues condition;
  if (sales_tax_) {
    Connect(company, "OSTC", false);
    // No account is asked for here, in step with the shorter field list that Fields() returns for
    // these codes. A column added to one must be added to the other.
    SetFields({"Code", "Name", "Rate"});
    condition[direction == "I" ? "ValidForAP" : "ValidForAR"] = _variant_t("Y");
  } else {
    Connect(company, "OVTG", false);
    SetFields({"Code", "Name", "Account", "Rate"});
    condition["Category"] = _variant_t(direction);
  }
  SetKeysOnly(false);
  // The conditions are passed to Load as a raw pointer, so they have to exist until it returns and
  // are removed only afterwards.
  std::unique_ptr<CConditions> conditions = GetConditionsFromKeyFields(condition);
  Load({"Code"}, conditions.get());
  CConditions::Remove(conditions);
}

CHMXboTaxCodesPCol::~CHMXboTaxCodesPCol() = default;

namespace {

using TaxCodeRow = CHMXboTaxCodesCntr;
using TaxCodeFields = KXFields<TaxCodeRow>;
// Account has to stay the last entry: the sales-tax list below is simply the first three entries
// of this table. A new column that both kinds of code have goes before it, and the count of 3
// grows with it.
constexpr TaxCodeFields::Field kTaxCodeFields[] = {
    TaxCodeFields::Column<KXText, &TaxCodeRow::GetCode, &TaxCodeRow::SetCode>("Code"),
    TaxCodeFields::Column<KXText, &TaxCodeRow::GetName, &TaxCodeRow::SetName>("Name"),
    TaxCodeFields::Column<KXAmount, &TaxCodeRow::GetRate, &TaxCodeRow::SetRate>("Rate"),
    TaxCodeFields::Column<KXText, &TaxCodeRow::GetAccount, &TaxCodeRow::SetAccount>("Account"),
};
// The sales-tax codes have no account: the list without its column.
constexpr KXFieldList<TaxCodeRow> kSalesTaxCodeFields(kTaxCodeFields, 3);

}  // namespace

KXFieldList<CHMXboTaxCodesCntr> CHMXboTaxCodesPCol::Fields() const {
  return sales_tax_ ? kSalesTaxCodeFields : KXFieldList<TaxCodeRow>(kTaxCodeFields);
}

void CHMXboTaxCodesPCol::AfterRead(CHMXboTaxCodesCntr& taxCode,
                                   const Persistence::TyFieldValues& /*values*/) const {
  // The account is not among the columns read for sales-tax codes, so it is set to empty here
  // instead of being left to whatever the container held.
  if (sales_tax_) taxCode.SetAccount(std::string());
}

bool CHMXboTaxCodesPCol::Find(const std::string& code, CHMXboTaxCodesCntr& taxCode) {
  // Clearing first means that a code that is not found leaves an empty container, not the data of
  // an earlier search.
  taxCode.Clear();
  return Find({{"Code", _variant_t(code)}}, taxCode);
}

// ---------------------------------------------------------------------------------------------
// CHMXboTaxCodes

CHMXboTaxCodes::CHMXboTaxCodes(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                               const std::string& direction, const std::string& country)
    : CNQBusinessObjectBrowser(company), Direction(direction), Country(country) {
  CLogBase<CReturnValue<void>> scope("CHMXboTaxCodes::CHMXboTaxCodes", GetLogContext(), false);
  // The collection and container must be attached before the lines are loaded, because LoadLines
  // moves through the rows and reads each code from the current container.
  KXAttachCollectionAndContainer(
      *this, scope,
      [&] { return std::make_unique<CHMXboTaxCodesPCol>(company, direction, country); },
      [] { return std::make_unique<CHMXboTaxCodesCntr>(); });
  // Both host objects are fetched for every country, although only the "CA" loader uses them. They
  // must be in place before LoadSalesTaxLines, as FillSalesTaxLines uses them without a null
  // check.
  sales_tax_codes_ =
      company->GetBusinessObjectAs<QELtvbsCOM::ISalesTaxCodes>(QELtvbsCOM::oSalesTaxCodes);
  if (!sales_tax_codes_) {
    LogHostError(scope, *company, "GetBusinessObject(QELtvbsCOM::oSalesTaxCodes) failed.");
    throw _com_error(E_OUTOFMEMORY);
  }
  sales_tax_authorities_ = company->GetBusinessObjectAs<QELtvbsCOM::ISalesTaxAuthorities>(
      QELtvbsCOM::oSalesTaxAuthorities);
  if (!sales_tax_authorities_) {
    LogHostError(scope, *company, "GetBusinessObject(QELtvbsCOM::oSalesTaxAuthorities) failed.");
    throw _com_error(E_OUTOFMEMORY);
  }
  // Any result other than S_OK ends construction, so an object that exists has had its lines
  // loaded. The specific code, such as kSalesTaxNotFound, is not passed on; the exception carries
  // E_FAIL.
  if (LoadSalesTaxLines() != S_OK) {
    LogHostError(scope, *company, "LoadSalesTaxLines failed.");
    throw _com_error(E_FAIL);
  }
}

CHMXboTaxCodes::~CHMXboTaxCodes() = default;

CHMXboTaxCodesCntr* CHMXboTaxCodes::getCntr() const {
  // The cast relies on the container factory given in the constructor, which creates a
  // CHMXboTaxCodesCntr. A change of type there must be made here too.
  return static_cast<CHMXboTaxCodesCntr*>(CNQBusinessObjectBrowser::getCntr());
}

void CHMXboTaxCodes::GetData(CHMXboTaxCodesCntr& taxCode) const {
  CLogBase<CReturnValue<void>> scope("CHMXboTaxCodes::GetData", GetLogContext(), false);
  // Copies the current row, so the caller's container keeps its values when the browser moves on.
  taxCode.Assign(*getCntr());
}

const TKXMapSalesTaxCodeLines* CHMXboTaxCodes::FindLines(const std::string& code) const {
  // The returned pointer belongs to code_map_ and is valid only until the lines are loaded again,
  // since LoadLines clears the map.
  for (const auto& [key, lines] : code_map_) {
    if (key == code) return lines.get();
  }
  return nullptr;
}

HRESULT CHMXboTaxCodes::LoadSalesTaxLines() {
  return Country == kSalesTaxCountry ? LoadTaxLinesSalesTax() : LoadTaxLinesFromVTGroup();
}

HRESULT CHMXboTaxCodes::LoadLines(const std::function<HRESULT(TKXMapSalesTaxCodeLines&)>& fill) {
  code_map_.clear();
  HRESULT result = S_OK;
  std::string lastCode;
  // Two results steer the loop: a move other than S_OK just ends it, while a failed fill ends it
  // and is returned. With no rows at all the map stays empty and the result is S_OK.
  for (HRESULT moved = First(); moved == S_OK && result == S_OK; moved = Next()) {
    // A new entry starts only when the code differs from the previous row's, which relies on the
    // rows being in code order. Rows A, A, B give two entries, and the second A adds to the first
    // one's list.
    if (code_map_.empty() || GetCode() != lastCode) {
      lastCode = GetCode();
      code_map_.emplace_back(lastCode, std::make_unique<TKXMapSalesTaxCodeLines>());
    }
    result = fill(*code_map_.back().second);
  }
  // Done after a failure as well, so that callers do not find the browser at the row where loading
  // stopped.
  First();
  return result;
}

HRESULT CHMXboTaxCodes::LoadTaxLinesFromVTGroup() {
  CLogBase<CReturnValue<long>> scope("CHMXboTaxCodes::LoadTaxLinesFromVTGroup", GetLogContext(),
                                     false, S_OK);
  // A VAT group has no authority behind it, so its own code also fills STACode and its single line
  // gets number 0. The rate stored here is the one on the group's row; CalculateSalTaxLineValues
  // passes the line's code instead and has the rate looked up by date, so the two may differ.
  return scope.SetReturnValue(LoadLines([&](TKXMapSalesTaxCodeLines& lines) {
    CHMXboSalesTaxCodesLineCntr line;
    line.Code = GetCode();
    line.LineNum = 0;
    line.STACode = GetCode();
    line.STAType = -1;
    line.TaxAccount = getCntr()->GetAccount();
    line.AuthorityRate = getCntr()->GetRate();
    line.Rate = getCntr()->GetRate();
    lines.emplace_back(0, line);
    return S_OK;
  }));
}

HRESULT CHMXboTaxCodes::LoadTaxLinesSalesTax() {
  CLogBase<CReturnValue<long>> scope("CHMXboTaxCodes::LoadTaxLinesSalesTax", GetLogContext(), false,
                                     S_OK);
  return scope.SetReturnValue(
      LoadLines([&](TKXMapSalesTaxCodeLines& lines) { return FillSalesTaxLines(scope, lines); }));
}

HRESULT CHMXboTaxCodes::FillSalesTaxLines(const CLogScope& scope, TKXMapSalesTaxCodeLines& lines) {
  const std::string code = GetCode();
  // GetByKey moves the shared host object to this code, and the lines read below belong to it. It
  // must succeed before Lines() is used.
  if (!sales_tax_codes_->GetByKey(code)) {
    scope.LogError("oSalesTaxAuthorities not founded STCCode = %s", code);
    return kSalesTaxNotFound;
  }
  QELtvbsCOM::ISalesTaxCodesLines& hostLines = sales_tax_codes_->Lines();
  for (int i = 0; i < hostLines.Count(); ++i) {
    // Current() gives the line selected here, so the selection has to come first in each pass.
    hostLines.SetCurrentLine(i);
    const QELtvbsCOM::SalesTaxCodeLine& hostLine = hostLines.Current();
    if (hostLine.STACode.empty()) break;  // the code's lines end at the first without authority
    CHMXboSalesTaxCodesLineCntr line;
    line.STACode = hostLine.STACode;
    line.Code = hostLine.Code;
    line.LineNum = hostLine.LineNumber;
    line.STAType = hostLine.STAType;
    line.Rate = CNQCurrency(hostLine.Rate);
    // An authority is identified by code and type together. A missing one fails the whole load,
    // because the line would have no tax account.
    if (!sales_tax_authorities_->GetByKey(line.STACode, static_cast<int>(line.STAType))) {
      scope.LogError("oSalesTaxAuthorities not founded STACode = %s, STAType = %d", line.STACode,
                     line.STAType);
      return kSalesTaxNotFound;
    }
    // The same authority supplies both accounts, and the direction chooses: "I" takes the input
    // tax account, any other text the output tax account.
    line.TaxAccount = Direction == "I" ? sales_tax_authorities_->InputTaxAccount()
                                       : sales_tax_authorities_->OutputTaxAccount();
    // Kept for information beside the line's own Rate; the "CA" calculation uses Rate, not this
    // one.
    line.AuthorityRate = CNQCurrency(sales_tax_authorities_->Rate());
    lines.emplace_back(line.LineNum, line);
  }
  return S_OK;
}

HRESULT CHMXboTaxCodes::CalculateSalTaxLineValues(const std::string& code, const CNQCurrency& net,
                                                  TKXMapSalesTaxLineValues& values,
                                                  const CNQDateTime& date) {
  CLogBase<CReturnValue<long>> scope("CHMXboTaxCodes::CalculateSalTaxLineValues", GetLogContext(),
                                     false, S_OK);
  // This return comes before the clear on purpose of order: an empty code leaves the caller's list
  // as it was, while an unknown code below empties it.
  if (code.empty()) return scope.GetReturnValue();
  values.clear();
  const TKXMapSalesTaxCodeLines* lines = FindLines(code);
  if (lines == nullptr) return scope.GetReturnValue();
  for (const auto& [lineNum, line] : *lines) {
    CHMXboTaxSalesTaxLineValue value(line);
    value.BaseAmount = net;
    CNQCurrency tax;
    // VAT groups are computed from the line's code and the date, sales-tax lines from the rate
    // loaded with them, so the date has no effect for "CA". Each line is taxed on the full net
    // amount, not on net plus the tax of earlier lines.
    const HRESULT computed = Country != kSalesTaxCountry
                                 ? CalculateTaxFromNet(value.BaseAmount, line.Code, tax, date)
                                 : CalculateTaxFromNetForCA(value.BaseAmount, line.Rate, tax);
    if (computed != S_OK) return scope.SetReturnValue(computed);
    value.TaxAmount = tax;
    values.emplace_back(value.LineNum, value);
  }
  return scope.GetReturnValue();
}

std::string CHMXboTaxCodes::RateQuery(int serverType, const std::string& code,
                                      const CNQDateTime& date) {
  // The code is placed inside a quoted SQL literal, so a quote in it must be escaped first.
  const std::string text = host::data::EscapeSqlText(code);
  // The three forms differ in identifier quoting and date literals but must keep the same column
  // order, since CalculateTaxFromNet reads Rate and EquVatPr by position. The descending order
  // puts the rate in force on the date first: with rates from 1 January and 1 July, a date in
  // March finds only the January row.
  switch (serverType) {
    case QELtvbsCOM::kServerTypeFetchFirst:
      return "SELECT Code, Rate, EffecDate, EquVatPr FROM VTG1 WHERE (Code = '" + text +
             "') AND (EffecDate<= TIMESTAMP_ISO('" + date.GetDateAsBSTR_ISO8601() +
             "')) ORDER BY EffecDate DESC";
    case QELtvbsCOM::kServerTypeQuoted:
      return "SELECT \"Code\", \"Rate\", \"EffecDate\", \"EquVatPr\" FROM VTG1 WHERE (\"Code\" = "
             "'" +
             text + "') AND (\"EffecDate\"<= '" + date.GetDateASBSTR_ISO_WithTime() +
             "') ORDER BY \"EffecDate\" DESC";
    default:
      return "SELECT Code, Rate, EffecDate, EquVatPr FROM VTG1 WHERE (Code = '" + text +
             "') AND (EffecDate<=CONVERT(datetime,'" + date.GetDateAsBSTR() +
             "',112)) ORDER BY EffecDate DESC";
  }
}

HRESULT CHMXboTaxCodes::ComputeTax(const CLogScope& scope,
                                   const std::function<CNQCurrency()>& compute, CNQCurrency& tax) {
  // The tax is assigned only once compute has returned, so a failure leaves the caller's value
  // alone. Exceptions other than _com_error pass through to the caller.
  try {
    tax = compute();
    return S_OK;
  } catch (const _com_error& error) {
    scope.LogError("Failed to calculate the tax amount from net price.\n");
    // An error object holding a success code is turned into E_FAIL, so a caught failure cannot be
    // taken for a computed tax.
    return FAILED(error.Error()) ? error.Error() : E_FAIL;
  }
}

HRESULT CHMXboTaxCodes::CalculateTaxFromNet(const CNQCurrency& net, const std::string& code,
                                            CNQCurrency& tax, const CNQDateTime& date) {
  CLogBase<CReturnValue<long>> scope("CHMXboTaxCodes::CalculateTaxFromNet", GetLogContext(), false,
                                     S_OK);
  return scope.SetReturnValue(ComputeTax(
      scope,
      [&] {
        const auto& company = *GetCompany();
        const auto group =
            GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IVatGroups>(QELtvbsCOM::oVatGroups);
        // Tested before the rate query, so an exempt group needs no rate row. A group the host
        // does not find goes on to the query.
        if (group->GetByKey(code) && group->Exempt() == QELtvbsCOM::tYES) return CNQCurrency(0);
        const std::string sql = RateQuery(company.DbServerType(), code, date);
        scope.LogDbg0("SQL: \"%s\"\n", sql);
        const auto recordset =
            GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
        recordset->DoQuery(sql);
        if (recordset->RecordCount() == 0) {
          scope.LogError("No rate of tax code %s on or before %s.", code,
                         date.GetDateAsBSTR_ISO8601());
          throw _com_error(E_FAIL);
        }
        recordset->MoveFirst();
        // Positions 1 and 3 are Rate and EquVatPr in the query's column list. With 21 and 5.2 the
        // rate is 26.2, and a net of 99.99 gives 26.19738, rounded to 26.20.
        const CNQCurrency rate = CNQCurrency(recordset->FieldValue(1).ToDouble()) +
                                 CNQCurrency(recordset->FieldValue(3).ToDouble());
        return (net * rate / CNQCurrency(100)).Round(2);
      },
      tax));
}

HRESULT CHMXboTaxCodes::CalculateTaxFromNetForCA(const CNQCurrency& net, const CNQCurrency& rate,
                                                 CNQCurrency& tax) {
  CLogBase<CReturnValue<long>> scope("CHMXboTaxCodes::CalculateTaxFromNetForCA", GetLogContext(),
                                     false, S_OK);
  // The rate is a percentage: a net of 50 at 9.975 gives 4.9875, rounded to 4.99.
  return scope.SetReturnValue(ComputeTax(
      scope, [&] { return (net * rate / CNQCurrency(100)).Round(2); }, tax));
}

}  // namespace HmxUtilities
