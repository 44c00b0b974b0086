// The add-on object (one per process) and the small helpers every part of the add-on uses.
#pragma once

#include <memory>
#include <string>

#include "framework/addon.h"
#include "framework/log.h"

namespace QELtvbsCOM {
class ICompany;
}

class CKXFixedAssets : public CNQAddOn {
 public:
  // The connection string and the add-on's prefix ("KX").
  CKXFixedAssets(std::string connectionString, std::string prefix);
  ~CKXFixedAssets() override;

  // The next number of the range (range type, range id) as text: prefix, number, suffix.
  // Empty when no number can be drawn (the reason is logged); never throws.
  std::string GetNextNumberFromRange(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                     long rangeType, long rangeId);
};

// The add-on object of the process: set by the process entry while the object exists, null
// before and after. Not owning.
extern CKXFixedAssets* g_pFixedAssets;

// The logging context of the add-on's scopes: the one the framework's event sink of the add-on
// object keeps; 0 while there is no add-on object or no sink.
NQLogContext GetLogContext();

// "Y"/"N" flags as the tables store them: only "Y" is true (case-sensitive).
bool IsYes(const std::string& text);
std::string BoolToYesNo(bool value);
