// What a document takes of the values a user types into it, one rule for the document forms'
// cells and for the documents' own checks: an amount or quantity below zero where the field
// allows none (21660), one beyond the largest amount the ledger takes (21641), a value on a
// whole (not partial) retirement or transfer line (18980, 21707), a transfer dated on another
// day than its fiscal year's first (21712), a partner of another type than the form's list
// offers, a tax code the form's list does not hold (21198).
#pragma once

#include <memory>
#include <string>

#include "framework/currency.h"
#include "framework/date_time.h"
#include "host/data/fwd.h"

namespace HmxUtilities {
class CHMXboTaxCodes;
}

// The largest amount the ledger takes, either way.
CNQCurrency KXLargestTypedAmount();
// The refusal of a typed amount: 0 when taken, else 21660 (below zero unless `negative`) or
// 21641 (beyond KXLargestTypedAmount).
long KXTypedAmountRefusal(const CNQCurrency& amount, bool negative);
// The text of such a refusal naming the field (the caption the form shows beside it); 21641
// names the largest amount in the company's number format.
std::string KXTypedAmountRefusalText(long id, const std::string& field,
                                     const std::shared_ptr<QELtvbsCOM::ICompany>& company);

// Whether an amount typed as a price posts as zero: the ledger takes it rounded to the cent, so
// a price below half a cent is no price (the question of a line without quantity and price).
bool KXPostsAsZero(const CNQCurrency& amount);

// The refusal of a quantity or amount typed on a retirement or transfer line that is not
// partial: `totalMessage` (18980, 21707) for any value but 0, else 0.
long KXWholeLineValueRefusal(bool partial, const CNQCurrency& value, long totalMessage);

// A value of a document line as its form reads it from a cell: the string-table id of the
// cell's caption, the value, and whether it may be below zero.
struct KXTypedLineValue {
  long caption;
  CNQCurrency value;
  bool negative = false;
};

// Positions `partners` on the partner of the code when it is one of the type the document's
// partner list offers ("S" vendors for an acquisition or credit memo, "C" customers for a sale);
// false for none, or one of another type (a customer typed as vendor).
bool KXFindPartnerOfType(QELtvbsCOM::IBusinessPartners* partners, const std::string& code,
                         const char* cardType);

// The refusal of a line's tax code that the document's tax codes (`codes`, null when they could
// not be read) do not hold: 0 for a code they hold or none, else the id of the text
// (KXTaxCodeRefusalText).
long KXTaxCodeRefusal(const HmxUtilities::CHMXboTaxCodes* codes, const std::string& code);
std::string KXTaxCodeRefusalText(long id, const std::string& code, int line);

// A transfer takes effect on the first day of the fiscal year of its document date: that day
// when `date` is another day of a host fiscal year (refused with 21712 naming it), else a null
// date (the first day itself, or a date in no fiscal year, which 21163 refuses).
CNQDateTime KXTransferDateRefusal(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                  const CNQDateTime& date);
