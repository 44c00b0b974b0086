/*
 * Builds one warning text about assets whose posted depreciation no longer matches the stored
 * plan. Assets without a posted run are dropped first; each area found for the others yields up to
 * two lines, one for periods above the plan and one for periods below. The joined lines then
 * become the argument of a single enclosing message.
 */
#include "addon/documents/posted_off_plan.h"

#include "addon/config/depreciation_areas.h"
#include "addon/depreciation/run_coverage.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/document_services.h"
#include "framework/languages.h"
#include "host/data/company.h"

std::string KXPostedOffPlanWarning(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                   const std::vector<std::string>& assets,
                                   const std::string& fisYear) {
  std::string lines;
  std::unique_ptr<CKXDeprAreas> areas;
  for (const std::string& asset : assets) {
    // Whatever the change's date: a later posting re-plans the year's posted periods too (its
    // depreciation spread anew). An asset no run posted on has no such periods.
    if (!KXRunPostedOnAssetFrom(company, asset, CNQDateTime())) continue;
    for (const KXUnpostedArea& area : KXPostedOffPlan(company, asset, fisYear)) {
      // The area names are loaded when the first area turns up and reused for later areas and
      // assets, so a call that finds none never builds them.
      if (!areas) {
        areas = std::make_unique<CKXDeprAreas>(
            company, CKXLanguage(nq::IsoFromHostLanguage(nq::UserLanguage())),
            CKXCountry(company->Country()), false);
      }
      const std::string name = KXAreaNumberAndName(*areas, area.area);
      const auto add = [&](long id, const std::vector<long>& periods, const CNQCurrency& by) {
        if (periods.empty()) return;
        // The newline goes before each line but the first, so the list has no trailing break.
        lines += (lines.empty() ? "" : "\n") + DocumentMessage(id, asset, name, area.fisYear,
                                                               KXPeriodListText(periods),
                                                               by.StringFromMoney(company, 1));
      };
      add(kxmsg::kAssetPeriodsPostedAbovePlan, area.above, area.aboveBy);
      add(kxmsg::kAssetPeriodsPostedBelowPlan, area.below, area.belowBy);
    }
  }
  return lines.empty() ? std::string() : DocumentMessage(kxmsg::kPostedPlanChanged, lines);
}
