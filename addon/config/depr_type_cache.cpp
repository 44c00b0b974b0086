/*
 * Keeps depreciation types in a map by their code, so that repeated questions about one type cost
 * a single read. Find looks in the map first and goes to the reader only for a code it has not
 * met; Exists is answered through Find and so fills the same map.
 */
#include "addon/config/depr_type_cache.h"

#include "addon/base/allocation.h"
#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/config/depr_types.h"
#include "framework/log.h"

CKXDeprTypeCache::CKXDeprTypeCache(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                   const CKXLanguage& language, const CKXCountry& country) {
  CLogBase<CReturnValue<void>> scope("CKXDeprTypeCache::CKXDeprTypeCache", GetLogContext(), false);
  reader_ = KXMakeUnique<CKXDeprTypesPCol>(scope, "CKXDeprTypesPCol", company, language, country);
}

// Defined here because the header only forward-declares CKXDeprTypesPCol, and the unique_ptr needs
// the complete type to delete it.
CKXDeprTypeCache::~CKXDeprTypeCache() = default;

const CKXDeprTypesCntr* CKXDeprTypeCache::Find(const std::string& id) {
  auto kept = rows_.find(id);
  if (kept == rows_.end()) {
    CLogBase<CReturnValue<void>> scope("CKXDeprTypeCache::Find", GetLogContext(), false);
    CKXDeprTypesCntr row;
    bool found = false;
    // The return on failure comes before anything is put into the map; otherwise a passing read
    // error would be remembered as a type that does not exist.
    if (FAILED(KXCatchDataErrors(scope, [&] { found = reader_->FindRecord(id, row); }))) {
      return nullptr;
    }
    // A code without a record is kept as an empty optional, so asking for it again does not read
    // again.
    std::optional<CKXDeprTypesCntr> entry;
    if (found) entry.emplace(std::move(row));
    kept = rows_.emplace(id, std::move(entry)).first;
  }
  // The pointer refers to the entry inside the map. Later calls only add entries, and a std::map
  // does not move its elements on insertion, so the pointer holds as long as the cache lives.
  return kept->second ? &*kept->second : nullptr;
}
