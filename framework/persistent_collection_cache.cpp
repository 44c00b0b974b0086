/*
 * Serves a cached collection's rows from a process-wide map guarded by one mutex, so objects with
 * the same class name and SELECT can share one immutable row set. ReadRows turns the load query
 * into a text key, tries the row pages, then Lookup, and only then runs the statement and offers
 * the result to Store. Entries are checked when they are looked up: a write does not remove them,
 * but a changed stamp makes the next Lookup drop them.
 */
#include "framework/persistent_collection_cache.h"

#include <map>
#include <mutex>

#include "framework/persistence_sql.h"
#include "framework/row_pages.h"
#include "host/data/company.h"

namespace Persistence {
namespace {

// Entries beyond this count are swept of invalid ones, and dropped if that is not enough.
constexpr std::size_t kMaxEntries = 2000;

// The weak pointer keeps the cache from prolonging a company's life; an entry whose company is
// gone can no longer match.
struct CacheEntry {
  std::weak_ptr<QELtvbsCOM::ICompany> company;
  detail::TyDataStamp stamp;
  std::chrono::steady_clock::time_point read_at;
  std::shared_ptr<const detail::TyRowSet> rows;
};

struct Cache {
  std::mutex mutex;
  std::map<std::string, CacheEntry> entries;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

// The variant type goes in before each value, so a VT_I4 5 (type 3, "3:5") and a VT_BSTR "5" (type
// 8, "8:5") give different keys. The company is not part of the key; Lookup checks it separately.
std::string CacheKey(const std::string& class_name, const detail::SqlText& query) {
  std::string key = class_name;
  key += '\x1f';
  key += query.sql;
  for (const _variant_t& value : query.binds) {
    key += '\x1e';
    key += std::to_string(static_cast<int>(value.vt()));
    key += ':';
    key += value.ToString();
  }
  return key;
}

bool SameCompany(const CacheEntry& entry, const QELtvbsCOM::ICompany* company) {
  const auto owner = entry.company.lock();
  return owner && owner.get() == company;
}

}  // namespace

// ---- cached collection ----

void CNQPersistentCollection_CacheBased::Connect(const ICompanyPtr& company,
                                                 const std::string& table, bool user_table,
                                                 const std::string& class_name) {
  ConnectTable(company, table, user_table);
  class_name_ = class_name;
}

// The parts add up, so 1 day and 2 hours give 26 hours. The span goes to two places: max_age_
// limits shared entries in Lookup, SetMaxRowAge the rows this object already holds.
void CNQPersistentCollection_CacheBased::SetMaxCacheTimeSpan(long days, long hours, long minutes,
                                                             long seconds) {
  const auto span = std::chrono::hours(24 * days + hours) + std::chrono::minutes(minutes) +
                    std::chrono::seconds(seconds);
  max_age_ = std::chrono::duration_cast<std::chrono::steady_clock::duration>(span);
  SetMaxRowAge(max_age_);
}

HRESULT CNQPersistentCollection_CacheBased::Load() {
  LoadNow();
  return S_OK;
}

std::shared_ptr<const detail::TyRowSet> CNQPersistentCollection_CacheBased::ReadRows(
    const TyDataStamp& stamp) {
  // Without a class name the collection bypasses the shared cache and reads as the base class
  // does.
  if (class_name_.empty()) return CNQPersistentCollection::ReadRows(stamp);
  const detail::SqlText query = LoadQuery();
  if (auto rows = CNQRowPages::Supplied(*GetCompany(), Statements(), query)) return rows;
  const std::string key = CacheKey(class_name_, query);
  if (auto rows = CDBRecordCache::Lookup(GetCompany(), key, stamp, max_age_)) return rows;
  auto rows = std::make_shared<const detail::TyRowSet>(Statements().Query(query));
  // The stamp stored is the one the caller passed in, not one taken after the query.
  if (!GetCompany()->InTransaction()) CDBRecordCache::Store(GetCompany(), key, stamp, rows);
  return rows;
}

HRESULT CNQPersistentCollection_CacheBased::First(CNQValueContainer* container) {
  return container ? First(*container) : E_INVALIDARG;
}

HRESULT CNQPersistentCollection_CacheBased::Last(CNQValueContainer* container) {
  return container ? Last(*container) : E_INVALIDARG;
}

HRESULT CNQPersistentCollection_CacheBased::Next(CNQValueContainer* container) {
  return container ? Next(*container) : E_INVALIDARG;
}

HRESULT CNQPersistentCollection_CacheBased::Previous(CNQValueContainer* container) {
  return container ? Previous(*container) : E_INVALIDARG;
}

// ---- record cache ----

void CDBRecordCache::ClearAllCaches(bool clear_rows, bool /*clear_indexes*/) {
  if (!clear_rows) return;
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  cache.entries.clear();
}

void CDBRecordCache::FlushAllCaches() { ClearAllCaches(true, false); }

std::size_t CDBRecordCache::GetEntryCount() {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  return cache.entries.size();
}

std::shared_ptr<const detail::TyRowSet> CDBRecordCache::Lookup(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& key,
    const detail::TyDataStamp& stamp, std::chrono::steady_clock::duration max_age) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  const auto it = cache.entries.find(key);
  if (it == cache.entries.end()) return nullptr;
  const CacheEntry& entry = it->second;
  // A zero or negative span means no age limit.
  const bool fresh =
      max_age.count() <= 0 || std::chrono::steady_clock::now() - entry.read_at <= max_age;
  // The entry is erased at once, also when it belongs to another live company: two companies using
  // the same key displace each other's rows.
  if (!SameCompany(entry, company.get()) || entry.stamp != stamp || !fresh) {
    cache.entries.erase(it);
    return nullptr;
  }
  return entry.rows;
}

void CDBRecordCache::Store(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                           const std::string& key, const detail::TyDataStamp& stamp,
                           std::shared_ptr<const detail::TyRowSet> rows) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  if (cache.entries.size() >= kMaxEntries) {
    // Stamps are compared only for the storing company, so entries of other live companies survive
    // this sweep. If 2000 or more remain, everything goes; collections holding a row set keep it
    // through their shared pointer.
    std::erase_if(cache.entries, [&](const auto& item) {
      const auto owner = item.second.company.lock();
      return !owner || (owner.get() == company.get() && item.second.stamp != stamp);
    });
    if (cache.entries.size() >= kMaxEntries) cache.entries.clear();
  }
  cache.entries[key] =
      CacheEntry{company, stamp, std::chrono::steady_clock::now(), std::move(rows)};
}

}  // namespace Persistence
