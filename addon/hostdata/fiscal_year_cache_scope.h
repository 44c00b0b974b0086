// The fiscal-year cache (fiscal_year_cache.h) switched on for the life of the object: a job whose
// every asset reads the same host fiscal years keeps them once. What it kept is dropped
// afterwards unless the cache was on before (a long job that had it on goes on using it).
#pragma once

#include "addon/hostdata/fiscal_year_cache.h"

class FiscalYearCacheScope {
 public:
  FiscalYearCacheScope() : was_enabled_(SetFiscalYearCacheEnabled(true)) {}
  ~FiscalYearCacheScope() {
    if (was_enabled_) return;
    SetFiscalYearCacheEnabled(false);
    ClearFiscalYearCaches();
  }
  FiscalYearCacheScope(const FiscalYearCacheScope&) = delete;
  FiscalYearCacheScope& operator=(const FiscalYearCacheScope&) = delete;

 private:
  bool was_enabled_;
};
