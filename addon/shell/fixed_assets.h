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

namespace QELtvbsCOM {
class ICompany;
}

// The add-on's own release: the version the database check records and compares.
constexpr const char* kAddOnVersion = "8.00.01.00";

struct KXDeprCalculatorSettings;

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
  bool IsHeavyJob() const { return heavy_job_; }
  void SetHeavyJob(bool heavy);

  // The id of the depreciation area that posts to the general ledger, or -1. Host errors
  // propagate.
  static long GetDprAreaIDForGL(NQLogContext context,
                                const std::shared_ptr<QELtvbsCOM::ICompany>& company);

  // The depreciation calculator's view of the add-on: the user's language, the company's
  // country and the area that posts to the ledger.
  static KXDeprCalculatorSettings DeprCalculatorSettings(
      const std::shared_ptr<QELtvbsCOM::ICompany>& company,
      const std::shared_ptr<QELtvuiCOM::IApplication>& application);

  // Whether a help file exists for the ISO language ("EN", "DE", ..., "ZHTW", "ESCO").
  static bool IsHelpLanguage(const std::string& isoLanguage);

  // The next number of the range (range type, range id) as text: prefix, number, suffix.
  // Empty when no number can be drawn (the reason is logged); never throws.
  std::string GetNextNumberFromRange(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                     long rangeType, long rangeId);

 private:
  CNQResourceLoader resource_loader_;
  bool heavy_job_ = false;
};

// The add-on object of the process: set by the process entry while the object exists, null
// before and after. Not owning.
extern CKXFixedAssets* g_pFixedAssets;
