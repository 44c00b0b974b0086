// The inventory numbers of the assets a company holds when an import pass begins, read at once
// when they are few enough (up to a bound the caller sets by the size of its file), so that a
// line needs no look-up of its own for a number no asset has. A number is kept as a hash of 32
// bits; a match says only that an asset may have the number, and the caller looks it up. The
// numbers compare as the column does (KXInventoryNumbers::Compared): trailing blanks do not
// count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/data/fwd.h"

class KXStoredInventoryNumbers {
 public:
  // Reads the numbers of the company's assets, at most `most` of them; with more, every number
  // may be an asset's.
  void Read(const std::shared_ptr<QELtvbsCOM::ICompany>& company, std::size_t most);
  // False only when no asset read has the number.
  bool MayHold(const std::string& number) const;

 private:
  bool read_ = false;
  std::vector<std::uint32_t> hashes_;  // sorted
};

// The inventory numbers of the assets, in the company's dialect (server type 2, 3, 5 or another).
std::string KXStoredInventoryNumbersStatement(int serverType);
