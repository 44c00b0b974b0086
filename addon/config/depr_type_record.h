// One depreciation type in memory (a row of @KX_CDPT with the one text row of @KX_CDPT1 that
// the reading collection joins to it) and the code tables of its coded fields.
//
// Units of the percentages: sPercent, dPercent, mPerc and spMaxPe hold fractions (a stored
// 12.5 is 0.125). SalvPerc and PerDpRev are read as stored (10 for 10 %) but written times
// 100, so a record about to be written holds them as fractions: every writer sets both before
// it writes. dFactor is a plain number.
#pragma once

#include <array>
#include <string>

#include "addon/config/depr_method.h"  // DeprMethodFromInt, DeprMethodToInt
#include "framework/currency.h"
#include "framework/date_time.h"
#include "framework/value_container.h"

// Period-control codes (PerAcq1, PerAcq2, PerRet, and the pro-rata types AcqPRTyp, SubPRTyp,
// RtPRTyp).
enum KXPeriodControlCode : int {
  kxPeriodPR = 1,    // pro rata: the pro-rata type decides
  kxPeriodHY = 2,    // half year
  kxPeriodFY = 3,    // fiscal year
  kxPeriodYR = 4,    // year
  kxPeriod6M = 5,    // six months
  kxPeriodSDB = 6,   // exact day (start)
  kxPeriodEDB = 7,   // exact day
  kxPeriodFCP = 8,   // first day of the current period
  kxPeriodFNP = 9,   // first day of the next period
  kxPeriodLPP = 10,  // last day of the prior period
  kxPeriodLCP = 11,  // last day of the current period
  kxPeriodEL = 12,   // retirement only after the end of the useful life
};

// Base codes (sBase, dBase, mBase): 1 acquisition value, 2 net book value, 3 percentage.
enum KXDeprBaseCode : int { kxBaseAPC = 1, kxBaseNBV = 2, kxBasePRC = 3 };
// Divisor codes (sDivisor): 1 total useful life, 2 remaining life, 3 percentage.
enum KXDivisorCode : int { kxDivisorTUL = 1, kxDivisorRL = 2, kxDivisorPRC = 3 };
// Special-depreciation methods (spMeth): 1 additional, 2 alternative.
enum KXSpecialMethodCode : int { kxSpecialAdditional = 1, kxSpecialAlternative = 2 };

// Code tables; texts compare exactly (case-sensitive).
int PeriodControlFromText(const std::string& text);  // unknown or empty text: 1 (PR)
std::string PeriodControlToText(int code);           // unknown code: "00"
int DeprBaseFromText(const std::string& text);       // unknown: 0
std::string DeprBaseToText(int code);                // unknown: "000"
int DivisorFromText(const std::string& text);        // unknown: 0
std::string DivisorToText(int code);                 // unknown: "000"
int SpecialMethodFromText(const std::string& text);  // unknown: 0
std::string SpecialMethodToText(int code);           // unknown: "0"
// 1 and 2 stay, anything else is 0.
int SpecialMethodFromInt(int method);

class CKXDeprTypesCntr : public Persistence::CNQValueContainer {
 public:
  static constexpr int kLevels = 5;

  void Assign(const CKXDeprTypesCntr& other) { *this = other; }
  // The defaults of a new type: method 1, rounding, PR/PR/PR with EDB pro-rata types,
  // depreciation in the month of retirement, valid 1900-01-01 to 9999-12-31, bases APC (NBV
  // for declining balance), divisor RL, multilevel bases APC, decreasing basis, special
  // method 1; texts empty, amounts 0, salvage value not included.
  void Clear();

  // The index of the first multilevel level at which the years of the levels up to it add up
  // to at least the year count; -1 when all five stay below it.
  int GetLevelForYear(int yearCount) const;
  // The description cut to 30 characters.
  std::string GetDescShort() const;

  std::string GetDprTypID() const { return dpr_typ_id_; }
  void SetDprTypID(const std::string& id) { dpr_typ_id_ = id; }
  std::string GetDefName() const { return def_name_; }
  void SetDefName(const std::string& name) { def_name_ = name; }
  std::string GetCountry() const { return country_; }
  void SetCountry(const std::string& country) { country_ = country; }
  std::string GetLang() const { return lang_; }
  void SetLang(const std::string& lang) { lang_ = lang; }
  std::string GetDesc() const { return desc_; }
  void SetDesc(const std::string& desc) { desc_ = desc; }
  int GetDpMethID() const { return dp_meth_id_; }
  void SetDpMethID(int method) { dp_meth_id_ = method; }
  CNQCurrency GetDeprTo() const { return depr_to_; }
  void SetDeprTo(const CNQCurrency& value) { depr_to_ = value; }
  bool GetRounding() const { return rounding_; }
  void SetRounding(bool rounding) { rounding_ = rounding; }
  int GetPerAcq1() const { return per_acq1_; }
  void SetPerAcq1(int code) { per_acq1_ = code; }
  int GetPerAcq2() const { return per_acq2_; }
  void SetPerAcq2(int code) { per_acq2_ = code; }
  int GetPerRet() const { return per_ret_; }
  void SetPerRet(int code) { per_ret_ = code; }
  int GetAcqPRTyp() const { return acq_pr_typ_; }
  void SetAcqPRTyp(int code) { acq_pr_typ_ = code; }
  int GetSubPRTyp() const { return sub_pr_typ_; }
  void SetSubPRTyp(int code) { sub_pr_typ_ = code; }
  int GetRtPRTyp() const { return rt_pr_typ_; }
  void SetRtPRTyp(int code) { rt_pr_typ_ = code; }
  bool GetDprRtMon() const { return dpr_rt_mon_; }
  void SetDprRtMon(bool value) { dpr_rt_mon_ = value; }
  CNQCurrency GetPerDpRev() const { return per_dp_rev_; }
  void SetPerDpRev(const CNQCurrency& value) { per_dp_rev_ = value; }
  CNQDateTime GetValFrom() const { return val_from_; }
  void SetValFrom(const CNQDateTime& date) { val_from_ = date; }
  CNQDateTime GetValTo() const { return val_to_; }
  void SetValTo(const CNQDateTime& date) { val_to_ = date; }
  // The type may be used from `from` to `to`: its validity holds both days.
  bool IsValidFor(const CNQDateTime& from, const CNQDateTime& to) const {
    return val_from_ <= from && val_to_ >= to;
  }
  bool GetInclude() const { return include_; }
  void SetInclude(bool include) { include_ = include; }
  CNQCurrency GetSalvPerc() const { return salv_perc_; }
  void SetSalvPerc(const CNQCurrency& value) { salv_perc_ = value; }
  int GetsBase() const { return s_base_; }
  void SetsBase(int code) { s_base_ = code; }
  int GetsDivisor() const { return s_divisor_; }
  void SetsDivisor(int code) { s_divisor_ = code; }
  CNQCurrency GetsPercent() const { return s_percent_; }
  void SetsPercent(const CNQCurrency& value) { s_percent_ = value; }
  int GetdBase() const { return d_base_; }
  void SetdBase(int code) { d_base_ = code; }
  CNQCurrency GetdPercent() const { return d_percent_; }
  void SetdPercent(const CNQCurrency& value) { d_percent_ = value; }
  CNQCurrency GetdFactor() const { return d_factor_; }
  void SetdFactor(const CNQCurrency& value) { d_factor_ = value; }
  std::string GetdAltDTyp() const { return d_alt_d_typ_; }
  void SetdAltDTyp(const std::string& id) { d_alt_d_typ_ = id; }
  // Multilevel levels by index 0 to 4; another index reads 0 and changes nothing.
  int GetMBase(int level) const;
  void SetMBase(int level, int code);
  int GetMYear(int level) const;
  void SetMYear(int level, int years);
  CNQCurrency GetMPerc(int level) const;
  void SetMPerc(int level, const CNQCurrency& value);
  bool GetmaDecBa() const { return ma_dec_ba_; }
  void SetmaDecBa(bool value) { ma_dec_ba_ = value; }
  int GetspMeth() const { return sp_meth_; }
  void SetspMeth(int method) { sp_meth_ = method; }
  int GetspConcP() const { return sp_conc_p_; }
  void SetspConcP(int years) { sp_conc_p_ = years; }
  CNQCurrency GetspMaxPe() const { return sp_max_pe_; }
  void SetspMaxPe(const CNQCurrency& value) { sp_max_pe_ = value; }
  std::string GetspAdDpr() const { return sp_ad_dpr_; }
  void SetspAdDpr(const std::string& id) { sp_ad_dpr_ = id; }
  std::string GetspAlDpr() const { return sp_al_dpr_; }
  void SetspAlDpr(const std::string& id) { sp_al_dpr_ = id; }
  std::string GetDeprTpID() const { return depr_tp_id_; }
  void SetDeprTpID(const std::string& pool) { depr_tp_id_ = pool; }

 private:
  static bool IsLevel(int level) { return level >= 0 && level < kLevels; }

  std::string dpr_typ_id_;
  std::string def_name_;
  std::string country_;
  std::string lang_;
  std::string desc_;
  int dp_meth_id_ = 0;
  CNQCurrency depr_to_;
  bool rounding_ = false;
  int per_acq1_ = 0;
  int per_acq2_ = 0;
  int per_ret_ = 0;
  int acq_pr_typ_ = 0;
  int sub_pr_typ_ = 0;
  int rt_pr_typ_ = 0;
  bool dpr_rt_mon_ = false;
  CNQCurrency per_dp_rev_;
  CNQDateTime val_from_;
  CNQDateTime val_to_;
  bool include_ = false;
  CNQCurrency salv_perc_;
  int s_base_ = 0;
  int s_divisor_ = 0;
  CNQCurrency s_percent_;
  int d_base_ = 0;
  CNQCurrency d_percent_;
  CNQCurrency d_factor_;
  std::string d_alt_d_typ_;
  std::array<int, kLevels> m_base_{};
  std::array<int, kLevels> m_year_{};
  std::array<CNQCurrency, kLevels> m_perc_{};
  bool ma_dec_ba_ = false;
  int sp_meth_ = 0;
  int sp_conc_p_ = 0;
  CNQCurrency sp_max_pe_;
  std::string sp_ad_dpr_;
  std::string sp_al_dpr_;
  std::string depr_tp_id_;
};
