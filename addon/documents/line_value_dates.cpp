#include "addon/documents/line_value_dates.h"

#include <optional>

#include "addon/assets/asset_documents.h"
#include "addon/assets/asset_master_record.h"
#include "addon/assets/asset_parameters.h"
#include "addon/assets/asset_year_values.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/config/asset_mode.h"
#include "addon/config/depr_types.h"
#include "addon/config/language_country.h"
#include "addon/depreciation/value_date.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "host/data/company.h"

namespace {

// What the due dates of one asset read, each once.
class CKXValueDateSource {
 public:
  CKXValueDateSource(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                     const std::string& asstNum)
      : company_(company), params_(company, asstNum) {
    CKXFixedAssetsPCol masters(company, false, std::nullopt, asstNum);
    CKXFixedAssetsCntr master;
    if (masters.FindByKey(asstNum, master)) cap_date_ = master.GetCapDate();
  }

  // The day the plan of the item's area counts its value from; null when it cannot be told
  // (no parameters or type of the year: the document date stands).
  CNQDateTime AcquisitionValueDate(const CKXTransactionLineItemCntr& item) {
    CKXFixedAssetsCntrParams row;
    if (!params_.FindByKey(item.GetFisYear(), item.GetDprArID(), row)) return {};
    if (!types_) {
      types_.emplace(company_, CKXLanguage("EN"), CKXCountry(company_->Country()));
      deprCalc_ = CKXAssetMode(company_).GetDeprCalc();
    }
    if (types_->Goto(row.GetDprTypID()) != S_OK) return {};
    const HmxUtilities::CboFisYear year(item.GetFisYear(), company_);
    if (!year.IsLoaded()) return {};
    const CKXDeprTypesCntr& type = *types_->getCntr();
    const CNQDateTime due =
        KXAcquisitionDueDate(item, type, year, {row.GetDprDate(), cap_date_, deprCalc_});
    if (due.IsNull() || !due.IsValid()) return {};
    return KXCountedValueDate(due, item, year, row.GetDprDate());
  }

 private:
  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  CKXFixedAssetsPColParams params_;
  CNQDateTime cap_date_;
  std::optional<CKXDeprTypes> types_;
  std::string deprCalc_;
};

// Whether none of the asset's line items, posted on it or received by it, belongs to another
// document that is not cancelled.
bool HasNoOtherDocument(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                        const std::string& asstNum, const std::string& docNum) {
  CKXTransactionLineItemPCol items(asstNum, std::string(), company);
  CKXTransactionLineItemCntr item;
  for (HRESULT moved = items.First(item); moved == S_OK && !items.Eof(); moved = items.Next(item)) {
    if (!item.GetCanceled() && item.GetDocNum() != docNum) return false;
  }
  return true;
}

}  // namespace

std::map<long, CNQDateTime> KXDocumentValueDates(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& docNum,
    const std::string& asstNum, const CNQDateTime& documentDate) {
  std::map<long, CNQDateTime> dates;
  CKXValueDateSource source(company, asstNum);
  CKXTransactionLineItemPCol items(company, docNum, 0, false);
  CKXTransactionLineItemCntr item;
  std::optional<bool> noOtherDocument;
  CKXFixedAssetsPColValues values(company, asstNum);
  // The document gave the asset the only values it holds: no other document's, none at the
  // start of the item's year.
  const auto onlyValues = [&](const CKXTransactionLineItemCntr& received) {
    if (!noOtherDocument) noOtherDocument = HasNoOtherDocument(company, asstNum, docNum);
    CKXFixedAssetsCntrValues row;
    return *noOtherDocument &&
           (!values.FindByKey(received.GetFisYear(), received.GetDprArID(), row) ||
            row.GetAPC().IsZero());
  };
  for (HRESULT moved = items.First(item); moved == S_OK && !items.Eof(); moved = items.Next(item)) {
    const bool own = item.GetAccount() == asstNum;
    if (!own && item.GetTrnfAsst() != asstNum) continue;
    CNQDateTime& date = dates.try_emplace(item.GetDprArID(), documentDate).first->second;
    const long trns = item.GetTrnsID();
    const bool received = !own && (trns == kxTrnsTransfer || trns == kxTrnsPartialTransfer);
    if (!(own && trns == kxTrnsAcquisition) && !received) continue;
    if (received && !onlyValues(item)) continue;
    const CNQDateTime from = source.AcquisitionValueDate(item);
    if (!from.IsNull() && from.IsValid() && from < date) date = from;
  }
  return dates;
}
