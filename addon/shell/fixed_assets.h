// The add-on object (one per process). It lends the rest of the add-on what needs it (the
// logging context of addon/base/common.h, the services of asset documents) when it is made.
#pragma once

#include <memory>
#include <string>

#include "addon/base/common.h"
#include "addon/forms/form_services.h"
#include "framework/addon.h"
#include "framework/log.h"
#include "framework/resource_loader.h"
#include "host/data/fwd.h"

// The add-on's own release: the version the database check records and compares.
constexpr const char* kAddOnVersion = "8.00.01.02";

class CKXFixedAssets : public CNQAddOn, public IKXFormServices {
 public:
  // The connection string and the add-on's prefix ("KX").
  CKXFixedAssets(std::string connectionString, std::string prefix);
  ~CKXFixedAssets() override;

  // The event hub (CKXDispatch); null when it cannot be made.
  std::unique_ptr<CNQIDispatch> CreateEventSink() override;
  CNQResourceLoader* GetResourceLoader() override { return &resource_loader_; }

  // The add-on object is the services of its forms (status bar: IKXFormServices' own).
  CNQAddOn* FormAddOn() override { return this; }

  // While a long job runs, the hub and the add-on's forms refuse the user's events.
  bool IsHeavyJob() const override { return heavy_job_; }
  void SetHeavyJob(bool heavy) override;
  // The event hub's hidden window.
  HWND JobWindow() override;

  // Whether a help file exists for the ISO language ("EN", "DE", ..., "ZHTW", "ESCO").
  static bool IsHelpLanguage(const std::string& isoLanguage);

 private:
  CNQResourceLoader resource_loader_;
  bool heavy_job_ = false;
};

// The add-on object of the process: set by the process entry while the object exists, null
// before and after. Not owning.
extern CKXFixedAssets* g_pFixedAssets;
