// A depreciation type that an area uses in a fiscal year it is not valid throughout: its
// validity does not hold the year's first and last day (a type of old law that ended years
// ago). The depreciation calculation logs it and plans with it all the same; the default-data
// check and the asset form say so before.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "framework/date_time.h"
#include "host/data/fwd.h"

class CKXAssetClasses;
class CKXDeprTypeCache;
namespace HmxUtilities {
class CboFisYear;
}

struct KXDeprTypeNotValid {
  long area = 0;
  std::string type;
  CNQDateTime validFrom;
  CNQDateTime validTo;
};

// The area's type when it exists and is not valid throughout the year (a type that does not
// exist is the missing-type check's).
std::optional<KXDeprTypeNotValid> KXDeprTypeNotValidIn(long area, const std::string& type,
                                                       CKXDeprTypeCache& types,
                                                       const HmxUtilities::CboFisYear& year);

// The first active area of the current class whose type is not valid throughout the year.
std::optional<KXDeprTypeNotValid> KXClassDeprTypeNotValidIn(const CKXAssetClasses& classes,
                                                            CKXDeprTypeCache& types,
                                                            const HmxUtilities::CboFisYear& year);

// The host fiscal year that holds today; not loaded when none does.
std::shared_ptr<HmxUtilities::CboFisYear> KXTodaysFiscalYear(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company);

// The default-data check's line for a class's area in the language (21191).
std::string KXClassDeprTypeNotValidText(long language,
                                        const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                        const KXDeprTypeNotValid& notValid,
                                        const std::string& classCode,
                                        const HmxUtilities::CboFisYear& year);

// The type's validity in the company's date format: {from, to}.
std::pair<std::string, std::string> KXValidityTexts(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const KXDeprTypeNotValid& notValid);
