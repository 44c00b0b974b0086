// Creating a company database: the host schema and the master data a company of a country
// starts with (chart of accounts, fiscal years with monthly posting periods, currencies and
// exchange rates, tax groups or sales-tax codes, business partners, projects, distribution
// rules, item group, warehouse).
//
// What a created company holds, for a company year Y:
// - fiscal years (period categories) Y-1, Y and Y+1, each with twelve monthly posting periods
//   "YYYY-MM", all unlocked;
// - the local currency of the country (EUR for an unsupported one), the system currency USD,
//   every currency of the supported countries, and one exchange rate per day from 1 January
//   Y-1 to 31 December Y+1 for every currency but the local one; the rates change on the
//   first of each month;
// - countries other than "CA": the country's purchase and sales VAT groups, each with the
//   old rate from 1 January Y-1 and the standard rate from 1 July Y; "ZEI"/"ZEO" tax-exempt
//   purchase/sales groups; "ZSI" a purchase group of 7.5 % plus a 0.5 % surcharge;
// - "CA": authorities GST (type 1, 5 %), BCPST (type 2, 7 %), HST (type 3, 13 %), QST (type 4,
//   9.975 %) and the codes GST, HST, BC (GST + BCPST), QC (GST + QST) and EX (no lines), valid
//   for purchases and sales, and the same codes but EX for purchases only (GSTI, HSTI, BCI,
//   QCI) and for sales only (GSTO, HSTO, BCO, QCO);
// - vendors V1000, V2000, V3000 (any currency) and customers C1000, C2000, C3000 (any
//   currency); projects P001..P003; distribution rules ADMIN, PROD, SALES (the ordinary
//   depreciation and expense accounts default to ADMIN and P001); item group 101 "Items"
//   (group 100 is left to the add-on); warehouse "01"; the item "I0001".
// - A segmented chart has two segments, the account number and the location "01": an
//   account's key stays its number, its FormatCode is number + "01", shown as "1130-01".
#pragma once

#include <string>

#include "host/data/company.h"

namespace host::company {

struct CompanyCreationOptions {
  std::string country;  // two letters (taken in upper case)
  int server_type = QELtvbsCOM::kDefaultServerType;
  int language = 3;  // host language number
  int year = 0;      // 0: the current year
  bool segmented = false;
  std::string name;  // empty: "Demo company <country>"
  std::string user = "manager";
};

// Creates the company file; fails (throws _com_error) when the file exists or the options are
// invalid. A failed creation leaves no file behind.
QELtvbsCOM::ICompanyPtr CreateCompany(const std::string& path,
                                      const CompanyCreationOptions& options);

}  // namespace host::company
