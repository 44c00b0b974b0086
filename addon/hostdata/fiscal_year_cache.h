// The process-wide lookup of the host fiscal year of a date or of a category. Long jobs switch
// the cache on, so the years they ask for again and again are read once.
#pragma once

#include <memory>
#include <string>

#include "framework/date_time.h"
#include "host/data/fwd.h"

namespace HmxUtilities {
class CboFisYear;
}

// The host fiscal year that holds the date; null when no host year does. While the cache is
// on (long jobs), one shared object per date and company is kept; a call with another company
// object empties the caches first.
std::shared_ptr<HmxUtilities::CboFisYear> GetFiscalYearForDate(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const CNQDateTime& date);
// The host fiscal year of a category, cached the same way (by category).
std::shared_ptr<HmxUtilities::CboFisYear> GetFiscalYearByCategory(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& category);
// Switches both caches on or off; gives the previous setting.
bool SetFiscalYearCacheEnabled(bool enabled);
// Empties both caches (by date and by category) and lets go of their company.
void ClearFiscalYearCaches();
