// The event hub's default-data operations: the installation flag U_SysInit of @KX_SMOD, the
// host item group 100 that the default asset classes use, and the choice of the default-data
// providers by the company's country. The hub (CKXDispatch) calls them with its company, its
// logging context, the company's country code and the user's ISO language id; the scopes
// carry the hub's names.
#pragma once

#include <memory>
#include <string>

#include "framework/log.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

class CKXDefaultAssetClassesBase;
class CKXDefaultDeprTypesBase;

// The flag's value; 0 when it cannot be read (the installation then runs again, adding only
// what is missing).
long GetSysInit(const std::shared_ptr<QELtvbsCOM::ICompany>& company, NQLogContext context);

// Sets the flag to 1: S_OK, the host's code of a failed call, 1 when no recordset is made.
HRESULT SetSysInit(const std::shared_ptr<QELtvbsCOM::ICompany>& company, NQLogContext context);

// Makes sure the host has item group 100: when it is missing, a group "Diriz Izovor" is added
// and renumbered to 100 by the number the host gave it, both in one transaction. S_OK; E_FAIL
// when the host refuses the group (logged); the host's code of any other failed call.
HRESULT CheckCompanyDefaultItemGroup(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                     NQLogContext context);

// The default-data set of a country code, compared whole and case-sensitive: "DE", "AT", "CH",
// "BE", "CA", "ES", "FI", "FR", "GB", "NL", "PT", "KR", "CN", "SG", "DK", "AU", "HU", "ZA" and
// "NO" have their own sets, "SE" has set "SV", "NZ" set "AU", any other code set "generic".
std::string DefaultSetOfCountry(const std::string& countryCode);

// The asset-class provider of the country's set, for the company and the user's ISO language
// id (the labels' language and, for the sets BE, CA and CH, the choice of names); null when it
// cannot be allocated. The caller owns it.
std::unique_ptr<CKXDefaultAssetClassesBase> CreateDefaultAssetClasses(
    const std::string& countryCode, const std::shared_ptr<QELtvbsCOM::ICompany>& company,
    const std::string& isoLanguage);

// The depreciation-type provider of the country's set, for the company and the user's ISO
// language id; null when it cannot be allocated. The caller owns it.
std::unique_ptr<CKXDefaultDeprTypesBase> CreateDefaultDeprTypes(
    const std::string& countryCode, const std::shared_ptr<QELtvbsCOM::ICompany>& company,
    const std::string& isoLanguage);
