// CKXUpgradeDeprRun: the conversion of stored depreciation for depreciation runs that know
// what earlier runs took over. Every asset with planned depreciation gets the periods up to its
// last posted period marked as taken over, and its plan split into periods again from the year
// of the newest stored period on, rolling over into each following year whose year change is
// done. The asset in progress is kept in a marker file with the company database's name, so
// that an interrupted conversion of that company resumes at that asset; the file goes after a
// successful run.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "addon/depreciation/depr_calculator.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"

class CKXBoFixedAssets;
class CKXFiscalYears;
class CLogScope;

class CKXUpgradeDeprRun {
 public:
  // The marker file of every conversion started in the process's current directory.
  static constexpr const char* kMarkerFile = "./ProcessingAssetNum.txt";
  // Where the asset loop starts: at the marked asset, or at the first one whatever the marker
  // says (when the caller has just reset what earlier runs took over of every asset).
  enum class Start { kMarkedAsset, kFirstAsset };

  CKXUpgradeDeprRun(std::shared_ptr<QELtvuiCOM::IApplication> application,
                    std::shared_ptr<QELtvbsCOM::ICompany> company,
                    KXDeprCalculatorSettings settings = {},
                    std::filesystem::path markerFile = kMarkerFile,
                    Start start = Start::kMarkedAsset);
  ~CKXUpgradeDeprRun();
  CKXUpgradeDeprRun(const CKXUpgradeDeprRun&) = delete;
  CKXUpgradeDeprRun& operator=(const CKXUpgradeDeprRun&) = delete;

  // The whole conversion: 0 on success (the marker file is deleted), else the failure.
  HRESULT upgrade();
  HRESULT upgradeInit();
  HRESULT upgradeFini();
  HRESULT upgradeAllDepr();
  // One asset from one fiscal year on.
  HRESULT updateDepreciation(const std::string& asstNum, const std::string& fisYear,
                             bool rollForward, bool storeFlag);
  // Marks the periods up to the last one with posted depreciation as taken over.
  HRESULT updateArdFromPlan(const std::string& asstNum, const std::string& fisYear, long area);

  // The marker: the asset number, then the company database's name.
  void writeProcessingAssetNum(const std::string& asstNum);
  // Empty when there is no marker, it is empty or it names another company database (a
  // marker of one line names none and counts).
  void readProcessingAssetNum(std::string& asstNum);

 private:
  // The host fiscal year of the newest stored period (of today without one); its code.
  HRESULT StartFiscalYear(const CLogScope& scope, std::string& fisYear);
  HRESULT RunQuery(QELtvbsCOM::IRecordset& recordset, const std::string& sql);
  // One add-on fiscal year of the asset: taken-over periods, then the plan's periods.
  HRESULT UpdateYear(const CLogScope& scope, const std::string& asstNum, bool storeFlag);
  void SetProgress(int value, const std::string* text = nullptr);
  // The company database's name as the marker holds it.
  std::string CompanyDatabaseName() const;

  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::shared_ptr<QELtvuiCOM::IProgressBar> progress_;
  std::shared_ptr<QELtvbsCOM::IRecordset> recordset_;
  int server_type_ = 0;
  std::unique_ptr<CKXDeprCalculator> calculator_;
  std::unique_ptr<CKXBoFixedAssets> asset_;
  std::unique_ptr<CKXFiscalYears> fiscal_years_;
  KXDeprCalculatorSettings settings_;
  std::filesystem::path marker_file_;
  Start start_;
};
