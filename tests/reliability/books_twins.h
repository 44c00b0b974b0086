// Pieces apart are twins. Where the driver retires or transfers part of an asset, it holds beside
// it assets that had only the kept and only the moved pieces from the start, under the same
// documents in the same share (amounts scaled, the same type and life changes, write-downs
// scaled), and compares them after every later step: the part an asset keeps, and the part a
// receiving asset gets, hold and plan what their twin holds and plans (each special-depreciation
// pool, ordinary and unplanned depreciation, the book value, the plan of each period, the type,
// life and depreciation start), within the rounding of the amounts that make each value.
//
// The one exception: a type or life change of a year after a retirement of that year posted
// (the asset form changes the whole year, so the change is dated back before the retirement):
// the retirement keeps what it took, and the kept part then holds in that year only the bound
// that its give-back of special depreciation takes at most what the kept pieces hold of the
// year: each pool ends the year at least at what the kept twin held at its start.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "framework/date_time.h"
#include "reliability/books_check.h"
#include "reliability/books_jobs.h"

namespace books {

class DriverTwins {
 public:
  DriverTwins(DriverTools& tools, DriverJobs& jobs);

  // An asset of the driver's special classes (or of a straight-line class) bought in pieces
  // beside its twins, then by the draws one of: a partial retirement, then a type change to a
  // special type whose concession is over (in the retirement's year or the next); a partial
  // retirement and a type change to a special type of another pool (before or after it); in an
  // area that does not post, the year change, a partial transfer on the new year's first day
  // (then by the draws the year change made again), then retirements of a piece of the source
  // and of the receiver; a write-down of 20 to 60 % (and by the draws a change to a special
  // type) before a partial retirement. A type change brings by the draws a life change too.
  // The host is kept a year ahead, as its user opens years, so that twins meet year changes.
  std::string Split(const std::uint32_t* d);

  // Whether the asset is one of a pair of twins: the driver's other steps leave it alone (a
  // document only one of them gets parts them).
  bool Holds(const std::string& asset) const;
  bool HoldsAny() const { return !held_.empty(); }

  // Each pair of twins that differs beyond the rounding, or (the exception) breaks the bound.
  std::vector<Violation> Compare();

 private:
  // `twin` holds what `asset` holds times `share` / `of` up to the split; from the split on
  // (`splitYear` set) they are equal.
  struct Pair {
    std::string asset;
    std::string twin;
    long share = 1;
    long of = 1;
    int fromYear = 0;
    int splitYear = 0;
    CNQDateTime splitDate;
    bool received = false;     // `asset` received its values at the split (held nothing before)
    bool transferred = false;  // the split is a transfer, which takes effect from its day
    int boundYear = 0;         // the exception's year: the bound holds instead of equality
  };

  // The three assets bought; what happened.
  std::string BuyTrio(const std::string& itemCode, long pieces, long moved,
                      const CNQCurrency& price, const CNQDateTime& date);
  // The same write-down on the trio, in the share of their pieces.
  std::string WriteDownTrio(const std::string& type, const CNQCurrency& perPiece,
                            const CNQDateTime& date);
  // The same type change on the assets, and by the draw the same change of their life.
  std::string ChangeType(const std::vector<std::string>& assets, long area, const std::string& type,
                         std::uint32_t life);
  // The date, or the day after the runs' latest key date when that is later (a document dated
  // into a period a run posted may be refused for its later postings).
  CNQDateTime AfterTheRuns(const CNQDateTime& date);
  // The partial retirement of the moved pieces (dated after the runs): the kept twin pairs with
  // the asset from then on.
  std::string RetireMoved(const CNQDateTime& date);
  // The partial transfer of the moved pieces to a new asset on the year's first day.
  std::string TransferMoved(const std::string& itemCode);
  // The change of a type after the retirement of the same year: the bound holds.
  void MarkChangedAfterRetirement();

  std::vector<Violation> ComparePair(const Pair& pair);

  DriverTools& tools_;
  DriverJobs& jobs_;
  std::vector<Pair> pairs_;
  std::set<std::string> held_;
  // The trio of the step under way: the asset, its kept twin, its moved twin.
  std::string asset_, kept_, moved_, receiver_;
  long pieces_ = 0, movedPieces_ = 0;
};

}  // namespace books
