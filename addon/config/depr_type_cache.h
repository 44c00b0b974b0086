// The depreciation types of one job, each read once by its code and kept until the job drops
// the cache (it lives no longer than the job's objects). Kept rows cannot go stale: no job that
// holds the cache writes a type, and while a long job runs the heavy-job flag refuses the host's
// events, so the type form cannot change one meanwhile. A calculator without a job's cache makes
// one of its own.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "addon/config/depr_type_record.h"
#include "addon/config/language_country.h"
#include "host/data/fwd.h"

class CKXDeprTypesPCol;

class CKXDeprTypeCache {
 public:
  // Texts in the language (and country, where the texts are joined by it). Throws
  // _com_error(E_OUTOFMEMORY) when the reader cannot be made.
  CKXDeprTypeCache(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                   const CKXLanguage& language, const CKXCountry& country);
  ~CKXDeprTypeCache();
  CKXDeprTypeCache(const CKXDeprTypeCache&) = delete;
  CKXDeprTypeCache& operator=(const CKXDeprTypeCache&) = delete;

  // The type as read on its first use; null when there is none. A read that fails (logged) is
  // not kept: the next call asks again.
  const CKXDeprTypesCntr* Find(const std::string& id);
  bool Exists(const std::string& id) { return Find(id) != nullptr; }

 private:
  std::unique_ptr<CKXDeprTypesPCol> reader_;
  std::map<std::string, std::optional<CKXDeprTypesCntr>> rows_;
};
