// The company the driver works on: a company of the company tool with the add-on's base tables
// and fiscal year 2024 (the host has 2023 to 2025, or to 2026 with SetHostYearsAfter(2)). In "DE" two account determinations with
// every posting account, a linear type and two asset classes; in the other countries (and in
// "DE-defaults", a German company) the country's default asset classes and depreciation types
// as the add-on installs them, with one account determination per determination they name.
// In "DE" two more classes take straight-line types with a salvage value of 10 % of the cost,
// one out of the depreciation basis and one in it.
// A company's name is its country, followed by "+quarters" or "+13" for a host calendar of
// four quarters or of thirteen periods (twelve of four weeks from 1 January, the thirteenth to
// 31 December) instead of months. Made once per name as a template file and copied for every
// run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/data/company.h"

namespace books {

// A German company of the default data.
inline constexpr const char* kGermanDefaults = "DE-defaults";

// The countries of the driver's companies; the first is the hand-made German company.
const std::vector<std::string>& Countries();

// The name of a seed's company: its country, then its calendar (seeds below the number of
// countries keep months).
std::string CountryOfSeed(std::uint64_t seed);

// Makes the template company of the name at `path` (replacing what is there); throws when it
// cannot.
void MakeTemplateCompany(const std::string& path, const std::string& country = "DE");

// Adds the add-on's fiscal year of the calendar year, open, as the fiscal-year form does; false
// when it is not stored.
bool AddFiscalYear(const std::shared_ptr<QELtvbsCOM::ICompany>& company, int year);

// The host's years after the driver's first that a template gets: 1 (the default), or 2 for
// the forecast's comparison with the plan of the next two years (books_forecast_plan.h).
void SetHostYearsAfter(int years);
int HostYearsAfter();

// Opens the host's year and its periods in the calendar of the year before (months, quarters or
// thirteen periods) with the exchange rates of the year before, as the host's user opens a new
// year; false when the host has the year
// already or no year before it.
bool OpenHostYear(QELtvbsCOM::ICompany& company, int year);

// Copies the template to `path` (removing the journal files of an earlier copy).
void CopyCompany(const std::string& templatePath, const std::string& path);

std::shared_ptr<QELtvbsCOM::ICompany> OpenCompany(const std::string& path);

}  // namespace books
