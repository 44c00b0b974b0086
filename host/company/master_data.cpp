/*
 * Fills the tables of a new company with its starting rows, by prepared inserts whose values come
 * from the country profile, the chart and the account roles. The functions share no state but the
 * database. They use plain INSERT with fixed keys, so each can run only once per company.
 * SeedCostAccounting updates accounts and therefore has to follow SeedChartOfAccounts. The schema
 * declares no foreign keys, so other links, such as a tax group's account, are not checked. The
 * year passed in is the middle one of the three that periods and rates cover.
 */
#include "host/company/master_data.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "host/company/chart_of_accounts.h"
#include "host/company/country_profiles.h"
#include "host/data/company.h"
#include "host/data/sqlite_statement.h"
#include "platform/ole_date.h"

namespace host::company {
namespace {

using data::Statement;
using QELtvbsCOM::ICompany;

// Fixed width with leading zeros makes text order equal date order: 2024, 7, 1 gives 20240701.
std::string DateText(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  return text;
}

std::string PeriodCode(int year, int month) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d", year, month);
  return text;
}

double RoundTo(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

// The location segment of every account of a segmented chart.
constexpr const char* kLocationSegment = "01";

}  // namespace

void SeedChartOfAccounts(ICompany& company, const std::string& country, bool segmented) {
  Statement insert(company,
                   "INSERT INTO OACT (AcctCode, AcctName, FormatCode, Postable, ActType, FatherNum,"
                   " Levels, segment_0, segment_1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (const AccountSeed& account : ChartOfAccounts(country)) {
    insert.Reset();
    insert.ClearBindings();
    insert.Bind(1, account.code).Bind(2, account.name);
    // Account 6000 gets the format code 600001 in a segmented chart and 6000 otherwise. AcctCode
    // stays 6000 in both, so a lookup by AcctCode need not know about segments.
    insert.Bind(3, segmented ? account.code + kLocationSegment : account.code);
    insert.Bind(4, account.postable ? "Y" : "N").Bind(5, std::string(1, account.type));
    if (account.father.empty())
      insert.BindNull(6);
    else
      insert.Bind(6, account.father);
    // Just two levels are told apart: an account with a father gets 2 even if that father has one
    // itself.
    insert.Bind(7, account.father.empty() ? 1 : 2).Bind(8, account.code);
    if (segmented)
      insert.Bind(9, kLocationSegment);
    else
      insert.BindNull(9);
    insert.Run();
  }
  // Without segments OASG stays empty. Otherwise its sizes 4 and 2 describe the joined format
  // code, 6000 and 01 in 600001, which has no separator to split it by.
  if (!segmented) return;
  Statement(company, "INSERT INTO OASG (AbsEntry, Name, Size, Type) VALUES (1, 'Account', 4, 'A')")
      .Run();
  Statement(company, "INSERT INTO OASG (AbsEntry, Name, Size, Type) VALUES (2, 'Location', 2, 'N')")
      .Run();
}

void SeedFiscalYears(ICompany& company, int year) {
  Statement category(company,
                     "INSERT INTO OACP (PeriodCat, Descr, SubType, PeriodNum, FinancYear)"
                     " VALUES (?, ?, 'M', 12, ?)");
  Statement period(company,
                   "INSERT INTO OFPR (AbsEntry, Code, Name, Category, SubNum, F_RefDate, T_RefDate,"
                   " F_DueDate, T_DueDate, F_TaxDate, T_TaxDate, PeriodStat)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'N')");
  // Runs on over all three years: for 2024, January 2023 is 1, January 2024 is 13 and December
  // 2025 is 36.
  int abs_entry = 0;
  for (int y = year - 1; y <= year + 1; ++y) {
    const std::string code = std::to_string(y);
    category.Reset();
    category.Bind(1, code).Bind(2, "Fiscal year " + code).Bind(3, DateText(y, 1, 1)).Run();
    for (int month = 1; month <= 12; ++month) {
      const std::string from = DateText(y, month, 1);
      const std::string to = DateText(y, month, platform::DaysInMonth(y, month));
      period.Reset();
      period.Bind(1, ++abs_entry).Bind(2, PeriodCode(y, month)).Bind(3, PeriodCode(y, month));
      period.Bind(4, code).Bind(5, month);
      // Fills the from/to pairs 6 and 7, 8 and 9, 10 and 11, so posting, due and tax dates all
      // have the month as their range.
      for (int column = 6; column <= 11; column += 2)
        period.Bind(column, from).Bind(column + 1, to);
      period.Run();
    }
  }
}

void SeedCurrencies(ICompany& company, const std::string& local_currency, int year) {
  Statement currency(company, "INSERT INTO OCRN (CurrCode, CurrName, Decimals) VALUES (?, ?, 2)");
  // Stays 1 for USD and for a code that KnownCurrencies lacks. The loop must finish before any
  // rate is computed, since the local currency may stand anywhere in the list; hence the two walks
  // over it.
  double local_value = 1.0;
  for (const CurrencySeed& seed : KnownCurrencies()) {
    currency.Reset();
    currency.Bind(1, seed.code).Bind(2, seed.name).Run();
    if (local_currency == seed.code) local_value = seed.usd_value;
  }
  Statement rate(company, "INSERT INTO ORTT (RateDate, Currency, Rate) VALUES (?, ?, ?)");
  // Both ends belong to the range. For 2024 that is 1096 days, so 14 foreign currencies give 15344
  // rows.
  const std::int32_t first = platform::DaysFromCivil(year - 1, 1, 1);
  const std::int32_t last = platform::DaysFromCivil(year + 1, 12, 31);
  for (const CurrencySeed& seed : KnownCurrencies()) {
    if (local_currency == seed.code) continue;
    for (std::int32_t day = first; day <= last; ++day) {
      const platform::DateParts parts = platform::CivilFromDays(day);
      // Months since January of the year before, from 0 to 35: with 2024, July 2024 gives 1 * 12 +
      // 7 - 1 = 18.
      const int month_index = (parts.year - (year - 1)) * 12 + parts.month - 1;
      // Local units for one foreign unit, rising each month by 0.1 % of the starting value and
      // level within a month. USD in a EUR company in July 2024 is 1 / 1.1 * 1.018, rounded to
      // 0.925455.
      const double value = RoundTo(seed.usd_value / local_value * (1.0 + 0.001 * month_index), 6);
      rate.Reset();
      rate.Bind(1, DateText(parts.year, parts.month, parts.day)).Bind(2, seed.code);
      rate.Bind(3, value).Run();
    }
  }
}

namespace {

struct VatGroupSeed {
  std::string code;
  std::string name;
  char category;
  std::string account;
  double old_rate;
  double rate;
  double surcharge;
  bool exempt;
  bool two_rates;
};

// OVTG holds the newest rate, VTG1 the dated ones. For DE and 2024 that is 19 in OVTG and, in
// VTG1, 17 from 20230101 and 19 from 20240701, so the rate of a given day has to come from VTG1.
// Without two_rates, old_rate is ignored and one dated row is written.
void InsertVatGroup(ICompany& company, const VatGroupSeed& group, int year) {
  Statement(company,
            "INSERT INTO OVTG (Code, Name, Category, Account, Rate, EquVatPr, Exempt)"
            " VALUES (?, ?, ?, ?, ?, ?, ?)")
      .Bind(1, group.code)
      .Bind(2, group.name)
      .Bind(3, std::string(1, group.category))
      .Bind(4, group.account)
      .Bind(5, group.rate)
      .Bind(6, group.surcharge)
      .Bind(7, group.exempt ? "Y" : "N")
      .Run();
  Statement rate(company, "INSERT INTO VTG1 (Code, EffecDate, Rate, EquVatPr) VALUES (?, ?, ?, ?)");
  rate.Bind(1, group.code).Bind(2, DateText(year - 1, 1, 1));
  rate.Bind(3, group.two_rates ? group.old_rate : group.rate).Bind(4, group.surcharge).Run();
  if (!group.two_rates) return;
  // Code and surcharge carry over from the first row, as just date and rate are bound anew.
  // Clearing the bindings here would store nulls for them.
  rate.Reset();
  rate.Bind(2, DateText(year, 7, 1)).Bind(3, group.rate).Run();
}

}  // namespace

void SeedVatGroups(ICompany& company, const CountryProfile& profile, const AccountRoles& roles,
                   int year) {
  // Codes are the key of OVTG, so a profile's groups must differ from each other and from ZEI, ZEO
  // and ZSI. These three keep one rate throughout, and ZSI alone has a surcharge, 0.5 beside its
  // 7.5.
  const std::vector<VatGroupSeed> groups = {
      {profile.purchase_vat_group, "Input tax", 'I', roles.input_tax, profile.old_vat_rate,
       profile.vat_rate, 0, false, true},
      {profile.sales_vat_group, "Output tax", 'O', roles.output_tax, profile.old_vat_rate,
       profile.vat_rate, 0, false, true},
      {"ZEI", "Input tax exempt", 'I', roles.input_tax, 0, 0, 0, true, false},
      {"ZEO", "Output tax exempt", 'O', roles.output_tax, 0, 0, 0, true, false},
      {"ZSI", "Input tax with surcharge", 'I', roles.input_tax, 7.5, 7.5, 0.5, false, false},
  };
  for (const VatGroupSeed& group : groups) InsertVatGroup(company, group, year);
}

namespace {

void InsertAuthorities(ICompany& company, const AccountRoles& roles) {
  // Position plus one is the AbsId, and the type numbers in the tables below repeat it, so
  // reordering this list would attach authorities to the wrong type.
  const char* types[] = {"GST", "PST", "HST", "QST"};
  Statement type(company, "INSERT INTO OSTT (AbsId, Name) VALUES (?, ?)");
  for (int i = 0; i < 4; ++i) {
    type.Reset();
    type.Bind(1, i + 1).Bind(2, types[i]).Run();
  }
  struct Authority {
    const char* code;
    int type;
    const char* name;
    double rate;
    std::string input;
    std::string output;
  };
  const Authority authorities[] = {
      {"GST", 1, "Goods and services tax", 5, roles.gst_input, roles.gst_output},
      {"BCPST", 2, "Provincial sales tax BC", 7, roles.pst_input, roles.pst_output},
      {"HST", 3, "Harmonized sales tax", 13, roles.hst_input, roles.hst_output},
      {"QST", 4, "Quebec sales tax", 9.975, roles.qst_input, roles.qst_output},
  };
  Statement insert(company,
                   "INSERT INTO OSTA (Code, Type, Name, Rate, PurchAcct, SalesAcct)"
                   " VALUES (?, ?, ?, ?, ?, ?)");
  for (const Authority& a : authorities) {
    insert.Reset();
    insert.Bind(1, a.code).Bind(2, a.type).Bind(3, a.name).Bind(4, a.rate);
    insert.Bind(5, a.input).Bind(6, a.output).Run();
  }
}

// The codes GST, HST, BC, QC and EX serve purchases and sales; each code with tax lines also
// exists for purchases only (suffix "I") and for sales only (suffix "O"), so a posting with
// such a code takes the input or the output account whatever its side.
void InsertSalesTaxCodes(ICompany& company) {
  // Each rate is the sum of the code's lines in the next table, and nothing checks it: BC is 5 + 7
  // = 12, QC is 5 + 9.975 = 14.975.
  const struct {
    const char* code;
    const char* name;
    double rate;
  } codes[] = {{"GST", "GST 5 %", 5},
               {"HST", "HST 13 %", 13},
               {"BC", "British Columbia GST + PST", 12},
               {"QC", "Quebec GST + QST", 14.975},
               {"EX", "Exempt", 0}};
  // Authority and type together name a row of OSTA, whose key is both. Line numbers start at 0
  // within each code.
  const struct {
    const char* code;
    int line;
    const char* authority;
    int type;
    double rate;
  } lines[] = {{"GST", 0, "GST", 1, 5},  {"HST", 0, "HST", 3, 13}, {"BC", 0, "GST", 1, 5},
               {"BC", 1, "BCPST", 2, 7}, {"QC", 0, "GST", 1, 5},   {"QC", 1, "QST", 4, 9.975}};
  const struct {
    const char* suffix;
    const char* name;
    const char* sales;
    const char* purchases;
  } uses[] = {{"", "", "Y", "Y"}, {"I", " (purchases)", "N", "Y"}, {"O", " (sales)", "Y", "N"}};
  Statement code(
      company,
      "INSERT INTO OSTC (Code, Name, Rate, ValidForAR, ValidForAP) VALUES (?, ?, ?, ?, ?)");
  Statement line(company,
                 "INSERT INTO STC1 (STCCode, Line_ID, STACode, STAType, EfctivRate)"
                 " VALUES (?, ?, ?, ?, ?)");
  // The three passes write 5 + 4 + 4 = 13 codes, as EX is left out of the suffixed ones, and 6
  // lines each, 18 in all.
  for (const auto& use : uses) {
    for (const auto& c : codes) {
      if (*use.suffix && c.rate == 0) continue;
      const std::string name = std::string(c.code) + use.suffix;
      code.Reset();
      code.Bind(1, name).Bind(2, std::string(c.name) + use.name).Bind(3, c.rate);
      code.Bind(4, use.sales).Bind(5, use.purchases).Run();
    }
    for (const auto& l : lines) {
      line.Reset();
      line.Bind(1, std::string(l.code) + use.suffix).Bind(2, l.line).Bind(3, l.authority);
      line.Bind(4, l.type).Bind(5, l.rate).Run();
    }
  }
}

}  // namespace

// Takes the place of SeedVatGroups for a profile with sales_tax set.
void SeedSalesTax(ICompany& company, const AccountRoles& roles) {
  InsertAuthorities(company, roles);
  InsertSalesTaxCodes(company);
}

void SeedBusinessPartners(ICompany& company, const AccountRoles& roles,
                          const std::string& local_currency) {
  struct Partner {
    const char* code;
    const char* name;
    char type;
    bool any_currency;
  };
  const Partner partners[] = {
      {"V1000", "Office Equipment Supplier", 'S', false},
      {"V2000", "Machinery Supplier", 'S', false},
      {"V3000", "Overseas Supplier", 'S', true},
      {"C1000", "Domestic Customer", 'C', false},
      {"C2000", "Asset Buyer", 'C', false},
      {"C3000", "Overseas Customer", 'C', true},
  };
  Statement insert(company,
                   "INSERT INTO OCRD (CardCode, CardName, CardType, DebPayAcct, Currency)"
                   " VALUES (?, ?, ?, ?, ?)");
  for (const Partner& p : partners) {
    insert.Reset();
    insert.Bind(1, p.code).Bind(2, p.name).Bind(3, std::string(1, p.type));
    // The control account follows the type: payables for 'S', receivables for the rest.
    insert.Bind(4, p.type == 'S' ? roles.payables : roles.receivables);
    insert.Bind(5, p.any_currency ? std::string("##") : local_currency).Run();
  }
}

// Needs the chart in place: the UPDATE at the end matches by AcctCode and changes nothing, without
// an error, for a code that OACT does not hold.
void SeedCostAccounting(ICompany& company) {
  const char* projects[][2] = {{"P001", "Headquarters"}, {"P002", "Plant"}, {"P003", "Research"}};
  for (const auto& p : projects) {
    Statement(company, "INSERT INTO OPRJ (PrjCode, PrjName) VALUES (?, ?)")
        .Bind(1, p[0])
        .Bind(2, p[1])
        .Run();
  }
  const char* rules[][2] = {
      {"ADMIN", "Administration"}, {"PROD", "Production"}, {"SALES", "Sales"}};
  for (const auto& r : rules) {
    Statement(company, "INSERT INTO OOCR (OcrCode, OcrName) VALUES (?, ?)")
        .Bind(1, r[0])
        .Bind(2, r[1])
        .Run();
  }
  // Ordinary depreciation and expense accounts carry default cost objects.
  Statement(company,
            "UPDATE OACT SET OverCode = 'ADMIN', Project = 'P001'"
            " WHERE AcctCode IN ('6000', '6200', '4830', '4930', '6220')")
      .Run();
}

// The keys 101, 01 and I0001 are repeated as literals across the statements here and must change
// together.
void SeedItems(ICompany& company, const CountryProfile& profile) {
  Statement(company, "INSERT INTO OITB (ItmsGrpCod, ItmsGrpNam) VALUES (101, 'Items')").Run();
  Statement(company, "INSERT INTO OWHS (WhsCode, WhsName) VALUES ('01', 'General warehouse')")
      .Run();
  Statement item(
      company,
      "INSERT INTO OITM (ItemCode, ItemName, ItmsGrpCod, VatGroupPu, VatGourpSa, TaxType)"
      " VALUES ('I0001', 'Office supplies', 101, ?, ?, ?)");
  // A sales-tax item has no VAT groups and overrides the TaxType default of 'Y'.
  if (profile.sales_tax) {
    item.BindNull(1).BindNull(2).Bind(3, "N");
  } else {
    item.Bind(1, profile.purchase_vat_group).Bind(2, profile.sales_vat_group).Bind(3, "Y");
  }
  item.Run();
  Statement(company, "INSERT INTO OITW (ItemCode, WhsCode) VALUES ('I0001', '01')").Run();
}

}  // namespace host::company
