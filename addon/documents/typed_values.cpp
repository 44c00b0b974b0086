/*
 * The amount, whole-line and tax-code checks answer with a message id, 0 meaning taken, and
 * separate functions build the text, so a caller formats only what was refused. The transfer check
 * answers with a date instead, null meaning no refusal. Nothing is kept between calls: each result
 * follows from the arguments and the host data read through them.
 */
#include "addon/documents/typed_values.h"

#include "addon/documents/document_messages.h"
#include "addon/documents/document_services.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/tax_codes.h"
#include "host/data/business_partners.h"
#include "host/data/journal_entry.h"

CNQCurrency KXLargestTypedAmount() {
  return CNQCurrency(static_cast<long long>(QELtvbsCOM::kMaxJournalAmount));
}

long KXTypedAmountRefusal(const CNQCurrency& amount, bool negative) {
  if (!negative && amount < CNQCurrency()) return kxmsg::kAmountNegative;
  const CNQCurrency largest = KXLargestTypedAmount();
  // The lower bound matters only when `negative` is true, since other amounts below zero have left
  // above; an amount equal to either limit is taken.
  if (largest < amount || amount < -largest) return kxmsg::kAmountTooLarge;
  return 0;
}

std::string KXTypedAmountRefusalText(long id, const std::string& field,
                                     const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  if (id == kxmsg::kAmountTooLarge)
    return DocumentMessage(id, field, KXLargestTypedAmount().StringFromMoney(company, 1));
  return DocumentMessage(id, field);
}

// For example 0.004 rounds to 0.00 and counts as zero, while 0.01 does not.
bool KXPostsAsZero(const CNQCurrency& amount) { return amount.Rounded(2).IsZero(); }

long KXWholeLineValueRefusal(bool partial, const CNQCurrency& value, long totalMessage) {
  return !partial && !value.IsZero() ? totalMessage : 0;
}

bool KXFindPartnerOfType(QELtvbsCOM::IBusinessPartners* partners, const std::string& code,
                         const char* cardType) {
  // The key is looked up before the type is compared, so after false the object may stand on a
  // partner of another type.
  return partners && partners->GetByKey(code) && partners->CardType() == cardType;
}

long KXTaxCodeRefusal(const HmxUtilities::CHMXboTaxCodes* codes, const std::string& code) {
  // Without a list to check against, no code is refused.
  if (code.empty() || !codes || codes->FindLines(code)) return 0;
  return kxmsg::kLineTaxCodeDoesNotExist;
}

std::string KXTaxCodeRefusalText(long id, const std::string& code, int line) {
  return DocumentMessage(id, code, line);
}

CNQDateTime KXTransferDateRefusal(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                  const CNQDateTime& date) {
  const HmxUtilities::CboFisYear year(company, date);
  const CNQDateTime start = year.GetStartDate();
  // In a fiscal year starting 1 January, 15 March yields 1 January, while 1 January itself yields
  // a null date.
  return start.IsNull() || start == date ? CNQDateTime() : start;
}
