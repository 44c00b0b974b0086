// The assets a depreciation run passes over: an asset whose area names a depreciation type that
// does not exist, or that has no depreciation start date, has no plan the run could post, while
// its cost stands in the register. The run cannot depreciate it and names it in its result and
// its log, with the area and the reason.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/data/fwd.h"

class CNQDateTime;

struct KXPassedOverAsset {
  std::string asset;
  int area = 0;
  // The type the area names that does not exist; empty: the type exists, the start date is
  // missing.
  std::string missingType;
};

// In the company's dialect: the assets of the year and area, in the order of their numbers,
// whose area names a type that does not exist or has no start date, that hold a cost in the
// area up to the key date (the year's opening cost and the live line items of the year), and
// none of whose period rows of the year and area plans an amount.
std::string KXPassedOverStatement(int serverType, const std::string& year, int area,
                                  const CNQDateTime& keyDate);
std::vector<KXPassedOverAsset> KXReadPassedOver(QELtvbsCOM::ICompany& company,
                                                const std::string& year, int area,
                                                const CNQDateTime& keyDate);

// One line naming the asset, its area and why the run passed it over, in the language.
std::string KXPassedOverText(long language, const KXPassedOverAsset& asset);

// The message of a run that succeeded: finished successfully, or, when it passed assets over,
// finished with warnings and a line per asset (the first kKXPassedOverShown, then how many
// more the log names).
inline constexpr std::size_t kKXPassedOverShown = 20;
std::string KXRunSucceededText(long language, long runId,
                               const std::vector<KXPassedOverAsset>& passedOver);
