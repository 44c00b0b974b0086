// The numbers a job draws from number ranges while it holds the company's write lock for its
// whole run (the import): each range is read once, its numbers are handed out in memory, and
// each range whose numbers were taken is written once, when the job ends (Write, inside the
// job's transaction). No other writer can draw meanwhile; a failed Write fails the job, whose
// transaction then keeps nothing.
//
// A number is first looked at (Next) and taken only when the row that uses it was saved
// (Take): a number whose row was refused is handed out again, as a draw rolled back would be.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "addon/config/number_ranges.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

class CKXNumberRangeDraws {
 public:
  // Throws _com_error(E_OUTOFMEMORY) when the range object cannot be made.
  CKXNumberRangeDraws(const std::shared_ptr<QELtvbsCOM::ICompany>& company, long rangeType);
  ~CKXNumberRangeDraws();
  CKXNumberRangeDraws(const CKXNumberRangeDraws&) = delete;
  CKXNumberRangeDraws& operator=(const CKXNumberRangeDraws&) = delete;

  // The range as the job holds it (Next the number it hands out next); null when the company
  // has no such range.
  const CKXNumberRangesCntr* Range(long id);
  // The number the range hands out next; empty when there is no such range or it is used up.
  std::string Next(long id);
  // The number Next gave was used.
  void Take(long id);
  // Stores each range whose numbers were taken (its Next, marked in use).
  HRESULT Write();

 private:
  struct Held {
    CKXNumberRangesCntr range;
    bool taken = false;
  };

  CKXNumberRanges ranges_;
  std::map<long, std::unique_ptr<Held>> held_;  // by id; null: no such range
};
