// The days from which the plan counts what a stored document gave an asset, per area: a run
// that posted the plan of a period ending on or after such a day has depreciated it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "framework/date_time.h"
#include "host/data/fwd.h"

// Per area, the day from which the year calculation counts what the document gave the asset
// when it gave the asset its first values: a first acquisition from the depreciation start its
// period control gave the asset, a transfer's values to an asset that holds no other
// document's values from its year's start (or its later start), each when that lies before the
// document date. A run that posted on such an asset posted after the document. Otherwise, and
// for every other item, the document date: a run may have posted on an asset that had values
// before the document, and the periods before its date stay the run's.
std::map<long, CNQDateTime> KXDocumentValueDates(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& docNum,
    const std::string& asstNum, const CNQDateTime& documentDate);
