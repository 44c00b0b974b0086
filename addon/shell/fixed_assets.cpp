#include "addon/shell/fixed_assets.h"

#include <array>
#include <utility>

#include "addon/config/depreciation_areas.h"
#include "addon/config/number_ranges.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/shell/dispatch.h"
#include "addon/documents/engine_document_services.h"
#include "framework/event_sink.h"
#include "framework/languages.h"
#include "framework/nq_bstr.h"
#include "framework/util.h"
#include "host/data/company.h"
#include "host/ui/application.h"

CKXFixedAssets* g_pFixedAssets = nullptr;

namespace {

// The logging context of the add-on's scopes while g_pFixedAssets is set (see GetLogContext).
NQLogContext AddOnLogContext() {
  const CNQEventSink* sink = g_pFixedAssets ? g_pFixedAssets->GetEventSink() : nullptr;
  return sink ? sink->GetLogContext() : 0;
}

// The services of asset documents while g_pFixedAssets is set, else none (the defaults).
std::shared_ptr<CKXDocumentServices> AddOnDocumentServices() {
  return g_pFixedAssets ? CKXEngineDocumentServices::Instance() : nullptr;
}

}  // namespace

CKXFixedAssets::CKXFixedAssets(std::string connectionString, std::string prefix)
    : CNQAddOn(std::move(connectionString), std::move(prefix), std::string()) {
  SetLogContextSource(&AddOnLogContext);
  CKXDocumentServices::SetCurrentSource(&AddOnDocumentServices);
}

// The unload handlers (menus removed) run while the whole object still exists.
CKXFixedAssets::~CKXFixedAssets() { Disconnect(); }

std::unique_ptr<CNQIDispatch> CKXFixedAssets::CreateEventSink() {
  return std::make_unique<CKXDispatch>(this);
}

void CKXFixedAssets::SetHeavyJob(bool heavy) {
  heavy_job_ = heavy;
  if (CNQEventSink* sink = GetEventSink()) sink->SetAcceptEvents(!heavy);
}

HWND CKXFixedAssets::JobWindow() {
  CNQEventSink* sink = GetEventSink();
  return sink ? sink->GetWndHandle() : nullptr;
}

bool CKXFixedAssets::IsHelpLanguage(const std::string& isoLanguage) {
  static constexpr std::array<const char*, 17> kHelpLanguages = {
      "EN", "DE", "FR", "NL", "SV",   "DA", "FI",   "ES", "PT",
      "HU", "JA", "KO", "NO", "ZHTW", "ZH", "ESCO", "EL"};
  for (const char* language : kHelpLanguages)
    if (isoLanguage == language) return true;
  return false;
}
