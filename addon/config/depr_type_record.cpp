/*
 * Translates the coded fields of a depreciation type between stored texts and integer codes, and
 * holds the logic of the record that is more than a plain getter or setter. Both directions of a
 * translation search the same table, so a code and its text cannot disagree. The record part sets
 * the defaults of a new type and guards access to the five multilevel levels.
 */
#include "addon/config/depr_type_record.h"

#include <iterator>

#include "framework/text_cut.h"

namespace {

// One row of a code table, used in both directions; codes and texts must each be unique within a
// table, because the searches stop at the first match.
struct CodeText {
  int code;
  const char* text;
};

constexpr CodeText kPeriodControls[] = {
    {kxPeriodPR, "PR"},   {kxPeriodHY, "HY"},   {kxPeriodFY, "FY"},   {kxPeriodYR, "YR"},
    {kxPeriod6M, "6M"},   {kxPeriodSDB, "SDB"}, {kxPeriodEDB, "EDB"}, {kxPeriodFCP, "FCP"},
    {kxPeriodFNP, "FNP"}, {kxPeriodLPP, "LPP"}, {kxPeriodLCP, "LCP"}, {kxPeriodEL, "EL"},
};
constexpr CodeText kBases[] = {{kxBaseAPC, "APC"}, {kxBaseNBV, "NBV"}, {kxBasePRC, "PRC"}};
constexpr CodeText kDivisors[] = {
    {kxDivisorTUL, "TUL"}, {kxDivisorRL, "RL"}, {kxDivisorPRC, "PRC"}};
constexpr CodeText kSpecialMethods[] = {{kxSpecialAdditional, "1"}, {kxSpecialAlternative, "2"}};

// The caller supplies the value for an unknown text, because the tables differ in it: period
// controls fall back to PR, the others to 0.
template <std::size_t N>
int CodeOf(const CodeText (&table)[N], const std::string& text, int unknown) {
  for (const CodeText& entry : table) {
    if (text == entry.text) return entry.code;
  }
  return unknown;
}

template <std::size_t N>
std::string TextOf(const CodeText (&table)[N], int code, const char* unknown) {
  for (const CodeText& entry : table) {
    if (code == entry.code) return entry.text;
  }
  return unknown;
}

}  // namespace

// Unknown values do not survive a round trip here: code 0 is written as "00", and "00" is not in
// the table, so it is read back as 1 (PR).
int PeriodControlFromText(const std::string& text) {
  return CodeOf(kPeriodControls, text, kxPeriodPR);
}
std::string PeriodControlToText(int code) { return TextOf(kPeriodControls, code, "00"); }
// In contrast to the period controls, 0 is stable: it is written as "000", which matches no entry
// and is read back as 0. Divisors and special methods behave the same way.
int DeprBaseFromText(const std::string& text) { return CodeOf(kBases, text, 0); }
std::string DeprBaseToText(int code) { return TextOf(kBases, code, "000"); }
int DivisorFromText(const std::string& text) { return CodeOf(kDivisors, text, 0); }
std::string DivisorToText(int code) { return TextOf(kDivisors, code, "000"); }
int SpecialMethodFromText(const std::string& text) { return CodeOf(kSpecialMethods, text, 0); }
std::string SpecialMethodToText(int code) { return TextOf(kSpecialMethods, code, "0"); }
int SpecialMethodFromInt(int method) {
  return method == kxSpecialAdditional || method == kxSpecialAlternative ? method : 0;
}

// The whole record is replaced first, so fields not named below return to their initial values,
// including any field added later. The defaults come after that, so a cleared record differs from
// a newly constructed one, whose codes and method are 0.
void CKXDeprTypesCntr::Clear() {
  *this = CKXDeprTypesCntr();
  dp_meth_id_ = 1;
  rounding_ = true;
  per_acq1_ = per_acq2_ = per_ret_ = kxPeriodPR;
  acq_pr_typ_ = sub_pr_typ_ = rt_pr_typ_ = kxPeriodEDB;
  dpr_rt_mon_ = true;
  val_from_ = CNQDateTime("19000101");
  val_to_ = CNQDateTime("99991231");
  s_base_ = kxBaseAPC;
  s_divisor_ = kxDivisorRL;
  d_base_ = kxBaseNBV;
  m_base_.fill(kxBaseAPC);
  ma_dec_ba_ = true;
  sp_meth_ = kxSpecialAdditional;
}

// With level years 3, 2, 5, 0, 0 the running sums are 3, 5, 10, 10, 10. Year 3 gives level 0, year
// 4 gives level 1, year 10 gives level 2 and year 11 gives -1. A level of 0 years after the first
// does not raise the sum and so is never chosen. A year count of 0 gives level 0, so callers count
// years from 1.
int CKXDeprTypesCntr::GetLevelForYear(int yearCount) const {
  int years = 0;
  for (int level = 0; level < kLevels; ++level) {
    years += m_year_[static_cast<std::size_t>(level)];
    if (years >= yearCount) return level;
  }
  return -1;
}

std::string CKXDeprTypesCntr::GetDescShort() const { return CutToCharacters(desc_, 30); }

// An index outside the levels gives 0, which is none of the base codes; the -1 of GetLevelForYear
// can therefore be passed in without reading outside the array.
int CKXDeprTypesCntr::GetMBase(int level) const {
  return IsLevel(level) ? m_base_[static_cast<std::size_t>(level)] : 0;
}

void CKXDeprTypesCntr::SetMBase(int level, int code) {
  if (IsLevel(level)) m_base_[static_cast<std::size_t>(level)] = code;
}

int CKXDeprTypesCntr::GetMYear(int level) const {
  return IsLevel(level) ? m_year_[static_cast<std::size_t>(level)] : 0;
}

void CKXDeprTypesCntr::SetMYear(int level, int years) {
  if (IsLevel(level)) m_year_[static_cast<std::size_t>(level)] = years;
}

// The zero amount for an index outside the levels looks the same as a stored percentage of 0, so a
// caller that must tell them apart has to check the index first.
CNQCurrency CKXDeprTypesCntr::GetMPerc(int level) const {
  return IsLevel(level) ? m_perc_[static_cast<std::size_t>(level)] : CNQCurrency();
}

void CKXDeprTypesCntr::SetMPerc(int level, const CNQCurrency& value) {
  if (IsLevel(level)) m_perc_[static_cast<std::size_t>(level)] = value;
}
