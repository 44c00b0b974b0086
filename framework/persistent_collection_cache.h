// The cached kind of persistent collection and the record cache behind it.
//
// CNQPersistentCollection_CacheBased: Connect names the collection class as well; the key
// fields, fields, conditions and prefetch keys go into the load parameter (GetLoadParameter).
// The rows are read on the first move, count or Load() and kept in the record cache under the
// collection class, the table and the exact SELECT with its values, so that the next object of
// the same class with the same definition finds them there. FindByKey, ExistsInCache and
// Exists ask the database by key (an indexed lookup), so they always see the rows written
// through any collection; writes go straight to the table (persistent_collection.h).
//
// The record cache (CDBRecordCache) never hands out rows that differ from the database: an
// entry carries the state of the database it was read at (rows changed on the connection,
// commits of other connections, table definitions and the company's rollbacks) and is used
// only while that state is unchanged and, with SetMaxCacheTimeSpan, while it is younger than
// the span. Rows read inside an open transaction
// are not shared (a rollback would take them back), only kept by the object that read them.
// ClearAllCaches empties the cache (end of long jobs, to free memory); FlushAllCaches does the
// same, since every write is already in the database and nothing waits to be written.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "framework/persistent_collection.h"

namespace Persistence {

class CNQPersistentCollection_CacheBased : public CNQPersistentCollection {
 public:
  using CNQPersistentCollection::Bof;
  using CNQPersistentCollection::Eof;
  using CNQPersistentCollection::First;
  using CNQPersistentCollection::Last;
  using CNQPersistentCollection::Next;
  using CNQPersistentCollection::Previous;

  // user_table: true for an add-on table; class_name: the collection class, the cache's name.
  void Connect(const ICompanyPtr& company, const std::string& table, bool user_table,
               const std::string& class_name);
  TyLoadParameter_WithPrefetchKeys& GetLoadParameter() { return Definition(); }
  // Rows older than the span are read again at the next First or Last (0 = no limit).
  void SetMaxCacheTimeSpan(long days, long hours, long minutes, long seconds);
  // Reads the rows now (otherwise they are read on first use).
  HRESULT Load();

  bool FindByKey(const TyFieldValues& key, CNQValueContainer& container) {
    return Find(key, container);
  }
  bool ExistsInCache(const TyFieldValues& key) { return Exists(key); }
  long RemoveByFieldValues(const TyFieldValues& fields) { return RemoveRange(fields); }

  // Navigation with a container pointer: E_INVALIDARG for a null pointer.
  HRESULT First(CNQValueContainer* container);
  HRESULT Last(CNQValueContainer* container);
  HRESULT Next(CNQValueContainer* container);
  HRESULT Previous(CNQValueContainer* container);

  const std::string& GetCollectionClassName() const { return class_name_; }

 protected:
  CNQPersistentCollection_CacheBased() = default;
  std::shared_ptr<const detail::TyRowSet> ReadRows(const TyDataStamp& stamp) override;

 private:
  std::string class_name_;
  std::chrono::steady_clock::duration max_age_{};
};

class CDBRecordCache {
 public:
  // Empties every record cache; clear_rows false keeps them. There are no indexes to clear.
  static void ClearAllCaches(bool clear_rows = true, bool clear_indexes = false);
  static void FlushAllCaches();
  static std::size_t GetEntryCount();

  // For the cached collections: the rows of a key when still valid, else null.
  static std::shared_ptr<const detail::TyRowSet> Lookup(
      const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& key,
      const detail::TyDataStamp& stamp, std::chrono::steady_clock::duration max_age);
  static void Store(const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& key,
                    const detail::TyDataStamp& stamp, std::shared_ptr<const detail::TyRowSet> rows);
};

}  // namespace Persistence
