/*
 * Maps rows of @KX_CNUM to value containers and builds reading, writing, deleting and drawing on
 * top of them. A business object holds one collection bound to a single range type and one current
 * container; Goto fills that container, and Add, Update and Delete start from it. Writes run
 * inside KXWriteInTransaction. A draw locates the range, tests it, forms the text and stores the
 * raised Next within one such transaction. The free function at the end makes a temporary object
 * for one draw and reports failure as an empty text.
 */
#include "addon/config/number_ranges.h"

#include <exception>
#include <memory>
#include <string>

#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "framework/conditions.h"
#include "framework/log.h"

using Persistence::CConditions;
using Persistence::TyFieldValues;

namespace {

constexpr const char* kTable = "@KX_CNUM";
constexpr const char* kCollectionClass = "CKXNumberRangesPCol";

// Range types other than 1, 2 and 3 read as 0.
int RangeTypeOf(int stored) {
  // The check relies on the enum values being consecutive. A new type above 3 needs the upper
  // bound moved, or its rows come back with key 0 and UpdateRange then addresses key 0.
  return stored >= kxRangeMasterData && stored <= kxRangeDepreciationRun ? stored : kxRangeUnknown;
}

// Characters of a UTF-8 text (continuation bytes do not count).
long CharacterCount(const std::string& text) {
  long count = 0;
  for (const char c : text) {
    // Continuation bytes have the top bits 10, which the mask isolates: "é" is C3 A9, where C3 is
    // counted and A9 is not, giving 1.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CKXNumberRangesCntr

void CKXNumberRangesCntr::Clear() {
  // The key returns to 1 whatever type the collection reads, so a cleared container that is filled
  // for type 2 or 3 needs its key set as well.
  key_ = kxRangeMasterData;
  id_ = 0;
  name_.clear();
  first_ = 0;
  last_ = 0;
  next_ = 0;
  prefix_.clear();
  suffix_.clear();
  read_only_ = false;
}

// ---------------------------------------------------------------------------------------------
// CKXNumberRangesPCol

CKXNumberRangesPCol::CKXNumberRangesPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                         int rangeType)
    : range_type_(rangeType) {
  Connect(company, kTable, true, kCollectionClass);
  SetCorrelationName("A");
  SetKeysOnly(false);
  GetLoadParameter().SetKeyFields({"U_Key", "U_ID"});
  // Limits the collection to its own range type, so walking it in CheckOverlap does not compare
  // ranges of different types.
  std::unique_ptr<CConditions> conditions = GetConditionsFromKeyFields(
      Persistence::TyFieldConditions{{"U_Key", Persistence::nqCondEqual, _variant_t(range_type_)}});
  GetLoadParameter().SetConditions(conditions.get());
  CConditions::Remove(conditions);
  GetLoadParameter().SetPrefetchKeys(2, nullptr, 100001);
}

CKXNumberRangesPCol::~CKXNumberRangesPCol() = default;

namespace {

using RangeRow = CKXNumberRangesCntr;
using RangeFields = KXFields<RangeRow>;
// Ties each column to a getter and a setter of the container. A new stored member needs an entry
// here as well as a reset in Clear.
constexpr RangeFields::Field kRangeFields[] = {
    RangeFields::Column<KXReadConverted<KXInt, RangeTypeOf>, &RangeRow::GetKey, &RangeRow::SetKey>(
        "U_Key"),
    RangeFields::Column<KXInt, &RangeRow::GetID, &RangeRow::SetID>("U_ID"),
    RangeFields::Column<KXText, &RangeRow::GetName, &RangeRow::SetName>("U_Name"),
    RangeFields::Column<KXInt, &RangeRow::GetFirst, &RangeRow::SetFirst>("U_First"),
    RangeFields::Column<KXInt, &RangeRow::GetLast, &RangeRow::SetLast>("U_Last"),
    RangeFields::Column<KXInt, &RangeRow::GetNext, &RangeRow::SetNext>("U_Next"),
    RangeFields::Column<KXText, &RangeRow::GetPrefix, &RangeRow::SetPrefix>("U_Prefix"),
    RangeFields::Column<KXText, &RangeRow::GetSuffix, &RangeRow::SetSuffix>("U_Suffix"),
    RangeFields::Column<KXYesNo, &RangeRow::GetReadOnly, &RangeRow::SetReadOnly>("U_ReadOnly"),
};

}  // namespace

KXFieldList<CKXNumberRangesCntr> CKXNumberRangesPCol::Fields() const { return kRangeFields; }

TyFieldValues CKXNumberRangesPCol::KeyOf(int id) const {
  return {{"U_Key", _variant_t(range_type_)}, {"U_ID", _variant_t(id)}};
}

bool CKXNumberRangesPCol::FindRange(int id, CKXNumberRangesCntr& range) {
  // Clearing first means a miss leaves default values and not those of the range read before.
  range.Clear();
  return FindByKey(KeyOf(id), range);
}

bool CKXNumberRangesPCol::ExistsRange(int id) { return ExistsInCache(KeyOf(id)); }

void CKXNumberRangesPCol::AddRange(const CKXNumberRangesCntr& range) { Add(range); }

void CKXNumberRangesPCol::UpdateRange(const CKXNumberRangesCntr& range) {
  // The row is addressed by what the container holds: after Goto(5) and a changed id of 7, an
  // update goes to row 7, not row 5.
  Update({{"U_Key", _variant_t(range.GetKey())}, {"U_ID", _variant_t(range.GetID())}}, range);
}

void CKXNumberRangesPCol::DeleteRange(int id) { Remove(KeyOf(id)); }

// ---------------------------------------------------------------------------------------------
// CKXNumberRanges

CKXNumberRanges::CKXNumberRanges(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                 long rangeType)
    : CNQBusinessObjectBrowser(company) {
  CLogBase<CReturnValue<void>> scope("CKXNumberRanges::CKXNumberRanges", GetLogContext(), false);
  KXAttachCollectionAndContainer(
      *this, scope,
      [&] { return std::make_unique<CKXNumberRangesPCol>(company, static_cast<int>(rangeType)); },
      [] { return std::make_unique<CKXNumberRangesCntr>(); });
}

CKXNumberRanges::~CKXNumberRanges() = default;

CKXNumberRangesCntr& CKXNumberRanges::Cntr() const {
  // The unchecked cast holds because the constructor attaches exactly this container type; the
  // same goes for PCol.
  return *static_cast<CKXNumberRangesCntr*>(getCntr());
}

CKXNumberRangesPCol& CKXNumberRanges::PCol() const {
  return *static_cast<CKXNumberRangesPCol*>(getPCol());
}

void CKXNumberRanges::GetData(CKXNumberRangesCntr& range) const {
  CLogBase<CReturnValue<void>> scope("CKXNumberRanges::GetData", GetLogContext(), false);
  range.Assign(Cntr());
}

HRESULT CKXNumberRanges::SetData(const CKXNumberRangesCntr& range) {
  CLogBase<CReturnValue<long>> scope("CKXNumberRanges::SetData", GetLogContext(), false, S_OK);
  // Changes only the container in memory; Add or Update must follow to store it.
  Cntr().Assign(range);
  return scope.GetReturnValue();
}

HRESULT CKXNumberRanges::Goto(long id) {
  CLogBase<CReturnValue<long>> scope("CKXNumberRanges::Goto", GetLogContext(), false, S_OK);
  bool found = false;
  const HRESULT thrown =
      KXCatchDataErrors(scope, [&] { found = PCol().FindRange(static_cast<int>(id), Cntr()); });
  // A thrown read error may come after the container was partly filled, so it is cleared again; a
  // plain miss was already cleared by FindRange.
  if (FAILED(thrown)) {
    Cntr().Clear();
    return scope.SetReturnValue(thrown);
  }
  return scope.SetReturnValue(found ? S_OK : E_FAIL);
}

HRESULT CKXNumberRanges::Refresh() {
  CLogBase<CReturnValue<long>> scope("CKXNumberRanges::Refresh", GetLogContext(), false, S_OK);
  return scope.SetReturnValue(CNQBusinessObjectBrowser::Refresh());
}

HRESULT CKXNumberRanges::Add() {
  CLogBase<CReturnValue<long>> scope("CKXNumberRanges::Add", GetLogContext(), false, S_OK);
  // Kept before the write because the read-back replaces the container's contents.
  const long id = Cntr().GetID();
  const HRESULT result = KXWriteInTransaction(*this, scope, [&] {
    PCol().AddRange(Cntr());
    return S_OK;
  });
  // The results of Refresh and Goto are not passed on: the return value speaks for the write
  // alone.
  if (SUCCEEDED(result)) {
    Refresh();
    Goto(id);
  }
  return scope.SetReturnValue(result);
}

HRESULT CKXNumberRanges::Update() {
  CLogBase<CReturnValue<long>> scope("CKXNumberRanges::Update", GetLogContext(), false, S_OK);
  const long id = Cntr().GetID();
  const HRESULT result = KXWriteInTransaction(*this, scope, [&] {
    PCol().UpdateRange(Cntr());
    return S_OK;
  });
  if (SUCCEEDED(result)) {
    Refresh();
    Goto(id);
  }
  return scope.SetReturnValue(result);
}

HRESULT CKXNumberRanges::Delete() {
  CLogBase<CReturnValue<long>> scope("CKXNumberRanges::Delete", GetLogContext(), false, S_OK);
  const long id = Cntr().GetID();
  const HRESULT result = KXWriteInTransaction(*this, scope, [&]() -> HRESULT {
    // Reads the row again inside the transaction, so the in-use test sees the stored ReadOnly flag
    // and not one changed through SetData.
    Refresh();
    const HRESULT found = Goto(id);
    if (found != S_OK) return FAILED(found) ? found : E_FAIL;
    if (Cntr().GetReadOnly()) {
      scope.LogError("Range %d cannot be deleted because it is in use.", id);
      return E_FAIL;
    }
    PCol().DeleteRange(static_cast<int>(id));
    return S_OK;
  });
  if (SUCCEEDED(result)) {
    Refresh();
    First();
  }
  return scope.SetReturnValue(result);
}

// The draw runs in one transaction level that is opened before the range is read: the
// outermost level locks the database for writing, so no other process reads the same Next
// before this one has stored its successor.
HRESULT CKXNumberRanges::GetNextNumberFromRange(long id, std::string& number) {
  CLogBase<CReturnValue<long>> scope("CKXNumberRanges::GetNextNumberFromRange", GetLogContext(),
                                     false, S_OK);
  // Holds the text until the whole transaction has returned S_OK; on failure the caller's string
  // keeps its old value.
  std::string drawn;
  const HRESULT result =
      KXWriteInTransaction(*this, scope, [&] { return DrawNumber(scope, id, drawn); });
  if (result == S_OK) number = drawn;
  return scope.SetReturnValue(result);
}

HRESULT CKXNumberRanges::DrawNumber(const CLogScope& scope, long id, std::string& drawn) {
  const HRESULT found = Goto(id);
  if (found != S_OK) return FAILED(found) ? found : E_FAIL;
  // Works on a copy: if UpdateRange throws, the current container still shows the Next that was
  // not drawn.
  CKXNumberRangesCntr range;
  GetData(range);
  if (!HasNumber(range)) {
    scope.LogError("The last Number %d is less or equal than the next Number %d", range.GetLast(),
                   range.GetNext());
    return E_FAIL;
  }
  // Must come before Next is raised. With prefix "A", Next 41 and no suffix, the text is "A41" and
  // 42 is stored.
  drawn = NextNumberText(range);
  range.SetNext(range.GetNext() + 1);
  range.SetReadOnly(true);
  // Written in the draw's level as read there: no level of its own, not read back.
  PCol().UpdateRange(range);
  Cntr().Assign(range);
  return S_OK;
}

bool CKXNumberRanges::HasNumber(const CKXNumberRangesCntr& range) {
  // With Last 100, Next 99 is drawn and 100 stored, after which the range is exhausted. As Next is
  // below Last here, adding 1 in DrawNumber cannot overflow. First plays no part, and a cleared
  // container (0 and 0) has no number.
  return range.GetNext() < range.GetLast();
}

std::string CKXNumberRanges::NextNumberText(const CKXNumberRangesCntr& range) {
  // The number is not padded: 7 becomes "7", whatever the width of Last.
  return range.GetPrefix() + std::to_string(range.GetNext()) + range.GetSuffix();
}

bool CKXNumberRanges::CheckOverlap(long id, long first, long last, const std::string& prefix,
                                   const std::string& suffix) {
  CLogBase<CReturnValue<void>> scope("CKXNumberRanges::CheckOverlap", GetLogContext(), false);
  for (HRESULT moved = First(); moved == S_OK; moved = Next()) {
    const CKXNumberRangesCntr& range = Cntr();
    // The range being checked is skipped by its id, so its own stored interval is not reported as
    // an overlap.
    if (range.GetID() == id) continue;
    if (range.GetPrefix() != prefix || range.GetSuffix() != suffix) continue;
    const long rangeFirst = range.GetFirst();
    const long rangeLast = range.GetLast();
    // Both ends are inclusive. Against 100..200, 150..250 has its first number inside, 50..100 its
    // last, and 50..250 encloses the range, while 50..99 is free. The strict comparisons in the
    // third test suffice because shared end points are caught by the first two.
    const bool firstInside = first >= rangeFirst && first <= rangeLast;
    const bool lastInside = last >= rangeFirst && last <= rangeLast;
    const bool encloses = first < rangeFirst && rangeLast < last;
    if (firstInside || lastInside || encloses) return true;
  }
  return false;
}

long CKXNumberRanges::GetNumberLength(long number, const std::string& prefix,
                                      const std::string& suffix) {
  // Digits are single bytes, so size() is enough for them, while prefix and suffix are counted by
  // character: 1200 with prefix "Ä-" gives 4 + 2 = 6.
  return static_cast<long>(std::to_string(number).size()) + CharacterCount(prefix) +
         CharacterCount(suffix);
}

std::string KXGetNextNumberFromRange(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                     long rangeType, long rangeId) {
  CLogBase<CReturnValue<void>> scope("CKXFixedAssets::GetNextNumberFromRange", -1, false);
  std::string number;
  // A range object that cannot be made (its constructor throws) draws nothing.
  HRESULT thrown = S_OK;
  try {
    thrown = KXCatchDataErrors(scope, [&] {
      CKXNumberRanges ranges(company, rangeType);
      if (ranges.GetNextNumberFromRange(rangeId, number) != S_OK) number.clear();
    });
  } catch (const std::exception& error) {
    scope.LogError("%s", error.what());
    thrown = E_FAIL;
  }
  // Empty text is the only sign of failure, so a number filled in before an error is dropped. A
  // successful draw has at least one digit and cannot be mistaken for one.
  if (FAILED(thrown)) number.clear();
  if (number.empty()) {
    scope.LogError("Failed to get next number from the range ID = %d, range type = %d", rangeId,
                   rangeType);
  }
  return number;
}
