// The driver's steps through the add-on's jobs and master data: the master-data import (good and
// bad files) and its undo, a change of an asset's life or type once it has postings (with its
// change documents), the year change through its job (and the year's close), and documents of
// several lines. The driver lends them its company, its form services and its reads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/currency.h"
#include "framework/date_time.h"
#include "host/data/company.h"
#include "host/ui/fwd.h"

namespace document_test {
class RecordingServices;
}
class CKXDocument;

namespace books {

// What a job step needs of the driver.
class DriverTools {
 public:
  virtual ~DriverTools() = default;
  virtual const std::shared_ptr<QELtvbsCOM::ICompany>& Company() const = 0;
  virtual const std::shared_ptr<QELtvuiCOM::IApplication>& Application() const = 0;
  virtual const std::shared_ptr<document_test::RecordingServices>& Services() const = 0;
  // The fiscal year the books are in.
  virtual int Year() const = 0;
  // The classes the driver makes assets of.
  virtual const std::vector<std::string>& Classes() const = 0;
  // The first column of the query's rows (values bound to ?1, ?2, ...).
  virtual std::vector<std::string> Column(const std::string& sql,
                                          const std::vector<std::string>& values = {}) = 0;
  // The date of the next document from a draw (the driver's clock).
  virtual CNQDateTime Date(std::uint32_t draw) = 0;
  // An active asset with a cost, or any asset; empty when there is none.
  virtual std::string PickAsset(std::uint32_t draw, bool withCost) = 0;
  // The run of the current year up to the period (kYearsLastPeriod: the year's last one, as
  // the host's calendar has it), as the run form starts it.
  virtual std::string RunTo(int period, std::uint32_t draw) = 0;
  // What a form does beside the business objects: a database error is shown (throws, and the
  // step is refused with the error's reason).
  virtual void AsTheFormDoes(const std::function<void()>& call) = 0;
  // "refused:" with the errors the form showed.
  virtual std::string Refused() const = 0;
  // Validates and posts a document as its form does.
  virtual std::string Post(CKXDocument& document) = 0;
  // The books went into the next year: the clock follows.
  virtual void NextYear() = 0;

  // What the twin steps (books_twins.h) do as the forms do; each returns what happened
  // ("made <asset>", "posted <document>", "changed ...", "refused: ...").
  // An asset of the class, made as the asset form makes it.
  virtual std::string MakeAssetOf(const std::string& itemCode) = 0;
  // A purchase of the pieces for the amount.
  virtual std::string Buy(const std::string& asset, long pieces, const CNQCurrency& amount,
                          const CNQDateTime& date) = 0;
  // A manual depreciation of the type ("PL" or "UP") in every area.
  virtual std::string WriteDown(const std::string& asset, const std::string& type,
                                const CNQCurrency& amount, const CNQDateTime& date) = 0;
  // A scrapping of the pieces (all of them: a total retirement).
  virtual std::string RetirePieces(const std::string& asset, long pieces,
                                   const CNQDateTime& date) = 0;
  // A transfer of the pieces to the target.
  virtual std::string TransferPieces(const std::string& asset, const std::string& target,
                                     long pieces, const CNQDateTime& date) = 0;
  // The year's last run (by the draws), then the change into the next year.
  virtual std::string ChangeYear(const std::uint32_t* d) = 0;
  // The change of the year before the current one made again.
  virtual std::string RepeatYearChange() = 0;
  // A run up to the period of the date, or to the one the runs reached (posting what changed).
  virtual std::string RunToDate(const CNQDateTime& date, std::uint32_t draw) = 0;
  // The driver's class with special depreciation in the ledger's area, or (`elsewhere`) only in
  // an area that does not post; empty when it cannot be made.
  virtual std::string SpecialClass(bool elsewhere) = 0;
  // The first class that depreciates by the straight line in the ledger's area; empty for none.
  virtual std::string StraightLineClass() = 0;
  // A copy of the driver's special type under another code, pool and concession period, made on
  // first use as the type form makes it; empty when it cannot be made.
  virtual std::string SpecialTypeLike(const std::string& code, const std::string& pool,
                                      int concessionYears) = 0;
  // The area that posts to the ledger.
  virtual long LedgerArea() const = 0;
  // The host's next year opened where it lacks it, as its user opens a new year.
  virtual void OpenNextHostYear() = 0;
};

// The period of RunTo that is the last one of the year.
inline constexpr int kYearsLastPeriod = -1;

// What this process's driver ran of the job steps, for books-drive's summary.
struct JobCounts {
  int imports = 0;      // import jobs run (good and bad files)
  int undos = 0;        // undo jobs run
  int yearChanges = 0;  // year changes through the job
  int yearCloses = 0;   // of them with the year closed
  int forms = 0;        // form sequences run through console scripts
};
JobCounts& Counts();

class DriverJobs {
 public:
  explicit DriverJobs(DriverTools& tools);

  // An import of one to four assets of the driver's classes with values of earlier years,
  // as the accountant takes over legacy data at the start of a year (no run of the year yet):
  // the company in transfer mode meanwhile, then the values booked to the ledger, one entry
  // per asset. One file in four is bad: a line of a wrong form (nothing imported), an unknown
  // class or accumulated depreciation above the cost (that line passed over). Numbers that
  // differ from another line's or a stored asset's by a trailing blank pass that line over.
  std::string Import(const std::uint32_t* d);
  // The undo of an import (the engine as the undo job runs it); the takeover entries of the
  // assets it removed reversed.
  std::string Undo(const std::uint32_t* d);
  // A change of an asset's useful life or depreciation type in the current year, as the asset
  // form saves it with change documents and a recalculated plan.
  std::string ChangeAsset(const std::uint32_t* d);
  // The asset's type in the area changed to the type, as the asset form saves it (its derived
  // area follows); "nothing to do" where the area has that type already.
  std::string ChangeAssetType(const std::string& asset, long area, const std::string& type);
  // The asset's life in every area made longer or shorter by one to three years (by the draw),
  // as the asset form saves it; "nothing to do" where no area has a life to change.
  std::string ChangeAssetLife(const std::string& asset, std::uint32_t draw);
  // The year's last run, then the year change through its job; every other one closes the
  // old year as well.
  std::string YearChangeJob(const std::uint32_t* d);
  // The change of the year before the current one, changed over already and open, done again
  // through the job (the form refuses a year without a next one, and OK changes the year before
  // again): it keeps what the documents of the current year set. The clock stays.
  std::string RepeatedYearChange(const std::uint32_t* d);
  // The change of the year through its job (closing the year with `close`); `again`: "again "
  // for a repeated change, else empty. What happened.
  std::string ChangeThroughTheJob(const std::string& year, bool close, const std::string& again);
  // An acquisition of two to five assets or a retirement of two to five (each total, or partial
  // by one piece).
  std::string SeveralLines(const std::uint32_t* d);
  // A change of the configuration a run posts by, as its form saves it: the ordinary expense
  // account of a determination the classes name swapped with its unplanned expense account
  // (another writer's run may be computing meanwhile).
  std::string ChangeConfiguration(const std::uint32_t* d);
  // A change of the determination a class names in the ledger's area (and its derived area), as
  // the class form saves it: refused while the class's assets hold values in the area (line
  // items, values a transfer moved to them, imported year values), as the form refuses it.
  std::string ChangeClassDetermination(const std::uint32_t* d);
  // A project assigned to an asset (position 1, valid from 2000 to 2099), another one, or the
  // assignment removed, as the asset form's cost-accounting tab saves it.
  std::string AssignProject(const std::uint32_t* d);

  // What a process killed during an import or undo step left to do: the company back in
  // production mode, the imported assets' values booked, the takeovers of undone ones reversed.
  void CompleteImports();

 private:
  // The change of ChangeAsset on the asset: to `type` in `area` where one is given, else a type
  // or a life from the draws in every area.
  std::string ChangeAssetParams(const std::string& asset, const std::uint32_t* d, long area,
                                const std::string& type);
  std::string ImportFile(const std::uint32_t* d, int& lines);
  std::string ImportLine(const std::string& inventory, const std::string& itemCode,
                         std::uint32_t draw);
  std::string RunImportJob(const std::string& file);
  // `batch`: the assets the undo removes in one transaction.
  std::string RunUndo(int importId, long batch);
  void BookImportedValues();
  void ReverseRemovedImports();
  void SetSystemMode(int mode);
  void CatchBoxes();

  DriverTools& tools_;
  std::string box_;  // the text of the last message box a job showed
};

}  // namespace books
