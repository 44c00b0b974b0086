// The in-memory rows of one asset per fiscal year and depreciation area, shared by the
// evaluation parameters (@KX_OAMD2) and the year values (@KX_OAMD3) of an asset.
//
// Years and areas keep their insertion order and are searched from the first entry; the last
// year entry is the asset's latest year (rows load in key order: by year code). Lookups keep
// three results apart: S_OK found, 1 the year is missing, E_FAIL the area or index is missing;
// on a miss the caller's row is left as it was. Rows exist only in memory until the year is
// written (WriteYear), which adds missing rows and updates stored ones in one transaction.
//
// The object remembers the stored rows of each year as it read or wrote them, so that a writer
// can tell whether another operation changed them since (StoredUnchanged). An object loaded
// for reading only (a report) keeps no such image and never writes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addon/base/transaction_frame.h"
#include "framework/business_object.h"
#include "framework/log.h"
#include "framework/persistent_collection_cache.h"
#include "platform/hresult.h"

// Whether a row with the field values is stored in the collection's table, whatever rows the
// collection itself is restricted to.
bool KXExistsInTable(Persistence::CNQPersistentCollection_CacheBased& collection,
                     const Persistence::TyFieldValues& fields);

// What the rows are loaded for: to be written back (the stored rows are remembered), or to be
// read only (nothing remembered; every write is refused).
enum class KXYearRowsUse { kWrite, kReadOnly };

// What a write of a year's rows finds stored: rows it may update (each row looked up), or none,
// as for an asset just added (every row added in one statement; the table's unique key refuses
// a row stored under the number meanwhile).
enum class KXYearRowsStored { kMaybe, kNone };

// The texts of one kind of rows.
struct KXYearRowTexts {
  const char* load_failed;      // "... failed! [Asset number = %s]"
  const char* no_rows;          // asset without any year (%s asset)
  const char* last_year_empty;  // last year without rows (%s asset)
  const char* index_no_year;    // (%s asset, %s year)
  const char* index_invalid;    // (%s asset, %s year, %d index)
  const char* area_no_year;     // (%s asset, %s year, %d area)
  const char* area_missing;     // (%s asset, %s year, %d area)
  const char* no_year_to_copy;  // (%s asset)
  const char* oom_collection;   // what failed allocations name ("Out of memory: <what>")
  const char* oom_year;
  const char* oom_load_row;
  const char* oom_row;
};

template <class Row, class Collection>
class CKXAssetYearRows : public Persistence::CNQBusinessObject {
 public:
  using MakeCollection = std::function<std::unique_ptr<Collection>(const std::string& asset)>;

  ~CKXAssetYearRows() override;

  const std::string& GetAsstNum() const { return asset_; }
  // Calls the function for every cached row in cache order.
  void ForEachRow(const std::function<void(const Row&)>& visit) const;
  // Whether the stored rows of the year (every year for an empty text) are still those this
  // object read or wrote last; true for rows of no asset yet, false when loaded read-only.
  bool StoredUnchanged(const std::string& year);
  bool IsReadOnly() const { return use_ == KXYearRowsUse::kReadOnly; }

 protected:
  CKXAssetYearRows(const ICompanyPtr& company, const std::string& asset,
                   const KXYearRowTexts& texts, MakeCollection makeCollection,
                   KXYearRowsUse use = KXYearRowsUse::kWrite);

  // Loads every row of the asset; on failure logs the load text and throws E_UNEXPECTED.
  void LoadOrThrow(const CLogScope& scope);
  HRESULT LoadRows(const CLogScope& scope);
  long CountOf(const std::string& year) const;
  bool HasYear(const std::string& year) const { return FindYear(year) != nullptr; }
  HRESULT LastYear(const CLogScope& scope, std::string& year) const;
  HRESULT RowByIndex(const CLogScope& scope, const std::string& year, long index, Row& row) const;
  HRESULT RowOf(const CLogScope& scope, const std::string& year, long area, Row& row) const;
  HRESULT Store(const CLogScope& scope, const Row& row);
  HRESULT CopyYear(const CLogScope& scope, const std::string& source, const std::string& target);
  // Makes the target year (copied from the last year when missing) new rows of a new asset.
  HRESULT PrepareYear(const CLogScope& scope, const std::string& target,
                      const std::function<void(Row&)>& reset);
  // Resets every row of every year and writes each year; the last write's result.
  HRESULT ResetAllYears(const CLogScope& scope, const std::function<void(Row&)>& reset);
  HRESULT WriteYear(const CLogScope& scope, const std::string& year, const std::string& asset,
                    KXWriteLevel level = KXWriteLevel::kOwn,
                    KXYearRowsStored stored = KXYearRowsStored::kMaybe);
  // WriteYear with KXYearRowsStored::kNone of several objects, each under its own asset, in
  // the caller's level: their rows added together (all or none).
  static HRESULT AddYearOfAll(const CLogScope& scope, const std::vector<CKXAssetYearRows*>& all,
                              const std::string& year);
  HRESULT RemoveAllStored(const CLogScope& scope, const std::string& asset);

 private:
  struct YearEntry {
    std::string year;
    std::vector<std::unique_ptr<Row>> rows;
  };

  const YearEntry* FindYear(const std::string& year) const;
  YearEntry* FindYear(const std::string& year);
  // The year, or the last one for an empty text.
  const YearEntry* YearOrLast(const std::string& year) const;
  // Updates the year's stored rows (none looked up when none can be stored) and adds the others
  // in one statement.
  void WriteRows(const YearEntry& entry, const std::string& asset, KXYearRowsStored stored);
  // The year's rows not yet under an asset put under `asset`, appended to `rows`.
  static void CollectRows(const YearEntry& entry, const std::string& asset,
                          std::vector<const Row*>& rows);
  // Has the collection read its rows again after a write (also a failed one).
  void ReadAgainAfterWrite();
  // Whether the row is stored under the asset: the image of the stored rows answers for the
  // object's own asset once read, the table for any other.
  bool RowStored(const Row& row, const std::string& asset);
  // The stored rows of the asset by year, each as the field map its collection writes.
  using StoredImage = std::map<std::string, std::vector<Persistence::TyFieldValues>>;
  StoredImage ReadStoredImage(const std::string& asset);
  void AddToImage(Collection& collection, const Row& row, StoredImage& image);
  // The row's field map as the stored row reads back.
  Persistence::TyFieldValues StoredForm(const Row& row);
  // Keeps a copy of the year's rows just written for the image of the stored rows; they are
  // taken into it only when the image is next used (a job that writes and moves on never
  // pays for the image).
  void RememberWritten(const YearEntry& entry);
  // The image of the stored rows with the rows read and every write since taken in.
  StoredImage& Image();
  void TakeIntoImage(const std::string& year, const std::vector<Row>& rows);
  // E_UNEXPECTED (logged) for rows loaded read-only, else S_OK.
  HRESULT RefuseReadOnlyWrite(const CLogScope& scope) const;

  std::string asset_;
  const KXYearRowTexts& texts_;
  MakeCollection make_collection_;
  std::unique_ptr<Collection> collection_;
  std::vector<YearEntry> years_;
  StoredImage stored_;
  // What is not yet in stored_: the rows as read, then each write's rows, oldest first.
  std::vector<Row> read_;
  std::vector<std::pair<std::string, std::vector<Row>>> written_;
  bool image_read_ = false;  // stored_ holds the asset's rows as read and written since
  KXYearRowsUse use_ = KXYearRowsUse::kWrite;
};
