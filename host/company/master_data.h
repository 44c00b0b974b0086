// The seeding steps of a new company (see company_creator.h for what each one writes).
#pragma once

#include <string>

#include "host/data/fwd.h"

namespace host::company {

// Declares functions that each seed one kind of master data into the company passed by reference.
// What one step needs from elsewhere comes in as arguments: country profile, account roles, local
// currency, year. The two structs are only forward-declared, so code that reads their fields needs
// their definitions.
struct CountryProfile;
struct AccountRoles;

void SeedChartOfAccounts(QELtvbsCOM::ICompany& company, const std::string& country, bool segmented);
void SeedFiscalYears(QELtvbsCOM::ICompany& company, int year);
void SeedCurrencies(QELtvbsCOM::ICompany& company, const std::string& local_currency, int year);
void SeedVatGroups(QELtvbsCOM::ICompany& company, const CountryProfile& profile,
                   const AccountRoles& roles, int year);
void SeedSalesTax(QELtvbsCOM::ICompany& company, const AccountRoles& roles);
void SeedBusinessPartners(QELtvbsCOM::ICompany& company, const AccountRoles& roles,
                          const std::string& local_currency);
void SeedCostAccounting(QELtvbsCOM::ICompany& company);
void SeedItems(QELtvbsCOM::ICompany& company, const CountryProfile& profile);

}  // namespace host::company
