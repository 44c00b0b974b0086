// The days from which the plan counts what a stored document did to an asset, per area: a
// run keyed on or after such a day has depreciated the document's values.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "framework/date_time.h"
#include "host/data/fwd.h"

// Per area, the earliest day from which the year calculation counts the document's items of
// the asset: the due date of what they add to it (its own acquisitions, subsequent
// acquisitions and credit memos, or a transfer's values it received), a transfer's date of
// what it gave away. Never later than the document date, which stands for an area without
// such an item and for every other item (a retirement counts from the day after its
// retirement date, which is not before the document's period).
std::map<long, CNQDateTime> KXDocumentValueDates(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& docNum,
    const std::string& asstNum, const CNQDateTime& documentDate);
