/*
 * Walks the company's asset classes and collects a message for each setting that would stop a
 * posting. The depreciation types and today's fiscal year are loaded once and serve all classes.
 * Each class then goes through two type checks and one determination check per active area, and
 * its messages join the result after its last area.
 */
#include "addon/setup/default_data_check.h"

#include <algorithm>

#include "addon/base/messages.h"
#include "addon/config/account_determination.h"
#include "addon/config/asset_classes.h"
#include "addon/config/depr_type_cache.h"
#include "addon/config/depr_type_validity.h"
#include "addon/config/missing_depr_type.h"
#include "framework/nq_bstr.h"
#include "host/data/company.h"

namespace {

// The problem of the determination a class's area names, or empty.
std::string DeterminationProblem(CKXAccountDetermination& determinations, long language,
                                 const std::string& id, const std::string& classCode) {
  KXCDTN_Array row;
  CNQBSTR text;
  // Any result but S_OK counts as a missing determination, so the accounts are looked at only in a
  // row that was found.
  if (determinations.Find(id, row) != S_OK) {
    text.Format(language, kxmsg::kDeterminationMissing, id, classCode);
  } else if (row.GetAcBalanc().find_first_not_of(' ') == std::string::npos) {
    // An account made up of blanks alone counts as empty.
    text.Format(language, kxmsg::kDeterminationNoAccounts, id, classCode);
  }
  return text.str();
}

}  // namespace

std::vector<std::string> KXDefaultDataProblems(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company,
    const std::shared_ptr<QELtvuiCOM::IApplication>& application, long language) {
  const auto types = KXDeprTypesToCheck(company);
  const auto year = KXTodaysFiscalYear(company);
  CKXAccountDetermination determinations(application, company, false);
  CKXAssetClasses classes(company, CKXLanguage("EN"), CKXCountry(company->Country()));
  std::vector<std::string> problems;
  // A move that does not return S_OK ends the walk, and the problems found so far are still
  // returned.
  for (HRESULT moved = classes.First(); moved == S_OK && !classes.EoF(); moved = classes.Next()) {
    const std::string code = classes.GetItemCode();
    std::vector<std::string> ofClass;
    // Repeats are dropped within one class only; the text carries the class code, so two classes
    // sharing a bad determination give a line each.
    const auto note = [&](const std::string& line) {
      if (!line.empty() && std::find(ofClass.begin(), ofClass.end(), line) == ofClass.end())
        ofClass.push_back(line);
    };
    if (const auto missing = KXMissingDeprTypeOfClass(classes, *types))
      note(KXMissingClassDeprTypeText(language, *missing, code));
    if (const auto notValid = KXClassDeprTypeNotValidIn(classes, *types, *year))
      note(KXClassDeprTypeNotValidText(language, company, *notValid, code, *year));
    for (int i = 0; i < classes.GetEvalParamsCount(); ++i) {
      CKXAssetClassesCntrEvalParams area;
      // Determination 0 means that the area names none, so there is nothing to look up.
      if (!classes.GetEvalParamsAt(i, area) || !area.GetActive() || area.GetAcctDetn() == 0)
        continue;
      note(
          DeterminationProblem(determinations, language, std::to_string(area.GetAcctDetn()), code));
    }
    problems.insert(problems.end(), ofClass.begin(), ofClass.end());
  }
  return problems;
}
