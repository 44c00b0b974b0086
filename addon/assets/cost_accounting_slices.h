// Cost-accounting time slices: consecutive date ranges in which the project and distribution
// rule of the two accounts of a posting stay the same, and the split of amounts over them in
// proportion to their days.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/currency.h"
#include "framework/date_time.h"

// One slice; the first side is the first account of a posting, the second side the other.
struct CostAccountingPair {
  CostAccountingPair() = default;
  CostAccountingPair(const CNQDateTime& frmDate, const CNQDateTime& toDate,
                     const std::string& prjCode, const std::string& ocrCode,
                     const std::string& prjCode2, const std::string& ocrCode2)
      : FrmDate(frmDate),
        ToDate(toDate),
        PrjCode(prjCode),
        OCRCode(ocrCode),
        PrjCode2(prjCode2),
        OCRCode2(ocrCode2) {}

  CNQDateTime FrmDate;
  CNQDateTime ToDate;
  std::string PrjCode;
  std::string OCRCode;
  CNQCurrency Amount;
  std::string PrjCode2;
  std::string OCRCode2;
  CNQCurrency Amount2;
};

// The two accounts' own codes (their project and distribution rule, where asked for), which
// stand where an asset assigns none.
struct KXCostAccountingDefaults {
  std::string project;
  std::string project2;
  std::string rule;
  std::string rule2;
};

// Slices in order of time. A list built from assignments is contiguous and covers its range.
class CostAccountingPairArray {
 public:
  long GetCount() const { return static_cast<long>(pairs_.size()); }
  CostAccountingPair& operator[](long index) { return pairs_.at(static_cast<std::size_t>(index)); }
  const CostAccountingPair& operator[](long index) const {
    return pairs_.at(static_cast<std::size_t>(index));
  }
  CostAccountingPair& GetAt(long index) { return (*this)[index]; }
  void RemoveAll() { pairs_.clear(); }
  void Add(const CostAccountingPair& pair) { pairs_.push_back(pair); }
  void InsertAt(long index, const CostAccountingPair& pair);
  void SetSize(long count) { pairs_.resize(static_cast<std::size_t>(count)); }

  // Splits the amounts over the source's slices (first amount rounded to 2 decimals, second
  // likewise, each remainder on the last slice) and appends them; the first of them extends
  // this list's last slice when their codes agree. 1 when the source is empty, else 0.
  int SplitAndAppend(const CNQCurrency& amount, const CNQCurrency& amount2,
                     CostAccountingPairArray& source);
  // 1 when no target is given, else 0.
  int CopyTo(CostAccountingPairArray* target) const;
  void Copy(const CostAccountingPairArray& other) { pairs_ = other.pairs_; }
  // One slice per project and rule of the chosen side, with that side's amounts summed.
  int AccumulateInto(CostAccountingPairArray& target, bool firstSide) const;

 private:
  void Split(const CNQCurrency& amount, const CNQCurrency& amount2);

  std::vector<CostAccountingPair> pairs_;
};

// Overlays one assignment valid from..to on the slices: where it applies, the given project
// and/or rule replace both sides' codes; slices are split at its bounds.
void InsertAssignmentIntoPairArray(CostAccountingPairArray& list, CNQDateTime from,
                                   const CNQDateTime& to, const std::optional<std::string>& project,
                                   const std::optional<std::string>& rule);

// An asset's assignment to a project or a distribution rule, valid from..to.
struct KXCostAccountingAssignment {
  CNQDateTime from;
  CNQDateTime to;
  std::string code;
};

// The slices of from..to for two accounts: their own codes, overlaid by each of the asset's
// assignments (in the order of their positions) that overlaps the range (by day) and does not
// give both accounts' own code. A null list is one not asked for.
void KXCostAccountingSlices(const CNQDateTime& from, const CNQDateTime& to,
                            const KXCostAccountingDefaults& defaults,
                            const std::vector<KXCostAccountingAssignment>* projects,
                            const std::vector<KXCostAccountingAssignment>* rules,
                            CostAccountingPairArray& list);
