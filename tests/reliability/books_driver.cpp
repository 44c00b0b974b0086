#include "reliability/books_driver.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <utility>

#include "addon/assets/asset_documents.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/missing_asset_depr_type.h"
#include "addon/base/messages.h"
#include "addon/config/asset_classes.h"
#include "addon/config/depr_type_cache.h"
#include "addon/config/depr_types.h"
#include "addon/depreciation/asset_values.h"
#include "addon/depreciation/period_closing.h"
#include "addon/depreciation/run_coverage.h"
#include "addon/documents/acquisition.h"
#include "addon/documents/credit_memo.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/line_value_dates.h"
#include "addon/documents/manual_depreciation.h"
#include "addon/documents/recording_document_services.h"
#include "addon/documents/retirement.h"
#include "addon/documents/transfer.h"
#include "addon/run/depr_run_engine.h"
#include "addon/run/forms/year_change_job.h"
#include "framework/languages.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/journal_entry.h"
#include "host/data/sqlite_statement.h"
#include "host/ui/application.h"
#include "platform/com_error.h"
#include "reliability/books_company.h"
#include "reliability/books_jobs.h"
#include "reliability/books_forecast_plan.h"
#include "reliability/books_reports.h"
#include "reliability/books_twins.h"
#include "reliability/ledger_register.h"
#include "reliability/run_inputs_history.h"

namespace books {

namespace {

struct ActionInfo {
  Action action;
  const char* name;
  int weight;
};

const ActionInfo kActions[] = {
    {Action::kNewAsset, "new asset", 3},
    {Action::kAcquisition, "acquisition", 6},
    {Action::kCreditMemo, "credit memo", 2},
    {Action::kRetirement, "retirement", 4},
    {Action::kTransfer, "transfer", 3},
    {Action::kManualDepreciation, "manual depreciation", 2},
    {Action::kCancellation, "cancellation", 2},
    {Action::kRun, "depreciation run", 2},
    {Action::kYearChange, "year change", 2},
    {Action::kBadInput, "bad input", 3},
    {Action::kImport, "import", 1},
    {Action::kImportUndo, "import undo", 1},
    {Action::kAssetChange, "asset change", 2},
    {Action::kYearChangeJob, "year change job", 1},
    {Action::kSeveralLines, "document of several lines", 2},
    {Action::kRetirementsThenChange, "retirements then a change", 1},
    {Action::kBackDatedRetirement, "back-dated retirement", 1},
    {Action::kAssetDelete, "asset delete", 1},
    {Action::kWriteUpThenRetirement, "write-up then retirement", 1},
    {Action::kRetirementInARunPeriod, "retirement in a run's period", 1},
    {Action::kWrittenDownTransfer, "written-down transfer", 1},
    {Action::kConfigChange, "configuration change", 1},
    {Action::kSpecialThenRetirement, "special depreciation then retirement", 1},
    {Action::kSpecialElsewhereThenTransfer, "special depreciation elsewhere then transfer", 1},
    {Action::kClassDeterminationChange, "class determination change", 1},
    {Action::kProjectAssignment, "project assignment", 1},
    {Action::kSpecialTypeAfterWriteDown, "special type after a write-down", 1},
    {Action::kRepeatedYearChange, "repeated year change", 1},
    {Action::kManualDepreciationElsewhere, "manual depreciation in an area without postings", 1},
    {Action::kTwins, "pieces apart beside twins", 3},
    {Action::kResume, "resume", 0},
};

const char* NameOf(Action action) {
  for (const ActionInfo& info : kActions) {
    if (info.action == action) return info.name;
  }
  return "?";
}

using document_test::RecordingServices;

// A document the form could not open: the database's reason was shown.
struct NotOpened {};
// A read of the driver's own (not of the add-on) that the database failed.
struct DriverReadFailed {
  std::string reason;
};

// The refusal of a cancellation after a run posted on the document's asset.
constexpr long kMsgRunPosted = 21181;

// The class and type with special depreciation that the driver makes on its first use; the
// class is none of those other actions make assets of.
constexpr const char* kSpecialClass = "SPD1";
constexpr const char* kSpecialType = "SPD";
// The class and type with special depreciation only in an area that does not post.
constexpr const char* kSpecialElsewhereClass = "SPD2";
constexpr const char* kSpecialElsewhereType = "SPE";
// The manual special type (pool S2, lowering the basis) the driver makes beside it.
constexpr const char* kManualSpecialType = "SPM";

// The variant of a retirement: 0 total, 1 partial by quantity, 2 partial by amount.
int RetirementVariant(std::uint32_t draw) { return static_cast<int>(draw / 7 % 3); }

}  // namespace

Limits Limits::SecondWriter() {
  Limits limits;
  limits.actions = {Action::kCreditMemo,    Action::kRetirement,   Action::kTransfer,
                    Action::kManualDepreciation, Action::kCancellation, Action::kYearChange,
                    Action::kImport,        Action::kImportUndo,   Action::kAssetChange,
                    Action::kYearChangeJob, Action::kSeveralLines,
                    Action::kRetirementsThenChange, Action::kBackDatedRetirement,
                    Action::kAssetDelete, Action::kWriteUpThenRetirement,
                    Action::kRetirementInARunPeriod, Action::kWrittenDownTransfer,
                    Action::kSpecialThenRetirement, Action::kSpecialElsewhereThenTransfer,
                    Action::kSpecialTypeAfterWriteDown, Action::kRepeatedYearChange,
                    Action::kManualDepreciationElsewhere};
  return limits;
}

std::vector<Step> MakeSteps(std::uint64_t seed, int count, const Limits& limits) {
  std::mt19937_64 random(seed);
  std::vector<const ActionInfo*> pool;
  const auto twin = [](Action action) { return action == Action::kTwins; };
  for (const ActionInfo& info : kActions) {
    if (limits.actions.count(info.action) == 0 && (limits.twins || !twin(info.action))) {
      for (int i = 0; i < info.weight; ++i) pool.push_back(&info);
    }
  }
  std::vector<Step> steps;
  // The first steps make assets to work with.
  for (int i = 0; i < count; ++i) {
    Step step{};
    step.action = i < 2 ? Action::kNewAsset : pool[random() % pool.size()]->action;
    if (i >= 2 && i < 4) step.action = Action::kAcquisition;
    for (std::uint32_t& draw : step.draws) draw = static_cast<std::uint32_t>(random());
    if (step.action == Action::kRetirement && !limits.partialRetirements) {
      step.draws[2] -= 7 * static_cast<std::uint32_t>(RetirementVariant(step.draws[2]));
    }
    steps.push_back(step);
  }
  return steps;
}

HRESULT MakePartialTransfer(CKXTransferPostings_Lines& lines, const CNQDateTime& date,
                            CNQCurrency quantity, CNQCurrency amount) {
  // As the form does: a failed read stops; a source without values (another user may have
  // transferred all of it meanwhile) is refused by the share with its reason.
  HRESULT result = lines.CalculateSource(date, std::to_string(date.GetYear()));
  if (FAILED(result)) return result;
  CNQCurrency ordinary, unplanned, special;
  result = lines.CalculatePartialTransfer(quantity, amount, ordinary, unplanned, special);
  if (result != S_OK) return result;
  lines.SetPartial(true);
  lines.SetQuantity(quantity);
  lines.SetAmount(amount);
  lines.SetPrice(amount, false);
  lines.SetPartOrdDepr(ordinary);
  lines.SetPartUnpDepr(unplanned);
  lines.SetPartSpecDepr(special);
  return S_OK;
}

std::string Describe(const Step& step) {
  std::ostringstream text;
  text << NameOf(step.action) << " [" << step.draws[0] << " " << step.draws[1] << " "
       << step.draws[2] << " " << step.draws[3] << "]";
  return text.str();
}

std::optional<Step> ParseStep(const std::string& text) {
  const auto open = text.find('[');
  if (open == std::string::npos) return std::nullopt;
  std::string name = text.substr(0, open);
  const auto dot = name.find(". ");
  if (dot != std::string::npos) name = name.substr(dot + 2);
  name.erase(0, name.find_first_not_of(' '));
  name.erase(name.find_last_not_of(' ') + 1);
  for (const ActionInfo& info : kActions) {
    if (name != info.name) continue;
    Step step{info.action, {}};
    std::istringstream draws(text.substr(open + 1));
    for (std::uint32_t& draw : step.draws) draws >> draw;
    if (!draws) return std::nullopt;
    return step;
  }
  return std::nullopt;
}

class Driver::Impl {
 public:
  Impl(std::shared_ptr<QELtvbsCOM::ICompany> company, bool shared, bool imports)
      : company_(std::move(company)),
        application_(QELtvuiCOM::IApplication::Create()),
        shared_(shared),
        imports_(imports),
        area_(CKXDocumentServices::Default()->GetDprAreaIDForGL(company_)) {
    services_->engine = true;
    CKXPeriodClosing::SetWait([](int) {});
    // The classes that depreciate over more than a month in the ledger's area (no low-value
    // assets, which take documents of their own).
    classes_ = Column(
        "SELECT U_ItemCode FROM \"@KX_CCLSDPA\" WHERE U_DprArID = ?1 AND U_Active = 'Y' AND "
        "U_DprTypID <> 'LVA' AND U_UseLife <> 1 AND U_ItemCode NOT IN (?2, ?3) ORDER BY 1",
        {std::to_string(area_), kSpecialClass, kSpecialElsewhereClass});
    direct_ = !Column("SELECT 1 FROM \"@KX_CDPA\" WHERE U_DprArID = ?1 AND U_DirectDp = 'Y'",
                      {std::to_string(area_)})
                   .empty();
    // A resumed driver goes on from the latest document's date.
    const std::vector<std::string> latest = Column(
        "SELECT ifnull(julianday(substr(MAX(U_PostDate), 1, 4) || '-' || "
        "substr(MAX(U_PostDate), 5, 2) || '-' || substr(MAX(U_PostDate), 7, 2)) - "
        "julianday('2024-01-01'), 0) FROM \"@KX_ODOC\"");
    if (!latest.empty()) day_ = static_cast<int>(std::stod(latest[0]));
  }

  // A cancelled document whose entry has no reversal yet gets one, as the user does in the
  // host after cancelling; a process killed between the two leaves it to do. Likewise a bad
  // input killed while it had the asset's areas name missing types names the stored ones again.
  void CompleteReversals() {
    year_ = CurrentYear();
    for (const std::string& docNum :
         Column("SELECT d.U_DocNum FROM \"@KX_ODOC\" d JOIN OJDT j ON CAST(j.Number AS TEXT) = "
                "d.U_GLDocNum WHERE d.U_Canceled = 'Y' AND NOT EXISTS (SELECT 1 FROM OJDT r "
                "WHERE r.Ref1 = 'REV' AND r.Ref2 = CAST(j.TransId AS TEXT))")) {
      ReverseCancelled(docNum);
    }
    jobs_.CompleteImports();
    MarkTypesMissing("", false);
  }

  std::vector<Violation> Twins() {
    Persistence::CDBRecordCache::ClearAllCaches();
    try {
      return twins_.Compare();
    } catch (const DriverReadFailed& failed) {
      return {{"twins", "the driver's read failed: " + failed.reason}};
    }
  }

  std::string Do(const Step& step) {
    services_->errors.clear();
    Persistence::CDBRecordCache::ClearAllCaches();
    try {
      year_ = CurrentYear();
      return DoAction(step);
    } catch (const NotOpened&) {
      return Refused();
    } catch (const DriverReadFailed& failed) {
      return "nothing to do: the driver's read failed: " + failed.reason;
    }
  }

 private:
  std::string DoAction(const Step& step) {
    const std::uint32_t* d = step.draws;
    switch (step.action) {
      case Action::kNewAsset:
        return NewAsset(d[0]);
      case Action::kAcquisition:
        return Acquire(d);
      case Action::kCreditMemo:
        return CreditMemo(d);
      case Action::kRetirement:
        return Retire(d);
      case Action::kTransfer:
        return Transfer(d);
      case Action::kManualDepreciation:
        return ManualDepreciation(d);
      case Action::kCancellation:
        return Cancellation(d);
      case Action::kRun:
        return Run(d);
      case Action::kYearChange:
        return YearChange(d);
      case Action::kBadInput:
        return BadInput(d);
      case Action::kImport:
        // The company goes into transfer mode meanwhile, which no other user must see.
        return imports_ ? jobs_.Import(d) : "nothing to do";
      case Action::kImportUndo:
        return jobs_.Undo(d);
      case Action::kAssetChange:
        return jobs_.ChangeAsset(d);
      case Action::kYearChangeJob:
        return jobs_.YearChangeJob(d);
      case Action::kRepeatedYearChange:
        return jobs_.RepeatedYearChange(d);
      case Action::kSeveralLines:
        return jobs_.SeveralLines(d);
      case Action::kRetirementsThenChange:
        return RetirementsThenChange(d);
      case Action::kBackDatedRetirement:
        return BackDatedRetirement(d);
      case Action::kAssetDelete:
        return DeleteAsset(d);
      case Action::kWriteUpThenRetirement:
        return WriteUpThenRetirement(d);
      case Action::kRetirementInARunPeriod:
        return RetirementInARunPeriod(d);
      case Action::kWrittenDownTransfer:
        return WrittenDownTransfer(d);
      case Action::kConfigChange:
        return jobs_.ChangeConfiguration(d);
      case Action::kSpecialThenRetirement:
        return SpecialThenRetirement(d);
      case Action::kSpecialElsewhereThenTransfer:
        return SpecialElsewhereThenTransfer(d);
      case Action::kClassDeterminationChange:
        return jobs_.ChangeClassDetermination(d);
      case Action::kProjectAssignment:
        return jobs_.AssignProject(d);
      case Action::kSpecialTypeAfterWriteDown:
        return SpecialTypeAfterWriteDown(d);
      case Action::kManualDepreciationElsewhere:
        return ManualDepreciationElsewhere(d);
      case Action::kTwins:
        return twins_.Split(d);
      case Action::kResume:
        return "nothing to do";
    }
    return "unknown action";
  }

  // The fiscal year the books are in: the first one not changed over into the next.
  int CurrentYear() {
    const std::vector<std::string> open = Column(
        "SELECT U_FisYear FROM \"@KX_OFPR\" WHERE ifnull(U_YearChng, 'N') <> 'Y' ORDER BY "
        "U_DateFrom LIMIT 1");
    return open.empty() ? 2024 : std::stoi(open[0]);
  }

  CNQDateTime YearEnd() const { return CNQDateTime(year_, 12, 31); }

  // The days from the driver's first day to the start of the current year.
  int YearStartDay() const {
    return static_cast<int>(CNQDateTime(year_, 1, 1).GetOleDate() -
                            CNQDateTime(2024, 1, 1).GetOleDate());
  }

  // The date of the next document: the driver's clock moves on by up to three weeks from a
  // draw, so that documents of one asset mostly follow each other; it stops in December of the
  // year the books are in.
  CNQDateTime Date(std::uint32_t draw) {
    const int start = YearStartDay();
    day_ = std::min(std::max(day_, start) + static_cast<int>(draw % 22), start + 350);
    return CNQDateTime(CNQDateTime(2024, 1, 1).GetOleDate() + day_);
  }

  // An amount between 100.00 and 20099.99 from a draw.
  static CNQCurrency Amount(std::uint32_t draw) {
    return CNQCurrency(std::to_string(100 + draw % 20000) + "." +
                       std::to_string(10 + draw / 20000 % 90));
  }

  // The driver's own reads; a failed one is no fault of the add-on.
  template <class Read>
  static auto DriverRead(const Read& read) {
    try {
      return read();
    } catch (const _com_error& error) {
      throw DriverReadFailed{error.Description()};
    }
  }

  // The company's data version (other connections' commits change it), read as the driver's own.
  std::int64_t DataVersion() {
    return DriverRead([&] { return company_->DataVersion(); });
  }

  // The first column of the query's rows, with the values bound to ?1, ?2, ...
  std::vector<std::string> Column(const std::string& sql,
                                  const std::vector<std::string>& values = {}) {
    return DriverRead([&] {
      host::data::Statement statement(*company_, sql);
      for (std::size_t i = 0; i < values.size(); ++i) {
        statement.Bind(static_cast<int>(i + 1), values[i]);
      }
      std::vector<std::string> column;
      while (statement.Step()) column.push_back(statement.ColumnValue(0).ToString());
      return column;
    });
  }

  enum class Pick { kAny, kWithCost, kFromEarlierYears };

  // An asset from a draw: all assets, those with a cost, or those with a cost whose values
  // start before the current year (a transfer moves the values of the year's start).
  std::string PickAsset(std::uint32_t draw, Pick pick) {
    std::string sql =
        "SELECT DISTINCT i.U_Account FROM \"@KX_ODOC3\" i JOIN \"@KX_OAMD\" a ON a.U_AsstNum = "
        "i.U_Account WHERE a.U_StatusID = " +
        std::to_string(kxAssetActive);
    if (pick == Pick::kAny) sql = "SELECT U_AsstNum FROM \"@KX_OAMD\"";
    if (pick == Pick::kFromEarlierYears) {
      // ... and no posting yet in the year, which would come after the transfer.
      sql +=
          " AND CASE WHEN ifnull(a.U_DxDate, '') <> '' THEN a.U_DxDate ELSE a.U_AcqDate END < "
          "?1 || '0101' AND NOT EXISTS (SELECT 1 FROM \"@KX_ODOC3\" l WHERE l.U_Account = "
          "a.U_AsstNum AND l.U_FisYear >= ?1)";
    }
    std::vector<std::string> assets =
        Column(sql + " ORDER BY 1", pick == Pick::kFromEarlierYears
                                        ? std::vector<std::string>{std::to_string(year_)}
                                        : std::vector<std::string>{});
    LeaveTwins(assets);
    return assets.empty() ? std::string() : assets[draw % assets.size()];
  }

  // The driver's other steps leave twins alone: a document only one of them gets parts them.
  void LeaveTwins(std::vector<std::string>& assets) const {
    assets.erase(std::remove_if(assets.begin(), assets.end(),
                                [&](const std::string& asset) { return twins_.Holds(asset); }),
                 assets.end());
  }

  // The sales tax group of the asset's class.
  std::string SalesTaxGroup(const std::string& asset) {
    const std::vector<std::string> group =
        Column("SELECT ifnull(c.VatGourpSa, '') FROM OITM c JOIN \"@KX_OAMD\" a ON "
               "a.U_ItemCode = c.ItemCode WHERE a.U_AsstNum = ?1",
               {asset});
    return group.empty() ? "" : group[0];
  }

  std::string Refused() const {
    std::string text = "refused:";
    for (const auto& [id, message] : services_->errors) {
      text += " [" + std::to_string(id) + "] " + message;
    }
    return text;
  }

  // A refusal by an object that keeps its last error; without a text it says no reason.
  static std::string RefusedBy(long number, const std::string& message) {
    if (message.empty()) return "refused:";
    return "refused: [" + std::to_string(number) + "] " + message;
  }

  // Runs what a form does outside the business objects' own reporting: a database error
  // meanwhile is shown with its reason (throws NotOpened, a refusal with that reason).
  void AsTheFormDoes(const std::function<void()>& call) {
    CLogBase<CReturnValue<long>> scope("books::Driver::AsTheFormDoes", GetLogContext(), false,
                                       S_OK);
    if (KXReportDataErrors(scope, *services_, application_, *company_, [&] {
          call();
          return S_OK;
        }) != S_OK) {
      throw NotOpened{};
    }
  }

  // Opens a document as its form does: a database error while it is made is shown, and the
  // form stays closed.
  template <class Document>
  std::unique_ptr<Document> New(const CNQDateTime& date) {
    std::unique_ptr<Document> document;
    AsTheFormDoes([&] { document = std::make_unique<Document>(application_, company_); });
    document->SetServices(services_);
    TypeDocumentDate(*document, date);
    return document;
  }

  // The document date as a user types it on the form: first a month too early, then corrected.
  // The posting date follows the correction (a posting date left at the first date would put
  // the ledger entry before the register's document).
  static void TypeDocumentDate(CKXDocument& document, const CNQDateTime& date) {
    document.SetDocumentDate(date.GetOleDate() - 31);
    document.SetDocumentDate(date.GetOleDate());
  }

  // A posted document warns exactly when the plan of its assets differs from what the runs
  // posted, whatever its date (judged beside another writer only when it committed nothing
  // meanwhile).
  std::string Post(CKXDocument& document) {
    const std::int64_t version = DataVersion();
    if (document.Validate() != S_OK || document.Add() != S_OK) return Refused();
    const std::string posted = "posted " + document.GetDocNum();
    if (shared_ && DataVersion() != version) return posted;
    const bool offPlan = PostedOffPlanOf(document);
    const std::string& warning = document.GetPlanWarning();
    if (offPlan && warning.empty())
      return "fault: " + posted + " changed the plan of posted periods without a warning";
    if (!offPlan && !warning.empty())
      return "fault: " + posted + " warned without a changed plan: " + warning;
    return posted;
  }

  // Whether a period a run posted of the document's assets (those receiving too) now has another
  // plan, in the document's year or after it. An asset no run posted an amount of (one bought
  // after the run, dated into its periods) has no posted periods: the next run posts its plan.
  bool PostedOffPlanOf(CKXDocument& document) {
    CKXDocument_Lines& lines = *document.GetLines();
    for (int i = 0; i < lines.GetLineCount(); ++i) {
      lines.SelectLine(i);
      for (const std::string& asset : {lines.GetCode(), lines.GetReceivingAsset()}) {
        if (!asset.empty() && PostedOffPlan(asset, document.GetFisYear())) return true;
      }
    }
    return false;
  }

  // The driver's own judgement: a failed read is no fault of the add-on.
  bool PostedOffPlan(const std::string& asset, const std::string& fisYear) {
    return DriverRead([&] {
      return KXRunPostedOnAssetFrom(company_, asset, CNQDateTime()).has_value() &&
             !KXPostedOffPlan(company_, asset, fisYear).empty();
    });
  }

  // An asset of a class from a draw. A database error while the asset form makes it is shown
  // by the form's event frame with the database's reason, and the asset form stays in add mode.
  std::string NewAsset(std::uint32_t draw) {
    if (classes_.empty()) return "refused: no class";
    return NewAssetOf(classes_[draw % classes_.size()]);
  }

  std::string NewAssetOf(const std::string& itemCode) {
    std::string made;
    AsTheFormDoes([&] { made = MakeAsset(itemCode); });
    return made;
  }

  // The user deletes an asset on its master data form: mostly one without an acquisition (never
  // bought, or its acquisition cancelled), else any, which the form refuses when it has postings.
  std::string DeleteAsset(const std::uint32_t* d) {
    std::vector<std::string> assets;
    if (d[1] % 4 != 0) {
      assets = Column("SELECT U_AsstNum FROM \"@KX_OAMD\" WHERE ifnull(U_AcqDate, '') = '' "
                      "ORDER BY 1");
      LeaveTwins(assets);
    }
    const std::string asset =
        assets.empty() ? PickAsset(d[0], Pick::kAny) : assets[d[0] % assets.size()];
    if (asset.empty()) return "nothing to do";
    CKXBoFixedAssets object(company_, application_);
    std::string outcome;
    AsTheFormDoes([&] {
      if (object.Goto(asset) != S_OK) {
        // Another user deleted it since the list showed it: there is nothing left to delete.
        const bool gone = Column("SELECT 1 FROM \"@KX_OAMD\" WHERE U_AsstNum = ?", {asset}).empty();
        outcome = gone ? "nothing to do: " + asset + " was deleted meanwhile" : Refused();
      } else if (object.hasPostings()) {
        outcome = "refused: " + asset + " has postings";
      } else if (object.Delete() != S_OK) {
        outcome = "refused: [783] the delete of " + asset + " failed";
      } else {
        outcome = "deleted " + asset;
      }
    });
    return outcome;
  }

  std::string MakeAsset(const std::string& itemCode) {
    CKXAssetClasses classes(company_, CKXLanguage("EN"), CKXCountry(company_->Country()));
    CKXBoFixedAssets assets(company_, nullptr);
    CKXFixedAssetsCntr row;
    row.SetItemCode(itemCode);
    row.SetDesc("Asset of " + itemCode);
    row.SetStatusID(kxAssetActive);
    assets.SetData(row);
    if (assets.ChangeAssetClass(itemCode, std::to_string(year_), classes) != S_OK) {
      return "refused: class";
    }
    // As the asset form refuses an asset of a class that names a type the company lacks.
    if (const auto missing = KXMissingDeprTypeOfAsset(assets, *KXDeprTypesToCheck(company_))) {
      CNQBSTR text;
      text.Format(nq::UserLanguage(), kxmsg::kClassDeprTypeMissing, missing->type, missing->area,
                  itemCode);
      if (text.str().find(missing->type) == std::string::npos) {
        return "fault: the refusal of class " + itemCode + " does not name type " + missing->type;
      }
      services_->StatusBarErrorText(application_, kxmsg::kClassDeprTypeMissing, text.str());
      return Refused();
    }
    if (assets.Add(classes, true) != S_OK) return "refused: asset not added";
    return "made " + assets.GetAsstNum();
  }

  std::string Acquire(const std::uint32_t* d) {
    const std::string asset = PickAsset(d[0], Pick::kAny);
    if (asset.empty()) return "nothing to do";
    auto document = New<CKXAcquisition>(Date(d[3]));
    document->LoadVendor("V1000");
    CKXDocument_Lines& lines = *document->GetLines();
    if (lines.SetCode(asset) != S_OK) return Refused();
    lines.SetPrice(Amount(d[1]), true);
    lines.SetQuantity(static_cast<int>(1 + d[2] % 5));
    lines.Add();
    if (d[2] / 5 % 4 == 0) document->SetLinesCurrency("USD");
    return Post(*document);
  }

  std::string CreditMemo(const std::uint32_t* d) {
    const std::string asset = PickAsset(d[0], Pick::kWithCost);
    if (asset.empty()) return "nothing to do";
    auto document = New<CKXCreditMemo>(Date(d[3]));
    document->LoadVendor("V1000");
    CKXDocument_Lines& lines = *document->GetLines();
    if (lines.SetCode(asset) != S_OK) return Refused();
    lines.SetPrice(CNQCurrency(std::to_string(1 + d[1] % 200) + ".25"), true);
    lines.SetQuantity(static_cast<int>(d[2] % 2));
    lines.Add();
    return Post(*document);
  }

  std::string Retire(const std::uint32_t* d) {
    const std::string asset = PickAsset(d[0], Pick::kWithCost);
    if (asset.empty()) return "nothing to do";
    return RetireOn(asset, d, Date(d[3])).first;
  }

  // A driver's class with special depreciation in the area, made on first use as the type and
  // class forms make them: a copy of the first class that depreciates there by the straight
  // line over a life, whose type there is special depreciation (key S1) beside that straight
  // line: 30 % of the cost in the first year, 20 % in the second, at most 40 % in all. Empty
  // when it cannot be made.
  std::string MakeSpecialClass(const char* classCode, const char* typeCode, long area) {
    if (!Column("SELECT 1 FROM \"@KX_CCLSDPA\" WHERE U_ItemCode = ?1", {classCode}).empty())
      return classCode;
    const std::vector<std::string> straight = StraightLineClass(area);
    if (straight.empty()) return "";
    bool made = false;
    AsTheFormDoes([&] {
      CKXAssetClasses classes(company_, CKXLanguage("EN"), CKXCountry(company_->Country()));
      CKXAssetClassesCntrEvalParams row;
      if (classes.Goto(straight[0]) != S_OK || !classes.GetEvalParams(area, row)) return;
      CKXAssetClassesCntr copy;
      classes.GetData(copy);
      std::vector<CKXAssetClassesCntrEvalParams> rows(
          static_cast<std::size_t>(classes.GetEvalParamsCount()));
      for (std::size_t i = 0; i < rows.size(); ++i) {
        classes.GetEvalParamsAt(static_cast<int>(i), rows[i]);
        rows[i].SetItemCode(classCode);
        if (rows[i].GetDprArID() == area) {
          rows[i].SetDprTypID(typeCode);
          rows[i].SetActive(true);
        }
      }
      CKXDeprTypes types(company_, CKXLanguage("EN"), CKXCountry(company_->Country()));
      CKXDeprTypesCntr type;
      if (types.Goto(row.GetDprTypID()) != S_OK) return;
      types.GetData(type);
      ToWrite(type);
      type.SetDprTypID(typeCode);
      type.SetDefName("Special beside " + row.GetDprTypID());
      type.SetDpMethID(6);
      type.SetDeprTpID("S1");
      type.SetspAdDpr(row.GetDprTypID());
      type.SetspAlDpr(row.GetDprTypID());
      type.SetspConcP(2);
      type.SetspMaxPe(CNQCurrency("0.4"));
      type.SetMYear(0, 1);
      type.SetMPerc(0, CNQCurrency("0.3"));
      type.SetMYear(1, 1);
      type.SetMPerc(1, CNQCurrency("0.2"));
      if (types.SetData(type) != S_OK || types.Add() != S_OK) return;
      copy.SetItemCode(classCode);
      copy.SetItemName("Special depreciation");
      if (classes.SetData(copy) != S_OK) return;
      for (const CKXAssetClassesCntrEvalParams& copied : rows) classes.SetEvalParams(copied);
      made = classes.Add() == S_OK;
    });
    Persistence::CDBRecordCache::ClearAllCaches();
    return made ? classCode : "";
  }

  // The class with special depreciation in the ledger's area (also the type of a derived area).
  std::string SpecialClass() { return MakeSpecialClass(kSpecialClass, kSpecialType, area_); }

  // The class with the same special depreciation only in the first area that neither posts nor
  // is derived; empty when the company has none or the class cannot be made.
  std::string SpecialElsewhereClass() {
    const std::vector<std::string> areas = Column(
        "SELECT U_DprArID FROM \"@KX_CDPA\" WHERE ifnull(U_PostGL, 'N') <> 'Y' AND "
        "ifnull(U_DrvdArea, 0) IN (0, U_DprArID) AND U_DprArID <> ?1 ORDER BY 1 LIMIT 1",
        {std::to_string(area_)});
    if (areas.empty()) return "";
    return MakeSpecialClass(kSpecialElsewhereClass, kSpecialElsewhereType, std::stol(areas[0]));
  }

  // The manual special type beside the driver's special type, made on first use as the type
  // form makes it: method 7, pool S2, lowering the basis. Empty when it cannot be made.
  std::string ManualSpecialType() {
    return SpecialTypeCopy(kManualSpecialType, [](CKXDeprTypesCntr& type) {
      type.SetDefName("Manual special depreciation");
      type.SetDpMethID(7);
      type.SetDeprTpID("S2");
      type.SetmaDecBa(true);
      type.SetspAdDpr("");
      type.SetspAlDpr("");
      type.SetspConcP(0);
      type.SetspMaxPe(CNQCurrency());
    });
  }

  // A copy of the driver's special type under another code, pool and concession period. Empty
  // when it cannot be made.
  std::string SpecialTypeLike(const std::string& code, const std::string& pool, int concession) {
    if (SpecialClass().empty()) return "";
    return SpecialTypeCopy(code, [&](CKXDeprTypesCntr& type) {
      type.SetDefName("Special depreciation in pool " + pool + " for " +
                      std::to_string(concession) + " years");
      type.SetDeprTpID(pool);
      type.SetspConcP(concession);
    });
  }

  // A copy of the driver's special type under the code as `adapt` changes it, made on first use
  // as the type form makes it; empty when it cannot be made.
  std::string SpecialTypeCopy(const std::string& code,
                              const std::function<void(CKXDeprTypesCntr&)>& adapt) {
    if (!Column("SELECT 1 FROM \"@KX_CDPT\" WHERE U_DprTypID = ?1", {code}).empty()) return code;
    bool made = false;
    AsTheFormDoes([&] {
      CKXDeprTypes types(company_, CKXLanguage("EN"), CKXCountry(company_->Country()));
      CKXDeprTypesCntr type;
      if (types.Goto(kSpecialType) != S_OK) return;
      types.GetData(type);
      ToWrite(type);
      type.SetDprTypID(code);
      adapt(type);
      made = types.SetData(type) == S_OK && types.Add() == S_OK;
    });
    Persistence::CDBRecordCache::ClearAllCaches();
    return made ? code : "";
  }

  // A manual special depreciation of the amount on the asset, dated today, in every area.
  std::string ManualSpecialOn(const std::string& asset, const CNQCurrency& amount) {
    const std::string type = ManualSpecialType();
    if (type.empty()) return "refused: no manual special type";
    auto document = New<CKXManDepreciation>(Date(0));
    document->SetDocType(type);
    CKXManDepreciation_Lines& lines = document->ManLines();
    if (lines.SetCode(asset) != S_OK) return Refused();
    lines.SetDprArea("*");
    lines.SetPrice(amount, false);
    lines.Add();
    return Post(*document);
  }

  // The first class that depreciates by the straight line over a life in the area (the class the
  // driver's special types copy; where the ledger's area is another, its row there need not be
  // active: the copy's is made active); none where there is none.
  std::vector<std::string> StraightLineClass(long area) {
    return Column(
        "SELECT c.U_ItemCode FROM \"@KX_CCLSDPA\" c JOIN \"@KX_CDPT\" t ON t.U_DprTypID = "
        "c.U_DprTypID WHERE c.U_DprArID = ?1 AND (c.U_Active = 'Y' OR ?1 <> ?4) AND "
        "c.U_UseLife > 1 AND t.U_DpMethID = 2 AND c.U_ItemCode NOT IN (?2, ?3) ORDER BY 1 "
        "LIMIT 1",
        {std::to_string(area), kSpecialClass, kSpecialElsewhereClass, std::to_string(area_)});
  }

  // An asset of the class made as the asset form makes it and bought on the fourth draw's day
  // for the second draw's amount in the pieces: the outcome so far; `asset` is the new asset's
  // number once the purchase posted, empty otherwise.
  std::string MadeAndBought(const std::string& itemCode, long pieces, const std::uint32_t* d,
                            std::string& asset) {
    asset.clear();
    std::string outcome = NewAssetOf(itemCode);
    if (outcome.rfind("made ", 0) != 0) return outcome;
    const std::string made = outcome.substr(5);
    const std::string bought = Buy(made, pieces, Amount(d[1]), Date(d[3]));
    outcome += "; " + bought;
    if (bought.rfind("posted", 0) == 0) asset = made;
    return outcome;
  }

  // A purchase of the pieces of the asset for the amount.
  std::string Buy(const std::string& asset, long pieces, const CNQCurrency& amount,
                  const CNQDateTime& date) {
    auto document = New<CKXAcquisition>(date);
    document->LoadVendor("V1000");
    CKXDocument_Lines& lines = *document->GetLines();
    if (lines.SetCode(asset) != S_OK) return Refused();
    lines.SetPrice(amount, true);
    lines.SetQuantity(pieces);
    lines.Add();
    return Post(*document);
  }

  // A scrapping of the pieces of the asset.
  std::string RetirePieces(const std::string& asset, long pieces, const CNQDateTime& date) {
    auto document = New<CKXRetirement>(date);
    document->SetDocType("SC");
    CKXRetirement_Lines& lines = document->RetirementLines();
    if (lines.SetCode(asset) != S_OK) return Refused();
    lines.SetPrice(CNQCurrency(), true);
    lines.SetCurrentLinePartial(true);
    lines.SetQuantity(pieces);
    return Post(*document);
  }

  // A run up to the period of the date, or to the one the runs reached (posting what changed).
  std::string RunToDate(const CNQDateTime& date, std::uint32_t draw) {
    const std::vector<CNQDateTime> ends = PeriodEnds();
    const auto period = std::find_if(ends.begin(), ends.end(),
                                     [&](const CNQDateTime& end) { return !(end < date); });
    const int to = std::max(static_cast<int>(period - ends.begin()) + 1, LastRunPeriod());
    return RunTo(to, draw, true);
  }

  // An asset of the straight-line class bought, a run up to the clock's period or none, a
  // write-down of 40 to 90 % of its cost (an unplanned or a manual ordinary depreciation in every
  // area), then its type in the ledger's area changed to the driver's special type as the asset
  // form saves it, and a run to the clock's period: the year's special depreciation stops at the
  // book value the write-down leaves, so that the asset stays at zero or above.
  std::string SpecialTypeAfterWriteDown(const std::uint32_t* d) {
    if (SpecialClass().empty()) return "refused: no class with special depreciation";
    const std::vector<std::string> straight = StraightLineClass(area_);
    if (straight.empty()) return "nothing to do";
    std::string asset;
    std::string outcome = MadeAndBought(straight[0], 1, d, asset);
    if (asset.empty()) return outcome;
    const CNQCurrency cost = Amount(d[1]);
    if (d[1] / 3 % 2 == 0) outcome += "; " + Run(d);
    const CNQCurrency share(static_cast<long>(40 + d[2] % 51));
    const CNQCurrency writeDown = (cost * share / CNQCurrency(100)).Rounded(2);
    const std::string type = d[2] / 51 % 2 == 0 ? "UP" : "PL";
    const std::string written =
        ManualDepreciationOn(asset, type, writeDown, Date(d[3] / 22));
    outcome += "; " + type + " " + writeDown.ToBSTR() + " " + written;
    if (written.rfind("posted", 0) != 0) return outcome;
    const std::string changed = jobs_.ChangeAssetType(asset, area_, kSpecialType);
    outcome += "; " + changed;
    if (changed.rfind("changed ", 0) != 0) return outcome;
    return outcome + "; " + RunToDate(Date(d[3] / 484), d[1]);
  }

  // An asset of the class with special depreciation bought (four pieces), then in one sequence
  // of two a run up to the clock's period, by the first draw a manual special depreciation
  // beside the automatic one (two pools on the asset), then the asset retired whole, by a piece
  // or by an amount, and a run to the retirement's period: the retirement and the plan after it
  // must take the same special depreciation of each pool, so that the ledger holds what the
  // register holds and a retired asset's accounts hold nothing.
  std::string SpecialThenRetirement(const std::uint32_t* d) {
    const std::string itemCode = SpecialClass();
    if (itemCode.empty()) return "refused: no class with special depreciation";
    std::string asset;
    std::string outcome = MadeAndBought(itemCode, 4, d, asset);
    if (asset.empty()) return outcome;
    if (d[1] / 3 % 2 == 0) outcome += "; " + Run(d);
    if (d[0] / 32 % 3 != 0) {
      const std::string manual =
          ManualSpecialOn(asset, CNQCurrency(std::to_string(1 + d[0] / 96 % 200) + ".00"));
      outcome += "; manual special " + manual;
      if (manual.rfind("posted", 0) != 0) return outcome;
    }
    const CNQDateTime date = Date(d[3] / 22);
    const std::string retired = RetireOn(asset, d, date).first;
    outcome += "; " + retired;
    if (retired.rfind("posted", 0) != 0) return outcome;
    return outcome + "; " + RunToDate(date, d[1]);
  }

  // An asset of the class with special depreciation only in an area that does not post bought
  // (four pieces), the year changed (after the year's last run by the draws), then the asset
  // transferred whole, by a piece or by an amount to a new asset: the special depreciation of
  // that area moves with its line items, and the receiving asset plans on the book value it
  // received there.
  std::string SpecialElsewhereThenTransfer(const std::uint32_t* d) {
    const std::string itemCode = SpecialElsewhereClass();
    if (itemCode.empty()) return "refused: no class with special depreciation elsewhere";
    std::string asset;
    std::string outcome = MadeAndBought(itemCode, 4, d, asset);
    if (asset.empty()) return outcome;
    const std::string changed = YearChange(d);
    outcome += "; " + changed;
    if (changed.rfind("changed ", 0) != 0) return outcome;
    return outcome + "; transfer " + TransferOf(asset, d);
  }

  // A retirement of the asset on the date from the draws: its type (d[1]) and variant (d[2]);
  // what happened, and the plan warning the posting gave.
  std::pair<std::string, std::string> RetireOn(const std::string& asset, const std::uint32_t* d,
                                               const CNQDateTime& date) {
    static const char* const kTypes[] = {"SC", "BP", "NC"};
    const std::string type = kTypes[d[1] % 3];
    auto document = New<CKXRetirement>(date);
    document->SetDocType(type);
    if (type == "BP") document->CheckCardCode("C1000");
    CKXRetirement_Lines& lines = document->RetirementLines();
    if (lines.SetCode(asset) != S_OK) return {Refused(), ""};
    lines.SetPrice(type == "SC" ? CNQCurrency() : Amount(d[2]), true);
    if (type == "BP") lines.SetTax(SalesTaxGroup(asset));
    switch (RetirementVariant(d[2])) {
      case 1:
        lines.SetCurrentLinePartial(true);
        lines.SetQuantity(1);
        break;
      case 2:
        lines.SetCurrentLinePartial(true);
        lines.SetCurrentLineAPC(CNQCurrency(std::to_string(1 + d[2] % 90) + ".33"));
        break;
      default:
        break;
    }
    if (type != "SC" && d[2] / 21 % 3 == 0) document->SetLinesCurrency("USD");
    const std::string posted = Post(*document);
    return {posted, document->GetPlanWarning()};
  }

  // Two partial retirements of one asset in the year (one piece, then one piece or an amount),
  // then its life changed on the asset form, mostly shortened by three years: the plan after
  // the change must leave what both retirements took.
  std::string RetirementsThenChange(const std::uint32_t* d) {
    const std::string asset = PickAsset(d[0], Pick::kWithCost);
    if (asset.empty()) return "nothing to do";
    std::string outcome;
    for (int i = 0; i < 2; ++i) {
      const std::uint32_t draws[4] = {d[0], d[1] % 2 == 0 ? 0u : 2u,
                                      i == 0 || d[3] % 2 == 0 ? 7u : 14u + d[2] % 90 * 21,
                                      d[3] / (i + 1)};
      const std::string retired = RetireOn(asset, draws, Date(draws[3])).first;
      outcome += retired + "; ";
      if (retired.rfind("posted", 0) != 0) return outcome;
    }
    // An even second draw changes the life; 2 x (3k + 2) takes off three years.
    const std::uint32_t even = d[2] & ~1u;
    const std::uint32_t change[4] = {d[0], d[1] & ~1u, even - even / 2 % 3 * 2 + 4, d[3]};
    return outcome + jobs_.ChangeAsset(change);
  }

  // A retirement dated back into periods a run of the year has posted (after a run up to the
  // clock's period when there is none yet), then a run of the year again, which posts the
  // difference. Saving must warn exactly when the plan of posted periods changed.
  std::string BackDatedRetirement(const std::uint32_t* d) {
    const std::string asset = PickAsset(d[0], Pick::kWithCost);
    if (asset.empty()) return "nothing to do";
    const std::string year = std::to_string(year_);
    int done = LastRunPeriod();
    if (done == 0) {
      const std::string run = Run(d);
      if (run.rfind("run ", 0) != 0) return run;
      done = LastRunPeriod();
    }
    const std::vector<CNQDateTime> ends = PeriodEnds();
    if (done < 1 || done > static_cast<int>(ends.size())) return "nothing to do";
    const CNQDateTime keyDate = ends[done - 1];
    // After the asset's latest document (a retirement before it is refused), before the key date.
    const std::vector<std::string> latest = Column(
        "SELECT ifnull(MAX(U_PostDate), '') FROM \"@KX_ODOC3\" WHERE U_Account = ?1", {asset});
    CNQDateTime from(year_, 1, 1);
    if (!latest.empty() && !latest[0].empty()) {
      const CNQDateTime last(latest[0]);
      if (!(last < from)) from = CNQDateTime(last.GetOleDate() + 1);
    }
    if (!(from < keyDate)) return "nothing to do";
    const int span = static_cast<int>(keyDate.GetOleDate() - from.GetOleDate());
    const CNQDateTime date(from.GetOleDate() + static_cast<int>(d[3] % span));
    const std::int64_t version = DataVersion();
    const auto [posted, warning] = RetireOn(asset, d, date);
    if (posted.rfind("posted", 0) != 0) return posted;
    const bool offPlan = PostedOffPlan(asset, year);
    // Beside another writer, the warning is judged only when that writer committed nothing
    // meanwhile (its run may have posted the difference since, its document changed the plan).
    const bool judged = !shared_ || DataVersion() == version;
    if (judged && offPlan && warning.empty()) {
      return "fault: " + posted + " on " + date.GetDateAsBSTR_ISO8601() +
             " changed the plan of posted periods without a warning";
    }
    if (judged && !offPlan && !warning.empty()) {
      return "fault: a warning without a changed plan: " + warning;
    }
    const std::string again = RunTo(done, d[1], true);
    if (!shared_ && offPlan && !KXPostedOffPlan(company_, asset, year).empty()) {
      return "fault: the run after " + posted + " left periods off the plan (" + again + ")";
    }
    return posted + " on " + date.GetDateAsBSTR_ISO8601() + (warning.empty() ? "" : " with a warning") +
           ", then " + again;
  }

  // A retirement in the period the runs of the year have reached (after a run up to the clock's
  // period): on its first day, a day inside it or its last day, of the
  // variant the draws choose; then a run to that period again. A total retirement dated on the
  // period's last day takes the plan the runs posted: the plan after it may differ from the
  // posted periods by rounding cents only, and the run after it leaves none off the plan.
  std::string RetirementInARunPeriod(const std::uint32_t* d) {
    const std::string asset = PickAsset(d[0], Pick::kWithCost);
    if (asset.empty()) return "nothing to do";
    const std::string year = std::to_string(year_);
    const std::string run = Run(d);
    if (run.rfind("run ", 0) != 0 && run != "nothing to do") return run;
    const int done = LastRunPeriod();
    const std::vector<CNQDateTime> ends = PeriodEnds();
    if (done < 1 || done > static_cast<int>(ends.size())) return "nothing to do";
    const CNQDateTime last = ends[done - 1];
    const CNQDateTime first =
        done > 1 ? CNQDateTime(ends[done - 2].GetOleDate() + 1) : CNQDateTime(year_, 1, 1);
    const int span = static_cast<int>(last.GetOleDate() - first.GetOleDate());
    // Half of them on the last day.
    const int offset = d[3] % 4 == 0 ? 0 : d[3] % 4 == 1 ? span / 2 : span;
    const CNQDateTime date(first.GetOleDate() + offset);
    const std::vector<std::string> latest = Column(
        "SELECT ifnull(MAX(U_PostDate), '') FROM \"@KX_ODOC3\" WHERE U_Account = ?1", {asset});
    if (!latest.empty() && !latest[0].empty() && !(CNQDateTime(latest[0]) < date)) {
      return "nothing to do";
    }
    // Judged only where the runs posted the plan as it stands (a credit memo after them may
    // change the special depreciation of the whole year).
    const bool onPlan = KXPostedOffPlan(company_, asset, year).empty();
    const std::int64_t version = DataVersion();
    const auto [posted, warning] = RetireOn(asset, d, date);
    if (posted.rfind("posted ", 0) != 0) return posted;
    // The type's period rules may date the retirement elsewhere: judged where they do not.
    const std::vector<std::string> retired = Column(
        "SELECT ifnull(MAX(U_RetirDat), '') FROM \"@KX_ODOC3\" WHERE U_DocNum = ?1",
        {posted.substr(7)});
    const bool onTheLastDay = offset == span && !retired.empty() && !retired[0].empty() &&
                              CNQDateTime(retired[0]).DateOnly() == last.DateOnly();
    const bool judged = !shared_ || DataVersion() == version;
    if (onTheLastDay && RetirementVariant(d[2]) == 0 && judged && onPlan) {
      for (const KXUnpostedArea& area : KXPostedOffPlan(company_, asset, year)) {
        if (area.aboveBy + area.belowBy > CNQCurrency("0.01") * CNQCurrency(done)) {
          return "fault: " + posted + " on the last day of period " + std::to_string(done) +
                 " took another plan than the runs posted: " + warning;
        }
      }
    }
    const std::string again = RunTo(done, d[1], true);
    if (!shared_ && !KXPostedOffPlan(company_, asset, year).empty()) {
      return "fault: the run after " + posted + " left periods off the plan (" + again + ")";
    }
    return posted + " on " + date.GetDateAsBSTR_ISO8601() +
           (warning.empty() ? "" : " with a warning") + ", then " + again;
  }

  // An asset written down to nothing, carried into the next year and then partly transferred:
  // an unplanned depreciation of its smallest book value of the areas at the year's end, the
  // year change, then one piece or an amount of it to a new asset. Rounded apart, the shares of
  // its cost and depreciation could leave either asset below zero.
  std::string WrittenDownTransfer(const std::uint32_t* d) {
    const std::string asset = PickAsset(d[0], Pick::kWithCost);
    if (asset.empty()) return "nothing to do";
    const CNQDateTime date = Date(d[3]);
    const std::string year = std::to_string(year_);
    std::optional<CNQCurrency> smallest;
    const std::vector<std::string> areas = Column(
        "SELECT U_DprArID FROM \"@KX_OAMD2\" WHERE U_AsstNum = ?1 AND U_FisYear = ?2",
        {asset, year});
    for (const std::string& area : areas) {
      CKXFixedAssetCalculatorExtended values(company_, asset);
      if (values.computeAssetValue(year, std::stol(area), YearEnd(), YearEnd(), {}, {}) != S_OK) {
        return "nothing to do: no values of " + asset;
      }
      const CNQCurrency bookValue = values.GetNBVEndOfYear();
      if (!smallest || bookValue < *smallest) smallest = bookValue;
    }
    if (!smallest || !(*smallest > CNQCurrency())) return "nothing to do";
    std::string outcome = "UP " + ManualDepreciationOn(asset, "UP", *smallest, date);
    if (outcome.rfind("UP posted", 0) != 0) return outcome;
    const std::string changed = YearChange(d);
    outcome += "; " + changed;
    if (changed.rfind("changed ", 0) != 0) return outcome;
    // One piece, or an amount (a digit more than the draw's transfer takes).
    const std::uint32_t transfer[4] = {d[0], d[1], d[2] % 2 == 0 ? 1u : 2u, d[3]};
    return outcome + "; " + TransferOf(asset, transfer);
  }

  // The period of the year the runs have reached (their latest key date), 0 for none.
  int LastRunPeriod() {
    const std::vector<std::string> last =
        Column("SELECT ifnull(MAX(U_KeyDate), '') FROM \"@KX_ODRN\" WHERE U_FisYear = ?1 AND "
               "ifnull(U_Canceled, 'N') <> 'Y'",
               {std::to_string(year_)});
    if (last.empty() || last[0].empty()) return 0;
    const CNQDateTime keyDate(last[0]);
    const std::vector<CNQDateTime> ends = PeriodEnds();
    const auto period = std::find_if(ends.begin(), ends.end(),
                                     [&](const CNQDateTime& end) { return !(end < keyDate); });
    return static_cast<int>(period - ends.begin()) + 1;
  }

  // A whole transfer, or a partial one of one piece or of an amount, to a new asset.
  std::string Transfer(const std::uint32_t* d) {
    const std::string asset = PickAsset(d[0], Pick::kFromEarlierYears);
    if (asset.empty()) return "nothing to do";
    return TransferOf(asset, d);
  }

  // The transfer of the asset to a new one: whole, one piece or an amount (d[2] % 3).
  std::string TransferOf(const std::string& asset, const std::uint32_t* d) {
    const std::string made = NewAsset(d[1]);
    if (made.rfind("made ", 0) != 0) return made;
    const std::string target = made.substr(5);
    std::string outcome = TransferDated(asset, target, d, Date(d[3]));
    // Refused for its date (a run posted from the year's first day, on which a transfer takes
    // effect): the user types the day the refusal names.
    if (outcome.rfind("refused: [" + std::to_string(kxmsg::kDocumentDateNotYearStart) + "]", 0) ==
        0) {
      services_->errors.clear();
      outcome = TransferDated(asset, target, d,
                              CNQDateTime(CNQDateTime(2024, 1, 1).GetOleDate() + YearStartDay()));
    }
    return outcome;
  }

  std::string TransferDated(const std::string& asset, const std::string& target,
                            const std::uint32_t* d, const CNQDateTime& date) {
    if (d[2] % 3 == 0) return TransferShare(asset, target, date, std::nullopt);
    if (d[2] % 3 == 1)
      return TransferShare(asset, target, date, std::pair{CNQCurrency(1), CNQCurrency()});
    return TransferShare(
        asset, target, date,
        std::pair{CNQCurrency(), CNQCurrency(std::to_string(1 + d[2] % 90) + ".33")});
  }

  // The transfer of the asset to the target: whole, or (`part`) of a quantity or else an amount.
  std::string TransferShare(const std::string& asset, const std::string& target,
                            const CNQDateTime& date,
                            const std::optional<std::pair<CNQCurrency, CNQCurrency>>& part) {
    auto document = New<CKXTransferPostings>(date);
    CKXTransferPostings_Lines& lines = document->TransferLines();
    if (lines.SetCode(asset) != S_OK || lines.SetCodeO(target) != S_OK) return Refused();
    HRESULT partial = S_OK;
    if (part) partial = MakePartialTransfer(lines, date, part->first, part->second);
    // A failed read of the source's values is shown; a refused share is the lines' last error.
    if (partial != S_OK && !services_->errors.empty()) return Refused();
    if (partial != S_OK) return RefusedBy(lines.GetLastErrorNumber(), lines.GetLastErrorMessage());
    lines.Add();
    return Post(*document);
  }

  std::string ManualDepreciation(const std::uint32_t* d) {
    const std::string asset = PickAsset(d[0], Pick::kWithCost);
    if (asset.empty()) return "nothing to do";
    return ManualDepreciationOn(asset, d[1] % 2 ? "UP" : "PL",
                                CNQCurrency(std::to_string(1 + d[2] % 300) + ".50"), Date(d[3]));
  }

  // A manual depreciation (ordinary or unplanned) in one of the asset's active areas that do not
  // post to the ledger, as the form posts it when the user picks that area: no entry, the
  // line's amounts in local currency left at nothing.
  std::string ManualDepreciationElsewhere(const std::uint32_t* d) {
    const std::string asset = PickAsset(d[0], Pick::kWithCost);
    if (asset.empty()) return "nothing to do";
    const std::vector<std::string> areas = Column(
        "SELECT c.U_DprArID FROM \"@KX_OAMD\" a JOIN \"@KX_CCLSDPA\" c ON c.U_ItemCode = "
        "a.U_ItemCode AND c.U_Active = 'Y' JOIN \"@KX_CDPA\" r ON r.U_DprArID = c.U_DprArID "
        "WHERE a.U_AsstNum = ?1 AND ifnull(r.U_PostGL, 'N') <> 'Y' ORDER BY 1",
        {asset});
    if (areas.empty()) return "nothing to do";
    const std::string area = areas[d[1] / 2 % areas.size()];
    return "area " + area + " " +
           ManualDepreciationOn(asset, d[1] % 2 ? "UP" : "PL",
                                CNQCurrency(std::to_string(1 + d[2] % 300) + ".50"), Date(d[3]),
                                area);
  }

  // A manual depreciation of the type ("PL" or "UP") in the area ("*": every area); below zero a
  // write-up.
  std::string ManualDepreciationOn(const std::string& asset, const std::string& type,
                                   const CNQCurrency& amount, const CNQDateTime& date,
                                   const std::string& area = "*") {
    auto document = New<CKXManDepreciation>(date);
    document->SetDocType(type);
    CKXManDepreciation_Lines& lines = document->ManLines();
    if (lines.SetCode(asset) != S_OK) return Refused();
    lines.SetDprArea(area);
    lines.SetPrice(amount, false);
    lines.Add();
    return Post(*document);
  }

  // A total retirement that reverses the year's depreciation after a manual depreciation: the
  // type of the asset's area that posts to the ledger is saved with a reversal percentage from a
  // draw (0, 33, 50 or 100), the asset gets a manual depreciation, then a write-up of part or
  // all of it is tried (a manual depreciation below zero), which the document refuses (21660)
  // as its form refuses the amount, then the asset is retired whole. Its entry must post on the
  // asset account what its net book value counts.
  std::string WriteUpThenRetirement(const std::uint32_t* d) {
    const std::string asset = PickAsset(d[0], Pick::kWithCost);
    if (asset.empty()) return "nothing to do";
    static const int kPercents[] = {0, 33, 50, 100};
    std::string outcome = SaveReversalPercent(asset, kPercents[d[1] % 4]);
    if (outcome.rfind("type ", 0) != 0) return outcome;
    const std::string type = d[1] / 4 % 2 ? "UP" : "PL";
    const std::uint32_t whole = 1 + d[2] % 300;
    const std::string given = std::to_string(whole) + ".50";
    const std::string posted = ManualDepreciationOn(asset, type, CNQCurrency(given), Date(d[3]));
    outcome += "; " + type + " " + posted;
    if (posted.rfind("posted", 0) != 0) return outcome;
    // All of it back, or a part ending in .25, of which 33 % is no whole cent.
    const std::string back =
        d[1] / 8 % 5 == 0 ? given : std::to_string(d[1] / 40 % whole) + ".25";
    const std::string writeUp =
        ManualDepreciationOn(asset, type, -CNQCurrency(back), Date(d[3] / 22));
    outcome += "; write-up of " + back + " " + writeUp;
    // The form takes no amount below zero, nor does the document.
    if (writeUp.rfind("posted", 0) == 0) return "fault: " + outcome;
    const std::string negative = "refused: [" + std::to_string(kxmsg::kAmountNegative) + "] ";
    if (writeUp.rfind(negative, 0) != 0) return outcome;
    // Retired whole, a day or more after the write-up.
    const std::uint32_t total[4] = {
        d[0], d[1], d[2] - 7 * static_cast<std::uint32_t>(RetirementVariant(d[2])),
        1 + d[3] / 484 % 21};
    return outcome + "; " + RetireOn(asset, total, Date(total[3])).first;
  }

  // A type read from the table holds its salvage and reversal percentages as stored (33 for
  // 33 %), a type about to be written as fractions: a read type is written back, or copied, as
  // the type form writes it.
  static void ToWrite(CKXDeprTypesCntr& type) {
    type.SetSalvPerc(type.GetSalvPerc() / CNQCurrency(100));
    type.SetPerDpRev(type.GetPerDpRev() / CNQCurrency(100));
  }

  // The reversal percentage saved on the type of the asset's area that posts to the ledger,
  // as the type form saves it.
  std::string SaveReversalPercent(const std::string& asset, int percent) {
    const std::vector<std::string> type =
        Column("SELECT U_DprTypID FROM \"@KX_OAMD2\" WHERE U_AsstNum = ?1 AND U_FisYear = ?2 "
               "AND U_DprArID = ?3",
               {asset, std::to_string(year_), std::to_string(area_)});
    if (type.empty() || type[0].empty()) return "nothing to do";
    // Some countries' default classes name a type their default types lack: no form shows it.
    HRESULT saved = S_FALSE;
    AsTheFormDoes([&] {
      CKXDeprTypes types(company_, CKXLanguage("EN"), CKXCountry(company_->Country()));
      if (types.Goto(type[0]) != S_OK) return;
      CKXDeprTypesCntr row;
      types.GetData(row);
      ToWrite(row);
      row.SetPerDpRev(CNQCurrency(percent) / CNQCurrency(100));
      types.SetData(row);
      saved = types.Update();
    });
    if (saved == S_FALSE) return "nothing to do: no type " + type[0];
    if (saved != S_OK) return "refused: type " + type[0] + " not saved";
    return "type " + type[0] + " reverses " + std::to_string(percent) + " %";
  }

  template <class Document>
  std::string Cancel(const std::string& docNum) {
    auto document = New<Document>(YearEnd());
    if (document->GetByKey(docNum) != S_OK) {
      return services_->errors.empty() ? "refused: not found" : Refused();
    }
    // The other writer cancelled it (and reversed its entry) already: the form offers no
    // cancellation of a cancelled document.
    if (document->IsCanceled()) return "nothing to do";
    const std::string transId = TransIdOf(document->GetGLDocNum());
    const std::string run = RunPostedFrom(docNum);
    const std::size_t shown = services_->successes.size();
    if (document->Cancel(true) != S_OK) return RefusedCancellation(run);
    // Cancelled by the other writer since it was loaded: nothing was cancelled here.
    if (services_->successes.size() == shown) return "nothing to do";
    if (!run.empty()) return "fault: cancelled " + docNum + " after run " + run + " posted on it";
    // The accountant reverses the entry in the host.
    if (!transId.empty() && !ReverseCancelled(docNum)) {
      return "refused: the reversal of entry " + transId + ": " + company_->LastErrorText();
    }
    return "cancelled " + docNum;
  }

  // The reversal of a cancelled document's entry, as the accountant posts it in the host: at
  // the end of the document's own fiscal year, where the cancellation takes its values out of
  // the register (and the recalculation carries that into each year changed over since); a
  // document without an entry needs none.
  bool ReverseCancelled(const std::string& docNum) {
    std::string transId;
    CNQDateTime yearEnd;
    DriverRead([&] {
      host::data::Statement statement(
          *company_,
          "SELECT j.TransId, y.U_DateTo FROM \"@KX_ODOC\" d JOIN OJDT j ON CAST(j.Number AS "
          "TEXT) = d.U_GLDocNum JOIN \"@KX_OFPR\" y ON y.U_FisYear = d.U_FisYear WHERE "
          "d.U_DocNum = ?1");
      statement.Bind(1, docNum);
      if (!statement.Step()) return;
      transId = statement.ColumnValue(0).ToString();
      yearEnd = CNQDateTime(statement.ColumnValue(1).ToDate());
    });
    return transId.empty() || DriverRead([&] { return ReverseEntry(company_, transId, yearEnd); });
  }

  // The latest run that posted depreciation of an asset of the document (also one that received
  // its values) up to a day on or after the one from which its area's plan counts the
  // document's values there (KXDocumentValueDates: the document date or an earlier due date); a
  // run posted the plan up to its key date or, when later, the end of its posting period. A run
  // whose journal entries the host numbered below the document's was written before it and
  // posted none of its values (a run or a document without an entry cannot be placed: it
  // counts). Empty when none did.
  std::string RunPostedFrom(const std::string& docNum) {
    struct Row {
      std::string run, asset;
      CNQDateTime coveredTo;
      long area;
    };
    const auto rows = DriverRead([&] {
      host::data::Statement statement(
          *company_,
          "SELECT h.U_RunID, p.U_AsstNum, h.U_DprArID, max(h.U_KeyDate, ifnull((SELECT "
          "f.T_RefDate FROM OFPR f WHERE f.Category = h.U_FisYear AND f.SubNum = h.U_Period), "
          "'')) FROM \"@KX_ODRN\" h JOIN \"@KX_ODRN3\" p ON p.U_RunID = h.U_RunID WHERE "
          "ifnull(h.U_Canceled, 'N') <> 'Y' AND NOT EXISTS (SELECT 1 FROM \"@KX_ODOC\" d, "
          "\"@KX_ODRN2\" e WHERE d.U_DocNum = ?1 AND ifnull(d.U_GLDocNum, '') <> '' AND "
          "e.U_RunID = h.U_RunID AND ifnull(e.U_GLDocNum, '') <> '' AND CAST(e.U_GLDocNum AS "
          "INTEGER) < CAST(d.U_GLDocNum AS INTEGER)) AND p.U_AsstNum IN (SELECT U_Account FROM "
          "\"@KX_ODOC3\" WHERE U_DocNum = ?1 UNION SELECT U_TrnfAsst FROM \"@KX_ODOC3\" WHERE "
          "U_DocNum = ?1 AND ifnull(U_TrnfAsst, '') <> '') AND (p.U_Debit <> 0 OR p.U_Credit <> 0 "
          "OR p.U_DebiSpDp <> 0 OR p.U_CredSpDp <> 0) ORDER BY h.U_KeyDate DESC, h.U_RunID DESC");
      statement.Bind(1, docNum);
      std::vector<Row> found;
      while (statement.Step()) {
        found.push_back({statement.ColumnValue(0).ToString(), statement.ColumnValue(1).ToString(),
                         CNQDateTime(statement.ColumnValue(3).ToDate()),
                         statement.ColumnValue(2).ToLong()});
      }
      return found;
    });
    if (rows.empty()) return {};
    const CNQDateTime documentDate = DriverRead([&] {
      host::data::Statement statement(*company_,
                                      "SELECT U_PostDate FROM \"@KX_ODOC\" WHERE U_DocNum = ?1");
      statement.Bind(1, docNum);
      return statement.Step() ? CNQDateTime(statement.ColumnValue(0).ToDate()) : CNQDateTime();
    });
    for (const Row& row : rows) {
      const auto from = DriverRead(
          [&] { return KXDocumentValueDates(company_, docNum, row.asset, documentDate); });
      const auto area = from.find(row.area);
      const CNQDateTime day = area == from.end() ? documentDate : area->second;
      if (!(row.coveredTo < day)) return row.run;
    }
    return {};
  }

  // A refused cancellation names a run exactly when one posted on the document from its date
  // (beside another writer, a run may come between the read and the cancellation).
  std::string RefusedCancellation(const std::string& run) {
    const bool named = std::any_of(services_->errors.begin(), services_->errors.end(),
                                   [](const auto& error) { return error.first == kMsgRunPosted; });
    if (named && run.empty() && !shared_) {
      return "fault: cancellation refused for a run that posted nothing from its date: " +
             Refused();
    }
    return run.empty() ? Refused() : "after run " + run + " " + Refused();
  }

  std::string TransIdOf(const std::string& number) {
    if (number.empty()) return "";
    return DriverRead([&] {
      host::data::Statement statement(*company_, "SELECT TransId FROM OJDT WHERE Number = ?");
      statement.Bind(1, static_cast<std::int64_t>(std::stoll(number)));
      return statement.Step() ? statement.ColumnValue(0).ToString() : std::string();
    });
  }

  std::string Cancellation(const std::uint32_t* d) {
    auto documents = DriverRead([&] {
      host::data::Statement statement(*company_,
                                      "SELECT U_DocNum, U_TrnsID FROM \"@KX_ODOC\" WHERE "
                                      "ifnull(U_Canceled, 'N') <> 'Y' ORDER BY U_DocNum");
      std::vector<std::pair<std::string, long>> rows;
      while (statement.Step()) {
        rows.emplace_back(statement.ColumnValue(0).ToString(),
                          DocTypeFromCode(statement.ColumnValue(1).ToString()));
      }
      return rows;
    });
    LeaveTwinsDocuments(documents);
    if (documents.empty()) return "nothing to do";
    const auto& [docNum, type] = documents[d[0] % documents.size()];
    switch (type) {
      case kxDocAcquisition:
        return Cancel<CKXAcquisition>(docNum);
      case kxDocCreditMemo:
        return Cancel<CKXCreditMemo>(docNum);
      case kxDocRetirement:
        return Cancel<CKXRetirement>(docNum);
      case kxDocManualDepreciation:
        return Cancel<CKXManDepreciation>(docNum);
      case kxDocTransfer:
        return Cancel<CKXTransferPostings>(docNum);
      default:
        return "nothing to do";
    }
  }

  // A cancellation of a twin's document would part it from its twin: the documents of twins are
  // left out.
  void LeaveTwinsDocuments(std::vector<std::pair<std::string, long>>& documents) {
    if (!twins_.HoldsAny()) return;
    std::set<std::string> twins;
    for (const std::string& row : Column("SELECT DISTINCT U_DocNum || '|' || U_Account || '|' || "
                                         "ifnull(U_TrnfAsst, '') FROM \"@KX_ODOC3\"")) {
      const auto first = row.find('|');
      const auto second = row.find('|', first + 1);
      if (twins_.Holds(row.substr(first + 1, second - first - 1)) ||
          twins_.Holds(row.substr(second + 1))) {
        twins.insert(row.substr(0, first));
      }
    }
    documents.erase(
        std::remove_if(documents.begin(), documents.end(),
                       [&](const auto& document) { return twins.count(document.first) > 0; }),
        documents.end());
  }

  // The last day of each posting period of the current year, as the host's calendar has them
  // (months, quarters or thirteen periods).
  std::vector<CNQDateTime> PeriodEnds() {
    std::vector<CNQDateTime> ends;
    for (const std::string& end :
         Column("SELECT T_RefDate FROM OFPR WHERE Category = ?1 ORDER BY SubNum",
                {std::to_string(year_)})) {
      ends.emplace_back(end);
    }
    return ends;
  }

  // A run up to the period of the clock, or the period before, as the run form starts it.
  std::string Run(const std::uint32_t* d, std::vector<KXPassedOverAsset>* passedOver = nullptr) {
    const CNQDateTime date = Date(d[0]);
    const std::vector<CNQDateTime> ends = PeriodEnds();
    const auto period = std::find_if(ends.begin(), ends.end(),
                                     [&](const CNQDateTime& end) { return !(end < date); });
    const int to = static_cast<int>(period - ends.begin()) + 1 - static_cast<int>(d[2] % 2);
    return RunTo(to, d[1], false, passedOver);
  }

  // The run of the current year up to the period: the key date is the end of that period, the
  // posting date that end, or (a summarised run) the end of the period before, or (a plain run,
  // as the run form lets the user after a question) the end of one of the next three periods;
  // the entries fall in the posting date's period.
  // `again`: the run may go to the period the last run reached (it posts what the plan changed
  // since).
  // `passedOver`: where the run's list of the assets it passed over goes.
  std::string RunTo(int to, std::uint32_t draw, bool again = false,
                    std::vector<KXPassedOverAsset>* passedOver = nullptr) {
    const std::string year = std::to_string(year_);
    const std::vector<CNQDateTime> ends = PeriodEnds();
    const int periods = static_cast<int>(ends.size());
    if (to == kYearsLastPeriod) to = periods;
    const int done = LastRunPeriod();
    if (to < 1 || to < done || (to == done && !again) || to > periods) return "nothing to do";
    const bool summarised = draw % 2 == 1;
    const bool moved = draw / 2 % 2 == 1;
    int posting = to;
    if (summarised && moved && to - 1 > done) posting = to - 1;
    if (!summarised && moved) posting = std::min(to + 1 + static_cast<int>(draw / 4 % 3), periods);
    CKXDeprRunParams params;
    params.SetDprArID(area_);
    params.SetPostDate(ends[posting - 1]);
    params.SetKeyDate(ends[to - 1]);
    params.SetFisYear(year);
    params.SetPeriod(posting);
    params.SetToFisYear(year);
    params.SetToPeriod(to);
    params.SetPostGL(true);
    params.SetDirectDp(direct_);
    // Summarised by project, by distribution rule or by both; the remark tells the checker
    // which runs put their expense on the assets' projects and rules.
    const std::uint32_t by = draw / 4 % 3;
    params.SetSumByProject(summarised && by != 1);
    params.SetSumByDistrRule(summarised && by != 0);
    params.SetRemark(std::string("Run %N") + (params.GetSumByProject() ? kByProject : "") +
                     (params.GetSumByDistrRule() ? kByRule : ""));
    CKXDepreciationRunEngine engine(nullptr, company_);
    if (engine.DoRun(params) != S_OK) {
      return RefusedBy(engine.GetLastErrorNumber(), engine.GetLastErrorMessage());
    }
    if (passedOver) *passedOver = engine.PassedOver();
    return "run " + std::to_string(params.GetRunID()) + " to period " + std::to_string(to) +
           " posted in " + std::to_string(posting);
  }

  // The year's last run, then the change into the next year as the year-change form starts
  // it; the next year is opened first when the host has it. The clock goes into the new year.
  std::string YearChange(const std::uint32_t* d) {
    const std::string from = std::to_string(year_);
    // The form offers only a year that has a next one.
    const std::string next = std::to_string(year_ + 1);
    if (Column("SELECT 1 FROM OFPR WHERE Category = ?1", {next}).empty()) {
      return "nothing to do";
    }
    // The year's last run, unless it failed or was forgotten: then the change meets planned
    // depreciation that no run posted, and the user answers the question either way.
    if (d[2] % 3 != 0) {
      const std::string last = RunTo(kYearsLastPeriod, d[1]);
      if (last.rfind("refused", 0) == 0) return last;
    }
    if (Column("SELECT 1 FROM \"@KX_OFPR\" WHERE U_FisYear = ?1", {next}).empty()) {
      bool added = false;
      AsTheFormDoes([&] { added = AddFiscalYear(company_, year_ + 1); });
      if (!added) return "refused: fiscal year " + next + " not stored";
    }
    CKXThreadYearChangeParams block;
    const std::unique_ptr<CKXPeriodClosing> closing = YearChangeEngine(block, from);
    if (!closing) return "year change " + Refused();
    std::string over;
    const std::string declined = ConfirmUnposted(block, d[3] % 2 == 0, over);
    if (!declined.empty()) return declined;
    if (closing->DoYearChange(from) != S_OK) {
      return "year change " +
             RefusedBy(closing->GetLastErrorNumber(), closing->GetLastErrorMessage());
    }
    ++year_;
    day_ = std::max(day_, YearStartDay());
    return "changed " + from + " into " + std::to_string(year_) + " (" +
           std::to_string(closing->GetChangedAssetCount()) + " assets)" +
           (over.empty() ? "" : " over " + over);
  }

  // The year-change engine for the year as the year-change form makes it (on the block, which
  // it keeps); none when the form refuses.
  std::unique_ptr<CKXPeriodClosing> YearChangeEngine(CKXThreadYearChangeParams& block,
                                                     const std::string& from) {
    Persistence::CDBRecordCache::ClearAllCaches();
    block.company = company_;
    block.application = application_;
    block.fromYear = from;
    return KXMakeYearChangeEngine(block, *services_);
  }

  // The question of the year change over the year's planned depreciation that no run posted,
  // answered Yes or No; what happened when the change does not go on, else empty (`over` then
  // names the first area's unposted periods the user went on over). An asset whose year's plan
  // the ledger does not hold in full must bring the question, and No must leave the books as
  // they were.
  std::string ConfirmUnposted(const CKXThreadYearChangeParams& block, bool yes, std::string& over) {
    const std::vector<std::string> gaps = Column(
        "SELECT v.U_AsstNum FROM \"@KX_ODPV\" v JOIN \"@KX_CDPA\" a ON a.U_DprArID = "
        "v.U_DprArID AND a.U_PostGL = 'Y' WHERE v.U_FisYear = ?1 GROUP BY v.U_AsstNum, "
        "v.U_DprArID HAVING round(SUM(v.U_OrDpPlan) - SUM(v.U_OrDpAct), 2) <> 0 OR "
        "round(SUM(v.U_SpDpPlan) - SUM(v.U_SpDpAct), 2) <> 0",
        {block.fromYear});
    const std::string before = Digest();
    std::string question;
    application_->SetMessageBoxHandler([&](const QELtvuiCOM::MessageBoxRequest& box) {
      question = box.text;
      return yes ? 1 : 2;
    });
    const bool goOn = KXConfirmUnpostedDepreciation(block, *services_);
    application_->SetMessageBoxHandler(nullptr);
    if (!goOn && question.empty()) return "year change " + Refused();
    if (question.empty() && !gaps.empty() && !shared_) {
      return "fault: year change without a question over the unposted plan of asset " + gaps[0];
    }
    if (!question.empty()) {
      over = question.substr(question.find('\n') + 1);
      over = over.substr(0, over.find('\n'));
    }
    if (goOn) return "";
    if (!shared_ && Digest() != before) return "fault: the declined year change left rows";
    return "declined the change of " + block.fromYear + " over " + over;
  }

  // What a refused input must leave as it was.
  std::string Digest() {
    const std::vector<std::string> digest = Column(
        "SELECT (SELECT COUNT(*) FROM OJDT) || '/' || (SELECT COUNT(*) FROM JDT1) || '/' || "
        "(SELECT COUNT(*) FROM \"@KX_ODOC\") || '/' || (SELECT COUNT(*) FROM \"@KX_ODOC2\") || "
        "'/' || (SELECT COUNT(*) FROM \"@KX_ODOC3\") || '/' || (SELECT COUNT(*) FROM "
        "\"@KX_ODRN\") || '/' || (SELECT ifnull(SUM(U_APC), 0) FROM \"@KX_OAMD3\") || '/' || "
        "(SELECT ifnull(SUM(U_OrDpPlan), 0) FROM \"@KX_ODPV\")");
    return digest.empty() ? "" : digest[0];
  }

  // Makes the asset's areas name types that do not exist, as data stored before the asset form
  // refused them did (`missing`), or names the stored types again (of every asset where `asset`
  // is empty).
  void MarkTypesMissing(const std::string& asset, bool missing) {
    DriverRead([&] {
      host::data::Statement statement(
          *company_, missing ? "UPDATE \"@KX_OAMD2\" SET U_DprTypID = '~' || U_DprTypID WHERE "
                               "U_AsstNum = ?1"
                             : "UPDATE \"@KX_OAMD2\" SET U_DprTypID = substr(U_DprTypID, 2) "
                               "WHERE (?1 = '' OR U_AsstNum = ?1) AND U_DprTypID LIKE '~%'");
      statement.Bind(1, asset);
      statement.Step();
    });
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  // A run while the asset's areas name types that do not exist posts the plan the asset holds
  // and passes over only assets that plan nothing of the year, naming each.
  std::string RunOverMissingType(const std::string& asset, const std::uint32_t* d) {
    MarkTypesMissing(asset, true);
    std::vector<KXPassedOverAsset> passedOver;
    const std::string outcome = Run(d, &passedOver);
    MarkTypesMissing(asset, false);
    const std::string kind = "run with an asset of a type that does not exist: ";
    if (outcome.rfind("run ", 0) != 0) return kind + outcome;
    std::string named;
    for (const KXPassedOverAsset& over : passedOver) {
      named += " " + over.asset;
      const bool plans = !Column(
          "SELECT 1 FROM \"@KX_ODPV\" WHERE U_AsstNum = ?1 AND U_FisYear = ?2 AND U_DprArID = ?3 "
          "AND (U_OrDpPlan <> 0 OR U_SpDpPlan <> 0)",
          {over.asset, std::to_string(year_), std::to_string(over.area)}).empty();
      if (plans && !shared_) return "fault: " + kind + "passed over " + over.asset + ", which plans";
    }
    return kind + outcome + (named.empty() ? "" : ", passed over" + named);
  }

  // A document of an asset whose area names a type that does not exist is refused naming it
  // (21187), before anything is written: an acquisition, or a total retirement; or a run.
  std::string MissingType(const std::string& asset, const std::uint32_t* d) {
    if (d[1] / 20 % 3 == 0) return RunOverMissingType(asset, d);
    const std::string before = Digest();
    MarkTypesMissing(asset, true);
    std::string outcome;
    if (d[2] % 2 == 0) {
      auto document = New<CKXAcquisition>(Date(d[3]));
      document->LoadVendor("V1000");
      if (document->GetLines()->SetCode(asset) != S_OK) outcome = Refused();
      document->GetLines()->SetPrice(Amount(d[2]), true);
      document->GetLines()->Add();
      if (outcome.empty()) outcome = Post(*document);
    } else {
      auto document = New<CKXRetirement>(Date(d[3]));
      document->SetDocType("SC");
      CKXRetirement_Lines& lines = document->RetirementLines();
      if (lines.SetCode(asset) != S_OK) outcome = Refused();
      lines.SetPrice(CNQCurrency(), true);
      if (outcome.empty()) outcome = Post(*document);
    }
    MarkTypesMissing(asset, false);
    const std::string kind = "asset of a type that does not exist";
    if (outcome.rfind("refused:", 0) != 0 || outcome.find("[21187] ") == std::string::npos)
      return "fault: " + kind + " " + outcome;
    if (!shared_ && Digest() != before) return "fault: refused " + kind + " left rows";
    return kind + " " + outcome;
  }

  std::string BadInput(const std::uint32_t* d) {
    const std::string asset = PickAsset(d[0], Pick::kWithCost);
    if (asset.empty()) return "nothing to do";
    if (d[1] / 4 % 5 == 0) return MissingType(asset, d);
    const std::string before = Digest();
    std::string outcome;
    switch (d[1] % 4) {
      case 0: {  // a posting date outside every fiscal year (after the host's last one)
        const std::vector<std::string> last =
            Column("SELECT MAX(CAST(Category AS INTEGER)) FROM OFPR");
        auto document = New<CKXAcquisition>(CNQDateTime(std::stoi(last[0]) + 1, 3, 10));
        document->LoadVendor("V1000");
        document->GetLines()->SetCode(asset);
        document->GetLines()->SetPrice(Amount(d[2]), true);
        document->GetLines()->Add();
        outcome = Post(*document);
        break;
      }
      case 1: {  // the same asset twice
        auto document = New<CKXAcquisition>(Date(d[3]));
        document->LoadVendor("V1000");
        CKXDocument_Lines& lines = *document->GetLines();
        // The form refuses the asset on the second line; what the form keeps must not post.
        for (int i = 0; i < 2 && outcome.empty(); ++i) {
          if (lines.SetCode(asset) != S_OK) outcome = Refused();
          lines.SetPrice(Amount(d[2]), true);
          lines.Add();
        }
        if (outcome.empty()) outcome = Post(*document);
        break;
      }
      case 2: {  // an over-long reference
        auto document = New<CKXManDepreciation>(Date(d[3]));
        document->SetDocType("UP");
        document->SetRef(std::string(120 + d[2] % 200, 'R'));
        CKXManDepreciation_Lines& lines = document->ManLines();
        lines.SetCode(asset);
        lines.SetDprArea("*");
        lines.SetPrice(CNQCurrency(10), false);
        lines.Add();
        outcome = Post(*document);
        break;
      }
      default: {  // a partial retirement of more than the asset's cost
        auto document = New<CKXRetirement>(Date(d[3]));
        document->SetDocType("SC");
        CKXRetirement_Lines& lines = document->RetirementLines();
        lines.SetCode(asset);
        lines.SetPrice(CNQCurrency(), true);
        lines.SetCurrentLinePartial(true);
        lines.SetCurrentLineAPC(CNQCurrency(99999999));
        outcome = Post(*document);
        break;
      }
    }
    static const char* const kKinds[] = {"date outside the years", "asset twice",
                                         "over-long reference", "retirement above cost"};
    const std::string kind = kKinds[d[1] % 4];
    if (outcome.rfind("refused:", 0) != 0) return "fault: " + kind + " " + outcome;
    const std::string typed = TypedRefusal(asset, d);
    if (typed.rfind("fault: ", 0) == 0) return typed;
    if (!shared_ && Digest() != before) {
      return "fault: refused " + kind + " left rows: " + outcome + "; " + typed;
    }
    return kind + " " + outcome + "; " + typed;
  }

  // What a document form refuses as it is typed, given to the document itself (d[2] % 5 picks
  // the document): a negative price, quantity, retired APC or amount, or a quantity on a whole
  // transfer line. The document must refuse it first, with the form's message. Dated on the
  // clock's day without moving it on.
  std::string TypedRefusal(const std::string& asset, const std::uint32_t* d) {
    const CNQDateTime date(CNQDateTime(2024, 1, 1).GetOleDate() + std::max(day_, YearStartDay()));
    static const char* const kKinds[] = {"negative acquisition price", "negative credit memo quantity",
                                         "negative retired APC", "quantity on a whole transfer",
                                         "negative manual depreciation"};
    const int which = static_cast<int>(d[2] % 5);
    long expected = kxmsg::kAmountNegative;
    // The refusal of this document alone.
    services_->errors.clear();
    std::string outcome;
    const auto post = [&](CKXDocument& document, bool taken) {
      outcome = taken ? Post(document) : "nothing to do: the line refused " + asset;
    };
    switch (which) {
      case 0:
      case 1: {
        std::unique_ptr<CKXAcquisition> document;
        if (which == 0) {
          document = New<CKXAcquisition>(date);
        } else {
          document = New<CKXCreditMemo>(date);
        }
        document->LoadVendor("V1000");
        CKXDocument_Lines& lines = *document->GetLines();
        const bool taken = lines.SetCode(asset) == S_OK;
        lines.SetPrice(which == 0 ? CNQCurrency("-100.00") : CNQCurrency(10), true);
        lines.SetQuantity(which == 0 ? CNQCurrency(1) : CNQCurrency(-1));
        post(*document, taken);
        break;
      }
      case 2: {
        auto document = New<CKXRetirement>(date);
        document->SetDocType("SC");
        CKXRetirement_Lines& lines = document->RetirementLines();
        const bool taken = lines.SetCode(asset) == S_OK;
        lines.SetPrice(CNQCurrency(), true);
        lines.SetCurrentLinePartial(true);
        lines.SetCurrentLineAPC(CNQCurrency("-10.00"));
        post(*document, taken);
        break;
      }
      case 3: {
        const std::string target = PickAsset(d[0] + 1, Pick::kAny);
        if (target.empty() || target == asset) return "nothing to do";
        // Dated as the form takes a transfer's date, so that the quantity is what it refuses.
        auto document = New<CKXTransferPostings>(
            CNQDateTime(CNQDateTime(2024, 1, 1).GetOleDate() + YearStartDay()));
        CKXTransferPostings_Lines& lines = document->TransferLines();
        const bool taken = lines.SetCode(asset) == S_OK && lines.SetCodeO(target) == S_OK;
        lines.SetQuantity(1);
        expected = kxmsg::kNotForTotalTransfer;
        post(*document, taken);
        break;
      }
      default: {
        auto document = New<CKXManDepreciation>(date);
        document->SetDocType("PL");
        CKXManDepreciation_Lines& lines = document->ManLines();
        const bool taken = lines.SetCode(asset) == S_OK;
        lines.SetDprArea("*");
        lines.SetPrice(CNQCurrency("-25.50"), false);
        post(*document, taken);
        break;
      }
    }
    const std::string kind = kKinds[which];
    if (outcome.rfind("nothing to do", 0) == 0) return kind + " " + outcome;
    const std::string refusal = "refused: [" + std::to_string(expected) + "] ";
    if (outcome.rfind(refusal, 0) != 0) return "fault: " + kind + " " + outcome;
    return kind + " " + outcome;
  }

  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::shared_ptr<RecordingServices> services_ = std::make_shared<RecordingServices>();
  bool shared_;
  bool imports_;
  long area_;
  bool direct_ = false;  // the area depreciates on the asset account
  std::vector<std::string> classes_;
  int year_ = 2024;
  int day_ = 0;

  // What the job steps use of the driver.
  class Tools : public DriverTools {
   public:
    explicit Tools(Impl& driver) : driver_(driver) {}
    const std::shared_ptr<QELtvbsCOM::ICompany>& Company() const override {
      return driver_.company_;
    }
    const std::shared_ptr<QELtvuiCOM::IApplication>& Application() const override {
      return driver_.application_;
    }
    const std::shared_ptr<RecordingServices>& Services() const override {
      return driver_.services_;
    }
    int Year() const override { return driver_.year_; }
    const std::vector<std::string>& Classes() const override { return driver_.classes_; }
    std::vector<std::string> Column(const std::string& sql,
                                    const std::vector<std::string>& values) override {
      return driver_.Column(sql, values);
    }
    CNQDateTime Date(std::uint32_t draw) override { return driver_.Date(draw); }
    std::string PickAsset(std::uint32_t draw, bool withCost) override {
      return driver_.PickAsset(draw, withCost ? Pick::kWithCost : Pick::kAny);
    }
    std::string RunTo(int period, std::uint32_t draw) override {
      return driver_.RunTo(period, draw);
    }
    void AsTheFormDoes(const std::function<void()>& call) override {
      driver_.AsTheFormDoes(call);
    }
    std::string Refused() const override { return driver_.Refused(); }
    std::string Post(CKXDocument& document) override { return driver_.Post(document); }
    void NextYear() override {
      ++driver_.year_;
      driver_.day_ = std::max(driver_.day_, driver_.YearStartDay());
    }
    std::string MakeAssetOf(const std::string& itemCode) override {
      return driver_.NewAssetOf(itemCode);
    }
    std::string Buy(const std::string& asset, long pieces, const CNQCurrency& amount,
                    const CNQDateTime& date) override {
      return driver_.Buy(asset, pieces, amount, date);
    }
    std::string WriteDown(const std::string& asset, const std::string& type,
                          const CNQCurrency& amount, const CNQDateTime& date) override {
      return driver_.ManualDepreciationOn(asset, type, amount, date);
    }
    std::string RetirePieces(const std::string& asset, long pieces,
                             const CNQDateTime& date) override {
      return driver_.RetirePieces(asset, pieces, date);
    }
    std::string TransferPieces(const std::string& asset, const std::string& target, long pieces,
                               const CNQDateTime& date) override {
      return driver_.TransferShare(asset, target, date,
                                   std::pair{CNQCurrency(pieces), CNQCurrency()});
    }
    std::string ChangeYear(const std::uint32_t* d) override { return driver_.YearChange(d); }
    std::string RepeatYearChange() override {
      const std::uint32_t keepOpen[3] = {0, 0, 0};
      return driver_.jobs_.RepeatedYearChange(keepOpen);
    }
    std::string RunToDate(const CNQDateTime& date, std::uint32_t draw) override {
      return driver_.RunToDate(date, draw);
    }
    std::string SpecialClass(bool elsewhere) override {
      return elsewhere ? driver_.SpecialElsewhereClass() : driver_.SpecialClass();
    }
    std::string StraightLineClass() override {
      const std::vector<std::string> straight = driver_.StraightLineClass(driver_.area_);
      return straight.empty() ? "" : straight[0];
    }
    std::string SpecialTypeLike(const std::string& code, const std::string& pool,
                                int concessionYears) override {
      return driver_.SpecialTypeLike(code, pool, concessionYears);
    }
    long LedgerArea() const override { return driver_.area_; }
    void OpenNextHostYear() override {
      driver_.DriverRead([&] { return OpenHostYear(*driver_.company_, driver_.year_ + 1); });
    }

   private:
    Impl& driver_;
  };
  Tools tools_{*this};
  DriverJobs jobs_{tools_};
  DriverTwins twins_{tools_, jobs_};
};

Driver::Driver(std::shared_ptr<QELtvbsCOM::ICompany> company, bool shared, bool imports)
    : impl_(std::make_unique<Impl>(std::move(company), shared, imports)) {}

Driver::~Driver() = default;

std::string Driver::Do(const Step& step) {
  try {
    return impl_->Do(step);
  } catch (const _com_error& error) {
    // What the company said: the replay of a seed shows where it came from.
    return "fault: exception COM error " + std::to_string(error.Error()) + " " +
           error.Description();
  } catch (const std::exception& error) {
    return std::string("fault: exception ") + error.what();
  } catch (...) {
    return "fault: exception";
  }
}

void Driver::CompleteReversals() { impl_->CompleteReversals(); }

std::vector<Violation> Driver::Twins() { return impl_->Twins(); }

std::optional<Failure> Replay(const std::string& templatePath, const std::string& work,
                              const std::vector<Step>& steps,
                              const std::function<void(std::size_t, const std::string&)>& onStep) {
  CopyCompany(templatePath, work);
  const auto company = OpenCompany(work);
  auto driver = std::make_unique<Driver>(company);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].action == Action::kResume) {
      Persistence::CDBRecordCache::ClearAllCaches();
      driver = std::make_unique<Driver>(company);
    }
    std::string outcome = driver->Do(steps[i]);
    if (onStep) onStep(i, outcome);
    Persistence::CDBRecordCache::ClearAllCaches();
    std::vector<Violation> violations = CheckBooks(company);
    for (Violation& violation : CheckReports(company)) violations.push_back(std::move(violation));
    if (ComparesForecastAfter(steps[i])) {
      for (Violation& violation : CheckForecastAgainstPlan(company, work + ".forecast"))
        violations.push_back(std::move(violation));
    }
    for (Violation& violation : driver->Twins()) violations.push_back(std::move(violation));
    if (outcome == "refused:") outcome = "fault: refused without a reason";
    if (outcome.rfind("fault:", 0) == 0) violations.insert(violations.begin(), {"action", outcome});
    if (!violations.empty()) return Failure{i, outcome, std::move(violations)};
  }
  return std::nullopt;
}

std::vector<Step> Shrink(const std::string& templatePath, const std::string& work,
                         std::vector<Step> steps, const Failure& failure) {
  const std::string invariant = failure.violations.front().invariant;
  steps.resize(failure.step + 1);
  const auto stillFails = [&](const std::vector<Step>& candidate) {
    const std::optional<Failure> again = Replay(templatePath, work, candidate);
    return again && again->violations.front().invariant == invariant;
  };
  // Leave out ever smaller chunks while the failure stays.
  for (std::size_t chunk = steps.size() / 2; chunk >= 1; chunk /= 2) {
    for (std::size_t start = 0; start + chunk <= steps.size();) {
      std::vector<Step> candidate(steps.begin(), steps.begin() + start);
      candidate.insert(candidate.end(), steps.begin() + start + chunk, steps.end());
      if (!candidate.empty() && stillFails(candidate)) {
        steps = std::move(candidate);
      } else {
        start += chunk;
      }
    }
    if (chunk == 1) break;
  }
  return steps;
}

}  // namespace books
