// Generated companies for the benchmarks: a company of a country with the add-on's tables, the
// country's default asset classes and depreciation types, the add-on's fiscal years, one
// account determination per determination the classes name, and any number of assets spread
// over the classes (their active areas, types and useful lives), half of them acquired in the
// company year by an acquisition line item per area, the others carried in from earlier years
// with opening values. Rows are written as the add-on writes them: numeric Codes with the
// tables' high-water marks, acquisitions typed as acquisitions. The same options always give
// the same company.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/data/company.h"
#include "platform/hresult.h"

namespace bench {

struct GeneratorOptions {
  std::string country = "DE";
  int year = 2024;
  int assets = 1000;
  // Part of the company file's name in the temporary folder.
  std::string name = "generated";
};

// One active area of a class, as the class's area row gives it.
struct GeneratedClassArea {
  std::string itemCode;
  long area = 0;
  std::string typeId;
  long useLife = 0;
  double lowValueLimit = 0;
};

// The company and its file; the file is removed with the object.
class GeneratedCompany {
 public:
  GeneratedCompany(std::string path, QELtvbsCOM::ICompanyPtr company, GeneratorOptions options);
  ~GeneratedCompany();
  GeneratedCompany(const GeneratedCompany&) = delete;
  GeneratedCompany& operator=(const GeneratedCompany&) = delete;

  const QELtvbsCOM::ICompanyPtr& Company() const { return company_; }
  const GeneratorOptions& Options() const { return options_; }
  const std::vector<std::string>& Assets() const { return assets_; }
  // The area that posts to the general ledger.
  static constexpr long kGlArea = 100;

 private:
  friend std::unique_ptr<GeneratedCompany> GenerateCompany(const GeneratorOptions& options);
  friend std::string CopyCompanyFile(GeneratedCompany& generated, const std::string& suffix);
  friend std::unique_ptr<GeneratedCompany> OpenCopy(const GeneratedCompany& generated,
                                                    const std::string& path);

  std::string path_;
  QELtvbsCOM::ICompanyPtr company_;
  GeneratorOptions options_;
  std::vector<std::string> assets_;
};

// Makes the company with its assets (all rows in one transaction). The country's template
// company is made on first use and kept for the process.
std::unique_ptr<GeneratedCompany> GenerateCompany(const GeneratorOptions& options);

// A copy of the company's file as it is now, named with `suffix`; OpenCopy opens such a copy as
// a company with the same assets (the file is removed with the object, as the first's is).
std::string CopyCompanyFile(GeneratedCompany& generated, const std::string& suffix);
std::unique_ptr<GeneratedCompany> OpenCopy(const GeneratedCompany& generated,
                                           const std::string& path);

// The active class areas of the company, ordered by class and area.
std::vector<GeneratedClassArea> ActiveClassAreas(QELtvbsCOM::ICompany& company);

// Writes a plan straight into the plan tables, bypassing the engine (for benchmarks of what
// reads plans, such as the run): per asset and active area with a useful life, the year's
// straight-line share of the acquisition value (never more than the book value), as one slice
// and split evenly over the periods from the acquisition month (this year's acquisitions) or
// from the first month.
void WritePlans(GeneratedCompany& generated);

// Computes and stores the plan of the company year of every generated asset, in one
// transaction as the year change does; the first failing asset stops it (rolled back) and
// names the asset in `error`.
HRESULT StorePlans(GeneratedCompany& generated, std::string& error);

}  // namespace bench
