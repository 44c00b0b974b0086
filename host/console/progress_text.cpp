/*
 * Draws progress as text: PercentBar reduces a value to whole percent and has CellBar draw the
 * cells.
 */
#include "host/console/progress_text.h"

#include <algorithm>

namespace host::console {

std::string CellBar(int filled, int total) {
  // Must come first: clamp needs an upper bound not below 0.
  total = std::max(total, 0);
  filled = std::clamp(filled, 0, total);
  std::string bar = "[";
  bar.append(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(total - filled), '.');
  bar += ']';
  return bar;
}

std::string PercentBar(long value, long maximum, int cells) {
  long percent = 0;
  if (maximum > 0) percent = std::clamp(value, 0L, maximum) * 100 / maximum;
  // Both divisions round down: 1 of 3 is 33%, which fills 6 of 20 cells.
  const int filled = static_cast<int>(percent * cells / 100);
  std::string text = CellBar(filled, cells) + " ";
  const std::string number = std::to_string(percent);
  // Pads the number to three digits so the line length stays the same up to 100%.
  text.append(3 - std::min<std::size_t>(3, number.size()), ' ');
  text += number + "%";
  return text;
}

}  // namespace host::console
