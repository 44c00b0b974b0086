// The days from which the plan counts what a stored document gave an asset, per area: a run
// that posted the plan of a period ending on or after such a day has depreciated it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "framework/date_time.h"
#include "host/data/fwd.h"

// Per area, the day from which the year calculation counts the document's first acquisition
// of the asset: the depreciation start its period control gave the asset, when that lies before
// the document date; the document date otherwise, and for every other item. Only a first
// acquisition gives the asset its first values, so that a run that posted on the asset for a
// period from that day on posted after the document. Other documents change an asset that a
// run may have posted on before them: the periods before their date stay theirs.
std::map<long, CNQDateTime> KXDocumentValueDates(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& docNum,
    const std::string& asstNum, const CNQDateTime& documentDate);
