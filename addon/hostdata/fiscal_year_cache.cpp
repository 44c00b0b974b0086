/*
 * Both lookups take the same path: with the cache on, they first tie the maps to the caller's
 * company, then fill the entry on first use and answer from it. With it off, they build a new year
 * for the call and keep nothing. The state sits in one static struct, so lookups, switching and
 * clearing act on the same maps.
 */
#include "addon/hostdata/fiscal_year_cache.h"

#include <map>
#include <utility>

#include "addon/hostdata/host_fiscal_years.h"

using HmxUtilities::CboFisYear;

namespace {

struct FiscalYearCaches {
  bool enabled = false;
  std::shared_ptr<QELtvbsCOM::ICompany> company;
  std::map<CNQDateTime, std::shared_ptr<CboFisYear>> by_date;
  std::map<std::string, std::shared_ptr<CboFisYear>> by_category;
};

FiscalYearCaches& Caches() {
  static FiscalYearCaches caches;
  return caches;
}

// A year the host has no period of is no year.
std::shared_ptr<CboFisYear> LoadedOrNull(std::shared_ptr<CboFisYear> year) {
  // The unfiltered year stays in its map, so asking again for a date outside the host's years
  // gives null without building another object.
  return year->GetCategory().empty() ? nullptr : year;
}

void RememberCompany(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  FiscalYearCaches& caches = Caches();
  if (caches.company != company) {
    // Clearing also resets the company, so the new one has to be stored after it.
    ClearFiscalYearCaches();
    caches.company = company;
  }
}

}  // namespace

std::shared_ptr<CboFisYear> GetFiscalYearForDate(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const CNQDateTime& date) {
  FiscalYearCaches& caches = Caches();
  if (!caches.enabled || !date.IsValid())
    return LoadedOrNull(std::make_shared<CboFisYear>(company, date));
  RememberCompany(company);
  auto& entry = caches.by_date[date];
  if (!entry) entry = std::make_shared<CboFisYear>(company, date);
  return LoadedOrNull(entry);
}

std::shared_ptr<CboFisYear> GetFiscalYearByCategory(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& category) {
  FiscalYearCaches& caches = Caches();
  if (!caches.enabled) return LoadedOrNull(std::make_shared<CboFisYear>(category, company));
  RememberCompany(company);
  auto& entry = caches.by_category[category];
  if (!entry) entry = std::make_shared<CboFisYear>(category, company);
  return LoadedOrNull(entry);
}

// Switching off leaves the entries in place; they are served again after switching on unless
// ClearFiscalYearCaches ran in between.
bool SetFiscalYearCacheEnabled(bool enabled) { return std::exchange(Caches().enabled, enabled); }

void ClearFiscalYearCaches() {
  Caches().by_date.clear();
  Caches().by_category.clear();
  // The company only keys what the caches held: kept, it stayed open after its last user.
  Caches().company.reset();
}
