/*
 * Gives access to the host's currency rows and to the two currencies of the company itself. The
 * browser's constructor first attaches the collection, which names the table, its columns and
 * their order, and the container for the current row. It then asks the host's utility object for
 * the two codes. These are kept as plain strings, so moving to another row does not change them.
 */
#include "addon/hostdata/host_currencies.h"

#include <memory>
#include <string>

#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "framework/log.h"
#include "host/data/company.h"
#include "host/data/utility_object.h"
#include "platform/com_error.h"

namespace HmxUtilities {

CHMXboCurrencyPCol::CHMXboCurrencyPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  Connect(company, "OCRN", false);
  SetKeysOnly(false);
  SetFields({"CurrCode", "CurrName"});
  Load({"CurrCode"}, nullptr);
}

CHMXboCurrencyPCol::~CHMXboCurrencyPCol() = default;

namespace {

using CurrencyRow = CHMXboCurrencyCntr;
using CurrencyFields = KXFields<CurrencyRow>;
// Ties each column to the getter and setter of the row; the two names are the ones passed to
// SetFields above.
constexpr CurrencyFields::Field kCurrencyFields[] = {
    CurrencyFields::Column<KXAnyText, &CurrencyRow::GetCurrCode, &CurrencyRow::SetCurrCode>(
        "CurrCode"),
    CurrencyFields::Column<KXAnyText, &CurrencyRow::GetCurrName, &CurrencyRow::SetCurrName>(
        "CurrName"),
};

}  // namespace

KXFieldList<CHMXboCurrencyCntr> CHMXboCurrencyPCol::Fields() const { return kCurrencyFields; }

CHMXboCurrency::CHMXboCurrency(const std::shared_ptr<QELtvbsCOM::ICompany>& company)
    : CNQBusinessObjectBrowser(company) {
  CLogBase<CReturnValue<void>> scope("CHMXboCurrency::CHMXboCurrency", GetLogContext(), false);
  KXAttachCollectionAndContainer(
      *this, scope, [&] { return std::make_unique<CHMXboCurrencyPCol>(company); },
      [] { return std::make_unique<CHMXboCurrencyCntr>(); });
  // A throw leaves no object behind, so no caller meets one with only one of the two codes read.
  try {
    const auto utility =
        company->GetBusinessObjectAs<QELtvbsCOM::IUtilityObject>(QELtvbsCOM::oBridge);
    local_currency_ = utility->GetLocalCurrency()->FieldValue(0).ToString();
    system_currency_ = utility->GetSystemCurrency()->FieldValue(0).ToString();
  } catch (const _com_error&) {
    scope.LogError("Error fetching local and system currency.\n");
    throw;
  }
}

CHMXboCurrency::~CHMXboCurrency() = default;

CHMXboCurrencyCntr* CHMXboCurrency::getCntr() const {
  // The cast is unchecked; it holds because the constructor attaches a CHMXboCurrencyCntr.
  return static_cast<CHMXboCurrencyCntr*>(CNQBusinessObjectBrowser::getCntr());
}

void CHMXboCurrency::GetData(CHMXboCurrencyCntr& currency) const {
  CLogBase<CReturnValue<void>> scope("CHMXboCurrency::GetData", GetLogContext(), false);
  currency.Assign(*getCntr());
}

}  // namespace HmxUtilities
