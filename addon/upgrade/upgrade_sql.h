// The statements of the release conversions in the form of each database server type (2 and 5
// name tables bare, 5 quotes columns, 3 brackets tables with plain literals, every other type
// brackets tables with N'...' literals). Texts are escaped with the quoting helper.
#pragma once

#include <string>

// The assets that have planned depreciation, from `start` on (the restart point), in number
// order.
std::string AssetsWithPlanQuery(int serverType, const std::string& start);
// The end dates of the stored depreciation periods, newest row first.
std::string NewestPeriodEndQuery(int serverType);
// The last period of an asset's year and area with posted depreciation, as the first row.
std::string LastPostedPeriodQuery(int serverType, const std::string& asstNum,
                                  const std::string& fisYear, long area);
// Marks the periods up to `period` as taken over by depreciation runs.
std::string MarkTakenOverStatement(int serverType, const std::string& asstNum,
                                   const std::string& fisYear, long area, long period);
// Gives the text rows of `table` (with its "@") without a country the company's country.
std::string FillCountryStatement(int serverType, const std::string& table,
                                 const std::string& country);
// Deletes the text rows of `table` without a country whose id (`idField`) and language have a
// row of the company's country already (left by an earlier run of the conversion).
std::string RemoveCountrylessDuplicatesStatement(int serverType, const std::string& table,
                                                 const std::string& idField,
                                                 const std::string& country);
