// Text bars for progress: the progress form's row of cells and the status-bar progress bar.
#pragma once

#include <string>

namespace host::console {

// "[#######........]": `filled` of `total` cells, clamped to 0..total.
std::string CellBar(int filled, int total);

// "[#####...............]  25%": value of maximum drawn with `cells` cells; a maximum of 0 or
// less shows an empty bar at 0%.
std::string PercentBar(long value, long maximum, int cells = 20);

}  // namespace host::console
