/*
 * Holds one asset's rows in memory by fiscal year and area, lets derived classes look up, copy and
 * change them there, and writes a year back as updates plus one joint insert. LoadRows comes
 * first, because it creates the collection that the writes and the stored image go through. Edits
 * touch years_ alone until WriteYear or AddYearOfAll runs inside a transaction frame and queues a
 * copy of the rows written. Beside years_ runs an image of what the table holds, built from the
 * queued reads and writes only when needed. That image decides between update and insert, and
 * StoredUnchanged compares it with a fresh read.
 */
#include "addon/assets/asset_year_rows.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "addon/assets/asset_parameters.h"
#include "addon/assets/asset_year_values.h"
#include "addon/base/allocation.h"
#include "addon/base/transaction_frame.h"
#include "platform/com_error.h"

using Persistence::TyFieldValues;

namespace {

// The writes of a year's rows: an exception rolls the level back and fails the write.
const KXTransactionFrame kYearWrite{.mapError = KXMapAnyError("Exception caught!")};

// Both columns must be present in the field maps that ContainerToMap fills: they are fetched with
// at(), which throws on a missing key.
constexpr const char* kAssetColumn = "U_AsstNum";
constexpr const char* kAreaColumn = "U_DprArID";

}  // namespace

// Lifts the collection's prefetch keys for one lookup and puts them back afterwards, so the
// collection goes on reading only its own asset's rows.
bool KXExistsInTable(Persistence::CNQPersistentCollection_CacheBased& collection,
                     const TyFieldValues& fields) {
  // The collection's rows are those of one asset; the lookup is not.
  Persistence::TyLoadParameter_WithPrefetchKeys& definition = collection.GetLoadParameter();
  // A copy, since the definition's own keys are replaced below while these are needed for the
  // restore.
  const TyFieldValues keys = definition.GetPrefetchKeys();
  const int mode = definition.GetPrefetchMode();
  const int block = definition.GetPrefetchBlockSize();
  definition.SetPrefetchKeys(mode, nullptr, block);
  // Restores from the destructor so that the keys also come back when Exists throws. It refers to
  // keys, which is declared earlier and therefore outlives it.
  struct Restore {
    Persistence::TyLoadParameter_WithPrefetchKeys& definition;
    const TyFieldValues& keys;
    int mode;
    int block;
    ~Restore() { definition.SetPrefetchKeys(mode, keys.empty() ? nullptr : &keys, block); }
  } restore{definition, keys, mode, block};
  return collection.Exists(fields);
}

// Reads nothing and leaves collection_ null until LoadRows runs. The texts are kept by reference,
// so they must outlive the object.
template <class Row, class Collection>
CKXAssetYearRows<Row, Collection>::CKXAssetYearRows(const ICompanyPtr& company,
                                                    const std::string& asset,
                                                    const KXYearRowTexts& texts,
                                                    MakeCollection makeCollection,
                                                    KXYearRowsUse use)
    : CNQBusinessObject(company),
      asset_(asset),
      texts_(texts),
      make_collection_(std::move(makeCollection)),
      use_(use) {}

template <class Row, class Collection>
CKXAssetYearRows<Row, Collection>::~CKXAssetYearRows() = default;

template <class Row, class Collection>
void CKXAssetYearRows<Row, Collection>::ForEachRow(
    const std::function<void(const Row&)>& visit) const {
  // The visitor must not add years or rows to this object, as growing either vector would
  // invalidate the loops.
  for (const YearEntry& entry : years_) {
    for (const auto& row : entry.rows) visit(*row);
  }
}

// Reads the table again and compares it with the image, row by row and column by column. The
// comparison depends on order, so both sides must list a year's rows by area.
template <class Row, class Collection>
bool CKXAssetYearRows<Row, Collection>::StoredUnchanged(const std::string& year) {
  if (IsReadOnly()) return false;
  // Without an asset number there is nothing stored that another operation could have changed.
  if (asset_.empty()) return true;
  const StoredImage now = ReadStoredImage(asset_);
  const StoredImage& image = Image();
  if (year.empty()) return now == image;
  // A year absent from an image counts as an empty list: absent on both sides is unchanged, while
  // rows on one side only are a change.
  const auto rowsOf = [&year](const StoredImage& image) {
    const auto found = image.find(year);
    return found == image.end() ? std::vector<Persistence::TyFieldValues>() : found->second;
  };
  return rowsOf(now) == rowsOf(image);
}

template <class Row, class Collection>
auto CKXAssetYearRows<Row, Collection>::ReadStoredImage(const std::string& asset) -> StoredImage {
  StoredImage image;
  // A collection of its own, so the read neither moves collection_ nor depends on the rows it has
  // already fetched.
  const std::unique_ptr<Collection> collection = make_collection_(asset);
  Row scratch;
  for (collection->First(&scratch); !collection->Eof(); collection->Next(&scratch))
    AddToImage(*collection, scratch, image);
  return image;
}

template <class Row, class Collection>
void CKXAssetYearRows<Row, Collection>::AddToImage(Collection& collection, const Row& row,
                                                   StoredImage& image) {
  Persistence::TyFieldValues values;
  collection.ContainerToMap(row, values);
  image[row.GetFisYear()].push_back(std::move(values));
}

// Turns a row in memory into the map that a later read of the same row would give. Without this,
// StoredUnchanged would report the object's own writes as changes by others.
template <class Row, class Collection>
TyFieldValues CKXAssetYearRows<Row, Collection>::StoredForm(const Row& row) {
  // As the store keeps the values (a date's day, not its time of day), then through a container
  // and back, as a stored row reads.
  TyFieldValues written;
  collection_->ContainerToMap(row, written);
  for (auto& [column, value] : written) {
    // The whole part of a date value is its day and the fraction its time: 45000.75 becomes 45000.
    // Truncation also suits days before zero, where -1.25 is a quarter into day -1 and becomes -1.
    if (value.vt() == VT_DATE) value = _variant_t::FromDate(std::trunc(value.ToDate()));
  }
  Row stored;
  collection_->MapToContainer(written, stored);
  TyFieldValues image;
  collection_->ContainerToMap(stored, image);
  return image;
}

// Copies the rows by value, because the cached ones may be edited again before the image is next
// used.
template <class Row, class Collection>
void CKXAssetYearRows<Row, Collection>::RememberWritten(const YearEntry& entry) {
  std::vector<Row> rows;
  rows.reserve(entry.rows.size());
  for (const auto& row : entry.rows) rows.push_back(*row);
  written_.emplace_back(entry.year, std::move(rows));
}

template <class Row, class Collection>
auto CKXAssetYearRows<Row, Collection>::Image() -> StoredImage& {
  // The rows read go in first and the writes follow, oldest first, since a later write of an area
  // replaces what is there. Clearing each queue keeps a second call from taking the same rows in
  // twice.
  for (const Row& row : read_) AddToImage(*collection_, row, stored_);
  read_.clear();
  for (const auto& [year, rows] : written_) TakeIntoImage(year, rows);
  written_.clear();
  return stored_;
}

// Merges one write into the year by area. With areas 1 and 2 in the image and areas 2 and 3
// written, area 2 is replaced, area 3 is added and area 1 stays.
template <class Row, class Collection>
void CKXAssetYearRows<Row, Collection>::TakeIntoImage(const std::string& year,
                                                      const std::vector<Row>& rows) {
  // The image of the year is what the write put there, without reading it back: each written
  // row as stored, a column the write left out as it was, rows the write did not touch kept.
  std::vector<TyFieldValues>& image = stored_[year];
  const auto areaOf = [](const TyFieldValues& values) { return values.at(kAreaColumn).ToLong(); };
  for (const Row& row : rows) {
    TyFieldValues written = StoredForm(row);
    const auto earlier = std::find_if(image.begin(), image.end(), [&](const TyFieldValues& old) {
      return areaOf(old) == row.GetDprArID();
    });
    if (earlier != image.end()) {
      written.insert(earlier->begin(), earlier->end());  // only the columns not written
      // Erased only after its columns were copied, as erasing invalidates the iterator.
      image.erase(earlier);
    }
    // A row written under another asset's number left this asset.
    if (written.at(kAssetColumn) == _variant_t(asset_)) image.push_back(std::move(written));
  }
  // In the order the rows read: by area.
  std::sort(image.begin(), image.end(), [&](const TyFieldValues& left, const TyFieldValues& right) {
    return areaOf(left) < areaOf(right);
  });
  // A fresh read has no entry for a year without rows, so an empty one left here would make the
  // whole images differ.
  if (image.empty()) stored_.erase(year);
}

template <class Row, class Collection>
HRESULT CKXAssetYearRows<Row, Collection>::RefuseReadOnlyWrite(const CLogScope& scope) const {
  if (!IsReadOnly()) return S_OK;
  scope.LogError("The rows of asset %s were read for a report only: not written.", asset_);
  return E_UNEXPECTED;
}

template <class Row, class Collection>
void CKXAssetYearRows<Row, Collection>::LoadOrThrow(const CLogScope& scope) {
  if (FAILED(LoadRows(scope))) {
    scope.LogError(texts_.load_failed, asset_);
    throw _com_error(E_UNEXPECTED);
  }
}

// Starts from nothing, so a repeated load discards unsaved edits and never mixes old rows with new
// ones.
template <class Row, class Collection>
HRESULT CKXAssetYearRows<Row, Collection>::LoadRows(const CLogScope& scope) {
  years_.clear();
  stored_.clear();
  read_.clear();
  written_.clear();
  // Stays false until the read has finished, so that RowStored asks the table and does not trust a
  // partial image.
  image_read_ = false;
  collection_.reset();
  if (FAILED(KXTryAllocate(scope, texts_.oom_collection,
                           [&] { collection_ = make_collection_(asset_); }))) {
    return E_FAIL;
  }
  // An asset not numbered yet has no stored rows.
  if (asset_.empty()) {
    // No stored rows is already the complete image of an unnumbered asset.
    image_read_ = !IsReadOnly();
    return S_OK;
  }
  // A failed read leaves as an exception: rows read in part are no asset's values.
  const HRESULT read = KXTryAllocate(scope, texts_.oom_load_row, [&] {
    Row scratch;
    for (collection_->First(&scratch); !collection_->Eof(); collection_->Next(&scratch)) {
      // Only the last entry is compared, which relies on the rows arriving grouped by year. A year
      // that came back after another would open a second entry, and FindYear would stop at the
      // first.
      if (years_.empty() || years_.back().year != scratch.GetFisYear()) {
        years_.push_back(YearEntry{scratch.GetFisYear(), {}});
      }
      years_.back().rows.push_back(std::make_unique<Row>(scratch));
      // A second copy kept apart from years_, because edits to the cached rows must not alter the
      // record of what was stored.
      if (!IsReadOnly()) read_.push_back(scratch);
    }
  });
  image_read_ = SUCCEEDED(read) && !IsReadOnly();
  return FAILED(read) ? E_FAIL : S_OK;
}

template <class Row, class Collection>
auto CKXAssetYearRows<Row, Collection>::FindYear(const std::string& year) const
    -> const YearEntry* {
  for (const YearEntry& entry : years_) {
    if (entry.year == year) return &entry;
  }
  return nullptr;
}

template <class Row, class Collection>
auto CKXAssetYearRows<Row, Collection>::FindYear(const std::string& year) -> YearEntry* {
  for (YearEntry& entry : years_) {
    if (entry.year == year) return &entry;
  }
  return nullptr;
}

template <class Row, class Collection>
auto CKXAssetYearRows<Row, Collection>::YearOrLast(const std::string& year) const
    -> const YearEntry* {
  // A year that is named but missing gives null; only an empty text means the last year.
  if (!year.empty()) return FindYear(year);
  return years_.empty() ? nullptr : &years_.back();
}

template <class Row, class Collection>
long CKXAssetYearRows<Row, Collection>::CountOf(const std::string& year) const {
  const YearEntry* entry = YearOrLast(year);
  return entry ? static_cast<long>(entry->rows.size()) : 0;
}

template <class Row, class Collection>
HRESULT CKXAssetYearRows<Row, Collection>::LastYear(const CLogScope& scope,
                                                    std::string& year) const {
  if (years_.empty()) {
    scope.LogError(texts_.no_rows, asset_);
    return E_FAIL;
  }
  if (years_.back().rows.empty()) {
    scope.LogError(texts_.last_year_empty, asset_);
    return E_FAIL;
  }
  year = years_.back().rows.front()->GetFisYear();
  return S_OK;
}

// A missing year gives S_FALSE, which FAILED does not catch, so a caller must compare with S_OK
// before using the row. Indexes start at 0: a year of three rows accepts 0 to 2.
template <class Row, class Collection>
HRESULT CKXAssetYearRows<Row, Collection>::RowByIndex(const CLogScope& scope,
                                                      const std::string& year, long index,
                                                      Row& row) const {
  const YearEntry* entry = FindYear(year);
  if (entry == nullptr) {
    scope.LogWarning(texts_.index_no_year, asset_, year);
    return S_FALSE;
  }
  if (index < 0 || index >= static_cast<long>(entry->rows.size())) {
    scope.LogError(texts_.index_invalid, asset_, year, index);
    return E_FAIL;
  }
  row.Assign(*entry->rows[static_cast<std::size_t>(index)]);
  return S_OK;
}

// As in RowByIndex, a missing year is S_FALSE and passes a FAILED test, while a year that lacks
// the area is E_FAIL.
template <class Row, class Collection>
HRESULT CKXAssetYearRows<Row, Collection>::RowOf(const CLogScope& scope, const std::string& year,
                                                 long area, Row& row) const {
  const YearEntry* entry = FindYear(year);
  if (entry == nullptr) {
    scope.LogWarning(texts_.area_no_year, asset_, year, area);
    return S_FALSE;
  }
  for (const auto& cached : entry->rows) {
    if (cached->GetDprArID() == area) {
      row.Assign(*cached);
      return S_OK;
    }
  }
  scope.LogError(texts_.area_missing, asset_, year, area);
  return E_FAIL;
}

// Year and area taken from the row are its key: a cached row with the same pair is overwritten in
// place, otherwise a copy is appended. Nothing reaches the table here.
template <class Row, class Collection>
HRESULT CKXAssetYearRows<Row, Collection>::Store(const CLogScope& scope, const Row& row) {
  YearEntry* entry = FindYear(row.GetFisYear());
  if (entry == nullptr) {
    if (FAILED(KXTryAllocate(scope, texts_.oom_year, [&] {
          // A new year goes to the end and so becomes the one LastYear reports, whatever its code.
          // The growth may also move the entries, so pointers from an earlier FindYear are no
          // longer valid.
          years_.push_back(YearEntry{row.GetFisYear(), {}});
        }))) {
      return E_FAIL;
    }
    entry = &years_.back();
  }
  for (auto& cached : entry->rows) {
    if (cached->GetDprArID() == row.GetDprArID()) {
      cached->Assign(row);
      return S_OK;
    }
  }
  if (FAILED(KXTryAllocate(scope, texts_.oom_row,
                           [&] { entry->rows.push_back(std::make_unique<Row>(row)); }))) {
    return E_FAIL;
  }
  return S_OK;
}

// Copies the source year's rows to the target in memory. When a named source has no rows the last
// year stands in: with 2019 and 2020 cached, a copy from 2021 takes the rows of 2020.
template <class Row, class Collection>
HRESULT CKXAssetYearRows<Row, Collection>::CopyYear(const CLogScope& scope,
                                                    const std::string& source,
                                                    const std::string& target) {
  HRESULT result = S_OK;
  // A copy is needed because PrepareYear passes a year text that lives inside years_, and Store
  // may move that vector's entries.
  std::string from = source;
  long count = CountOf(from);
  if (count == 0) {
    // If there is no last year to fall back on, the count stays 0, the loop is skipped and this
    // failure is returned.
    result = LastYear(scope, from);
    count = CountOf(from);
  }
  for (long index = 0; index < count; ++index) {
    Row row;
    // The source is looked up anew for each row, since storing the first one may add the target
    // year and move the entries.
    result = RowByIndex(scope, from, index, row);
    if (FAILED(result)) return result;
    row.SetFisYear(target);
    result = Store(scope, row);
    if (FAILED(result)) return result;
  }
  return result;
}

template <class Row, class Collection>
HRESULT CKXAssetYearRows<Row, Collection>::PrepareYear(const CLogScope& scope,
                                                       const std::string& target,
                                                       const std::function<void(Row&)>& reset) {
  HRESULT result = S_OK;
  if (!HasYear(target)) {
    if (years_.empty()) {
      scope.LogError(texts_.no_year_to_copy, asset_);
      return E_FAIL;
    }
    result = CopyYear(scope, years_.back().year, target);
  }
  if (FAILED(result)) return result;
  // The target exists by now: it was found above, or the copy succeeded and stored at least one
  // row under it.
  for (auto& row : FindYear(target)->rows) {
    reset(*row);
    // Set after the reset, so that the row keeps the year of its entry whatever the reset did to
    // it.
    row->SetFisYear(target);
  }
  return result;
}

template <class Row, class Collection>
HRESULT CKXAssetYearRows<Row, Collection>::ResetAllYears(const CLogScope& scope,
                                                         const std::function<void(Row&)>& reset) {
  HRESULT result = S_OK;
  for (YearEntry& entry : years_) {
    for (auto& row : entry.rows) reset(*row);
    // The empty asset text makes WriteYear use the object's own number.
    result = WriteYear(scope, entry.year, std::string());
  }
  return result;
}

// Splits the rows into updates and inserts, or with kNone inserts them all without a lookup. The
// insert list points to the cached rows, so the entry must stay unchanged until AddRows returns.
template <class Row, class Collection>
void CKXAssetYearRows<Row, Collection>::WriteRows(const YearEntry& entry,
                                                  const std::string& asset,
                                                  KXYearRowsStored stored) {
  // Stored rows are updated one by one; the new ones go in together.
  std::vector<const Row*> added;
  const auto write = [&] {
    if (stored == KXYearRowsStored::kNone) {
      CollectRows(entry, asset, added);
    } else {
      for (const auto& row : entry.rows) {
        if (RowStored(*row, asset)) {
          collection_->Update(*row);
          continue;
        }
        // Only a row without a number takes the asset's; a row that already carries another number
        // is written under that one.
        if (row->GetAsstNum().empty()) row->SetAsstNum(asset);
        added.push_back(row.get());
      }
    }
    collection_->AddRows(added.size(), [&](std::size_t i) -> const Persistence::CNQValueContainer& {
      return *added[i];
    });
  };
  try {
    write();
  } catch (...) {
    // A failed write may have changed part of the rows, so the collection is refreshed here too
    // before the exception goes on to the transaction frame.
    ReadAgainAfterWrite();
    throw;
  }
  ReadAgainAfterWrite();
}

template <class Row, class Collection>
void CKXAssetYearRows<Row, Collection>::CollectRows(const YearEntry& entry,
                                                    const std::string& asset,
                                                    std::vector<const Row*>& rows) {
  for (const auto& row : entry.rows) {
    if (row->GetAsstNum().empty()) row->SetAsstNum(asset);
    rows.push_back(row.get());
  }
}

// Swallows its own errors, so that it neither replaces the exception of a failed write nor fails a
// write that succeeded.
template <class Row, class Collection>
void CKXAssetYearRows<Row, Collection>::ReadAgainAfterWrite() {
  if (asset_.empty()) return;
  try {
    Row scratch;
    collection_->Refresh(scratch);
  } catch (...) {
    // Only marks the rows to be read again.
  }
}

// Checks each object and gathers its rows before anything is written, so a read-only object or a
// missing year stops the call with the table untouched.
template <class Row, class Collection>
HRESULT CKXAssetYearRows<Row, Collection>::AddYearOfAll(const CLogScope& scope,
                                                        const std::vector<CKXAssetYearRows*>& all,
                                                        const std::string& year) {
  if (all.empty()) return S_OK;
  std::vector<const Row*> added;
  for (CKXAssetYearRows* rows : all) {
    if (const HRESULT refused = rows->RefuseReadOnlyWrite(scope); FAILED(refused)) return refused;
    const YearEntry* entry = rows->FindYear(year);
    if (entry == nullptr || rows->asset_.empty()) {
      scope.LogError("No data for year %s!", year);
      return E_FAIL;
    }
    CollectRows(*entry, rows->asset_, added);
  }
  // One collection can insert the rows of all the objects, because each row carries its own asset
  // number by then.
  CKXAssetYearRows& first = *all.front();
  const auto write = [&] {
    try {
      first.collection_->AddRows(
          added.size(),
          [&](std::size_t i) -> const Persistence::CNQValueContainer& { return *added[i]; });
    } catch (...) {
      for (CKXAssetYearRows* rows : all) rows->ReadAgainAfterWrite();
      throw;
    }
    // The other objects' collections took no part in the insert, so each is refreshed and each
    // object queues its own rows for its image.
    for (CKXAssetYearRows* rows : all) {
      rows->ReadAgainAfterWrite();
      rows->RememberWritten(*rows->FindYear(year));
    }
    return S_OK;
  };
  return KXInTransaction(first, scope, kYearWrite, KXWriteLevel::kCallers, write);
}

template <class Row, class Collection>
bool CKXAssetYearRows<Row, Collection>::RowStored(const Row& row, const std::string& asset) {
  // A row without a number counts as the object's own, because it will be written under the
  // asset's.
  const bool ownRow = row.GetAsstNum().empty() || row.GetAsstNum() == asset;
  if (image_read_ && asset == asset_ && ownRow) {
    // A row another operation added or removed meanwhile fails the write (the table's unique
    // key, an update of no row) instead of being taken over.
    const StoredImage& image = Image();
    const auto year = image.find(row.GetFisYear());
    if (year == image.end()) return false;
    // With areas 1 and 3 in the image of 2021, a row of area 2 is not stored and will be inserted,
    // while one of area 3 will be updated.
    return std::any_of(year->second.begin(), year->second.end(), [&](const TyFieldValues& stored) {
      return stored.at(kAreaColumn).ToLong() == row.GetDprArID();
    });
  }
  // The image knows only this object's asset, so a row under another number, or any row before the
  // image is complete, is looked up in the table.
  return KXExistsInTable(
      *collection_, {{kAssetColumn, _variant_t(asset)},
                     {"U_FisYear", _variant_t(row.GetFisYear())},
                     {kAreaColumn, _variant_t(static_cast<std::int32_t>(row.GetDprArID()))}});
}

template <class Row, class Collection>
HRESULT CKXAssetYearRows<Row, Collection>::WriteYear(const CLogScope& scope,
                                                     const std::string& year,
                                                     const std::string& asset,
                                                     KXWriteLevel level,
                                                     KXYearRowsStored stored) {
  if (const HRESULT refused = RefuseReadOnlyWrite(scope); FAILED(refused)) return refused;
  const std::string owner = asset.empty() ? asset_ : asset;
  const YearEntry* entry = FindYear(year);
  if (entry == nullptr) {
    scope.LogError("No data for year %s!", year);
    // This path returns before the transaction frame below is entered, so the roll back is called
    // directly.
    TransactionRollBack();
    return E_FAIL;
  }
  const auto write = [&] {
    WriteRows(*entry, owner, stored);
    // Rows written under a different number do not belong to this asset's image.
    if (owner == asset_) RememberWritten(*entry);
    return S_OK;
  };
  return KXInTransaction(*this, scope, kYearWrite, level, write);
}

// Deletes the stored rows but leaves years_ alone, so the cached years can still be read and
// written afterwards.
template <class Row, class Collection>
HRESULT CKXAssetYearRows<Row, Collection>::RemoveAllStored(const CLogScope& scope,
                                                           const std::string& asset) {
  if (const HRESULT refused = RefuseReadOnlyWrite(scope); FAILED(refused)) return refused;
  return KXInTransaction(*this, scope, kYearWrite, [&] {
    collection_->RemoveAll(asset);
    if (asset == asset_) {
      // All three are cleared together: a queue left filled would bring the removed rows back into
      // the image at its next use, and RowStored would then choose updates of rows that are gone.
      stored_.clear();
      read_.clear();
      written_.clear();
    }
    return S_OK;
  });
}

// The member definitions are in this source file, so each pair of row and collection used
// elsewhere must be instantiated here, or it will not link.
template class CKXAssetYearRows<CKXFixedAssetsCntrParamsEx, CKXFixedAssetsPColParams>;
template class CKXAssetYearRows<CKXFixedAssetsCntrValuesEx, CKXFixedAssetsPColValues>;
