/*
 * Checks whether depreciation types may be used throughout a fiscal year and prepares the message
 * when one may not. The check of a single type is the base; the check of an asset class runs it
 * over the active areas and stops at the first failure. The result carries the area, the type and
 * its validity dates, so the text functions need no second read of the type.
 */
#include "addon/config/depr_type_validity.h"

#include "addon/base/messages.h"
#include "addon/config/asset_classes.h"
#include "addon/config/depr_type_cache.h"
#include "addon/hostdata/fiscal_year_cache.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "framework/nq_bstr.h"

std::optional<KXDeprTypeNotValid> KXDeprTypeNotValidIn(long area, const std::string& type,
                                                       CKXDeprTypeCache& types,
                                                       const HmxUtilities::CboFisYear& year) {
  const CKXDeprTypesCntr* row = types.Find(type);
  // The validity must cover the whole year: a type valid for the calendar year 2020 fails for a
  // year from 2020-07-01 to 2021-06-30. An empty result also covers a type that was not found or
  // could not be read and a year that is not loaded, so it does not prove the type valid. The null
  // test has to stay in front, since row is used after it.
  if (!row || !year.IsLoaded() || row->IsValidFor(year.GetStartDate(), year.GetEndDate()))
    return std::nullopt;
  return KXDeprTypeNotValid{area, type, row->GetValFrom(), row->GetValTo()};
}

std::optional<KXDeprTypeNotValid> KXClassDeprTypeNotValidIn(const CKXAssetClasses& classes,
                                                            CKXDeprTypeCache& types,
                                                            const HmxUtilities::CboFisYear& year) {
  // Areas that cannot be read or are not active are passed over. Areas that share a type share its
  // entry in the cache, so a class with many areas does not read the type again for each.
  for (int i = 0; i < classes.GetEvalParamsCount(); ++i) {
    CKXAssetClassesCntrEvalParams area;
    if (!classes.GetEvalParamsAt(i, area) || !area.GetActive()) continue;
    if (auto notValid = KXDeprTypeNotValidIn(area.GetDprArID(), area.GetDprTypID(), types, year))
      return notValid;
  }
  return std::nullopt;
}

// The company is passed to the conversion of both dates, so the two texts of a message have the
// same format.
std::pair<std::string, std::string> KXValidityTexts(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const KXDeprTypeNotValid& notValid) {
  return {notValid.validFrom.StringFromDate(company), notValid.validTo.StringFromDate(company)};
}

std::shared_ptr<HmxUtilities::CboFisYear> KXTodaysFiscalYear(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  // When the lookup gives no year, one is constructed for the same date, so the caller gets an
  // object and not a null pointer. It may still be without data, which is why the check above asks
  // IsLoaded before it uses the dates.
  const CNQDateTime today(nqDateToday);
  if (auto year = GetFiscalYearForDate(company, today)) return year;
  return std::make_shared<HmxUtilities::CboFisYear>(company, today);
}

std::string KXClassDeprTypeNotValidText(long language,
                                        const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                        const KXDeprTypeNotValid& notValid,
                                        const std::string& classCode,
                                        const HmxUtilities::CboFisYear& year) {
  // The dates are turned into texts before Format. The order type, area, class code, from, to,
  // year category is what the placeholders of the message receive, so it must change only together
  // with the message text.
  const auto [from, to] = KXValidityTexts(company, notValid);
  CNQBSTR text;
  text.Format(language, kxmsg::kClassDeprTypeNotValid, notValid.type, notValid.area, classCode,
              from, to, year.GetCategory());
  return text.str();
}
