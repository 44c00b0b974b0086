// Number ranges (@KX_CNUM): the intervals that asset numbers, asset document numbers and
// depreciation run numbers are drawn from.
//
// A range is (range type, id) with an interval First..Last, the Next number to hand out, an
// optional prefix and suffix, and the ReadOnly flag that marks it in use once a number was
// drawn. Range types: 1 asset master data, 2 asset transactions, 3 depreciation runs.
//
// Drawing hands out Next and stores Next + 1; the number equal to Last is never handed out
// (a range with Next == Last is exhausted). A draw is one transaction that starts before the
// range is read, so two processes drawing from one range never get the same number.
#pragma once

#include <memory>
#include <string>

#include "addon/base/field_list.h"
#include "framework/business_object.h"
#include "framework/log.h"
#include "framework/persistent_collection_cache.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

// Range types (U_Key).
enum KXNumberRangeType : int {
  kxRangeUnknown = 0,
  kxRangeMasterData = 1,
  kxRangeTransaction = 2,
  kxRangeDepreciationRun = 3,
};

// One row of @KX_CNUM.
class CKXNumberRangesCntr : public Persistence::CNQValueContainer {
 public:
  CKXNumberRangesCntr() { Clear(); }

  // Copies every member.
  void Assign(const CKXNumberRangesCntr& other) { *this = other; }
  // Key 1, numbers 0, texts empty, ReadOnly false.
  void Clear();

  int GetKey() const { return key_; }
  void SetKey(int key) { key_ = key; }
  int GetID() const { return id_; }
  void SetID(int id) { id_ = id; }
  std::string GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  int GetFirst() const { return first_; }
  void SetFirst(int first) { first_ = first; }
  int GetLast() const { return last_; }
  void SetLast(int last) { last_ = last; }
  int GetNext() const { return next_; }
  void SetNext(int next) { next_ = next; }
  std::string GetPrefix() const { return prefix_; }
  void SetPrefix(const std::string& prefix) { prefix_ = prefix; }
  std::string GetSuffix() const { return suffix_; }
  void SetSuffix(const std::string& suffix) { suffix_ = suffix; }
  bool GetReadOnly() const { return read_only_; }
  void SetReadOnly(bool readOnly) { read_only_ = readOnly; }

 private:
  int key_ = kxRangeMasterData;
  int id_ = 0;
  std::string name_;
  int first_ = 0;
  int last_ = 0;
  int next_ = 0;
  std::string prefix_;
  std::string suffix_;
  bool read_only_ = false;
};

// The ranges of one range type, cached (record cache "CKXNumberRangesPCol"). Every key it
// builds is (U_Key = its range type, U_ID = id), except UpdateRange, which takes both from the
// container.
class CKXNumberRangesPCol
    : public TKXFieldListPCol<CKXNumberRangesCntr,
                              Persistence::CNQPersistentCollection_CacheBased> {
 public:
  CKXNumberRangesPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company, int rangeType);
  ~CKXNumberRangesPCol() override;

  KXFieldList<CKXNumberRangesCntr> Fields() const override;

  // Clears the container and fills it with the stored range; false when there is none.
  bool FindRange(int id, CKXNumberRangesCntr& range);
  bool ExistsRange(int id);
  // Writes; a failure throws CNQPersistenceException.
  void AddRange(const CKXNumberRangesCntr& range);
  void UpdateRange(const CKXNumberRangesCntr& range);
  void DeleteRange(int id);

  int GetRangeType() const { return range_type_; }

 private:
  Persistence::TyFieldValues KeyOf(int id) const;

  int range_type_;
};

// The business object of the ranges of one type.
class CKXNumberRanges : public Persistence::CNQBusinessObjectBrowser {
 public:
  // Throws _com_error(E_OUTOFMEMORY) when collection or container cannot be made.
  CKXNumberRanges(const std::shared_ptr<QELtvbsCOM::ICompany>& company, long rangeType);
  ~CKXNumberRanges() override;

  void GetData(CKXNumberRangesCntr& range) const;
  HRESULT SetData(const CKXNumberRangesCntr& range);
  // The range of the object's type and the id; E_FAIL (container cleared) when there is none.
  HRESULT Goto(long id);
  HRESULT Refresh();
  // Each one transaction; afterwards the current range shows the stored row. Delete refuses
  // a range in use (E_FAIL) and then moves to the first range.
  HRESULT Add();
  HRESULT Update();
  HRESULT Delete();

  // Draws the next number of the range: prefix, number, suffix into `number` (set only on
  // success). E_FAIL when the range is missing or exhausted.
  HRESULT GetNextNumberFromRange(long id, std::string& number);
  // True when another range of this type with equal prefix and suffix overlaps first..last.
  // Moves the object: it stays on the overlapping range, or past the last one.
  bool CheckOverlap(long id, long first, long last, const std::string& prefix,
                    const std::string& suffix);
  // Characters of the number's decimal text, the prefix and the suffix.
  static long GetNumberLength(long number, const std::string& prefix, const std::string& suffix);
  // Whether the range has a number to hand out (Next below Last).
  static bool HasNumber(const CKXNumberRangesCntr& range);
  // The number Next of the range as text: prefix, number, suffix.
  static std::string NextNumberText(const CKXNumberRangesCntr& range);

 private:
  CKXNumberRangesCntr& Cntr() const;
  CKXNumberRangesPCol& PCol() const;
  // The steps of a draw inside its transaction.
  HRESULT DrawNumber(const CLogScope& scope, long id, std::string& drawn);
};

// The next number of the range (range type, range id) as text: prefix, number, suffix. Empty
// when no number can be drawn (the reason is logged under the add-on object's scope name);
// never throws.
std::string KXGetNextNumberFromRange(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                     long rangeType, long rangeId);
