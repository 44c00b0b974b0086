/*
 * Maps the id of a menu entry to the maker of the form it opens. FindMenuForm returns a row of a
 * constant table, and the caller then runs the row's maker and uses its texts for logging. The
 * makers share one signature so that they fit the same column, even where a form ignores the
 * settings or the set-up result. Making a form here does not open it: no maker calls CreateForm.
 */
#include "addon/shell/form_factory.h"

#include <array>

#include "addon/base/common.h"
#include "addon/reports/forms/asset_history_sheet_form.h"
#include "addon/reports/forms/depr_forecast_form.h"
#include "addon/config/forms/account_determination_form.h"
#include "addon/documents/forms/acquisition_form.h"
#include "addon/config/forms/asset_class_form.h"
#include "addon/assets/forms/asset_master_data_form.h"
#include "addon/documents/forms/credit_memo_form.h"
#include "addon/run/forms/depr_run_form.h"
#include "addon/config/forms/depr_type_form.h"
#include "addon/config/forms/depreciation_area_form.h"
#include "addon/run/forms/fiscal_year_admin_form.h"
#include "addon/run/forms/fiscal_year_change_form.h"
#include "addon/shell/fixed_assets.h"
#include "addon/import/forms/master_data_transfer_form.h"
#include "addon/documents/forms/man_depreciation_form.h"
#include "addon/config/forms/number_range_form.h"
#include "addon/documents/forms/retirement_form.h"
#include "addon/documents/forms/transfer_form.h"

namespace {

// A form made with the add-on object alone.
template <class Form>
std::shared_ptr<CNQAddOnForm> MakeForm(CKXFixedAssets* addOn,
                                       const std::shared_ptr<CKXCompanySettings>&, long&) {
  // The set-up result is not written here, unlike in the other makers, so the caller must
  // initialise it to a value that is not negative before calling through the table.
  return std::make_shared<Form>(addOn);
}

// The result of SetLogContext is handed on as the set-up result, so a negative one keeps the form
// from being opened although the object itself is returned.
std::shared_ptr<CNQAddOnForm> MakeAssetClassesForm(CKXFixedAssets* addOn,
                                                   const std::shared_ptr<CKXCompanySettings>&,
                                                   long& setupResult) {
  auto form = std::make_shared<CFrmAssetClasses>(addOn);
  setupResult = form->SetLogContext(GetLogContext());
  return form;
}

// Works like MakeAssetClassesForm: a form object is returned even when setting its logging context
// fails, and only the set-up result tells the difference.
std::shared_ptr<CNQAddOnForm> MakeDeprecAreaForm(CKXFixedAssets* addOn,
                                                 const std::shared_ptr<CKXCompanySettings>&,
                                                 long& setupResult) {
  auto form = std::make_shared<CFrmDeprecArea>(addOn);
  setupResult = form->SetLogContext(GetLogContext());
  return form;
}

// The forecast form shares the company settings and also gets a function for opening an asset's
// master data. That function holds the add-on as a plain pointer, so the add-on object must
// outlive the form.
std::shared_ptr<CNQAddOnForm> MakeDeprForecast(CKXFixedAssets* addOn,
                                               const std::shared_ptr<CKXCompanySettings>& settings,
                                               long& setupResult) {
  auto form = std::make_shared<CFrmDeprForecast>(addOn);
  form->SetCompanySettings(settings);
  form->SetAssetFormOpener(
      [addOn](CNQAddOn*, const std::shared_ptr<QELtvuiCOM::IApplication>& application,
              const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asstNum,
              const std::shared_ptr<CKXCompanySettings>& given) {
        // Opens with the settings given in the call rather than those stored above, and with the
        // captured add-on; the add-on passed as first argument is ignored.
        return CFrmFixedAssetMasterData::OpenOnAsset(addOn, application, company, asstNum, given);
      });
  setupResult = 0;
  return form;
}

// Takes no settings, but writes 0 to the set-up result, so the outcome does not depend on what the
// caller put there.
std::shared_ptr<CNQAddOnForm> MakeAssetHistorySheet(CKXFixedAssets* addOn,
                                                    const std::shared_ptr<CKXCompanySettings>&,
                                                    long& setupResult) {
  auto form = std::make_shared<CFrmAssetHistorySheet>(addOn);
  setupResult = 0;
  return form;
}

// The settings must be in place before the caller runs CreateForm, hence they are set here.
// Nothing in this set-up reports failure, so the result is 0.
std::shared_ptr<CNQAddOnForm> MakeAssetMasterData(
    CKXFixedAssets* addOn, const std::shared_ptr<CKXCompanySettings>& settings, long& setupResult) {
  auto form = std::make_shared<CFrmFixedAssetMasterData>(addOn);
  form->SetCompanySettings(settings);
  setupResult = 0;
  return form;
}

// Keep the array size equal to the number of rows. Too many rows do not compile, but too few leave
// a zeroed row at the end, which would answer to "KX_0" with null texts and no maker. The order of
// the rows is free as long as each text id occurs once, because the first match wins.
constexpr std::array<KXMenuForm, 17> kMenuForms = {{
    {121, "Failed to create instance of CFrmFixedAssetMasterData.",
     "Failed to create CFrmFixedAssetMasterData form.", MakeAssetMasterData},
    {122, "Failed to create instance of CFrmAcquisition.", "Failed to create FrmAcquisition form.",
     MakeForm<CFrmAcquisition>},
    {134, "Failed to create instance of CFrmCreditMemo.", "Failed to create FrmCreditMemo form.",
     MakeForm<CFrmCreditMemo>},
    {123, "Failed to create instance of CFrmRetirement.", "Failed to create FrmRetirement form.",
     MakeForm<CFrmRetirement>},
    {124, "Failed to create instance of CFrmTransferPostings.",
     "Failed to create FrmTransferPostings form.", MakeForm<CFrmTransferPostings>},
    {125, "Failed to create instance of CFrmManDepreciation.",
     "Failed to create FrmManDepreciation form.", MakeForm<CFrmManDepreciation>},
    {131, "Failed to create instance of CFrmDeprForecast.",
     "Failed to create FrmDeprForecast form.", MakeDeprForecast},
    {129, "Failed to create instance of CFrmDeprRun.", "Failed to create FrmDeprRun form.",
     MakeForm<CFrmDeprRun>},
    {130, "Failed to create instance of CFrmFiscalYearChange.",
     "Failed to create FrmFiscalYearChange form.", MakeForm<CFrmFiscalYearChange>},
    {119, "Failed to create instance of CFrmFiscalYearAdmin.",
     "Failed to create FrmFiscalYearAdmin form.", MakeForm<CFrmFiscalYearAdmin>},
    {136, "Failed to create instance of CFrmAssetHistorySheet.",
     "Failed to create form FrmAssetHistorySheet.", MakeAssetHistorySheet},
    {111, "Failed to create instance of CFrmNumberRange.", "Failed to create FrmNumberRange form.",
     MakeForm<CFrmNumberRange>},
    {112, "Failed to create instance of CFrmAssetClasses.",
     "Failed to create FrmAssetClasses form.", MakeAssetClassesForm},
    {117, "Failed to create instance of CFrmMasterDataTransfer.",
     "Failed to create FrmMasterDataTransfer form.", MakeForm<CFrmMasterDataTransfer>},
    {114, "Failed to create instance of CFrmDpTypes.", "Failed to create FrmDpTypes form.",
     MakeForm<CFrmDpTypes>},
    {115, "Failed to create instance of CFrmDeprecArea.", "Failed to create FrmDeprecArea form.",
     MakeDeprecAreaForm},
    {135, "Failed to create instance of CFrmAccountDetermination.",
     "Failed to create FrmAccountDetermination form.", MakeForm<CFrmAccountDetermination>},
}};

}  // namespace

// The pointer refers to the constant table, so it stays valid for the life of the process and must
// not be freed.
const KXMenuForm* FindMenuForm(const std::string& menuUID) {
  // Each row's id is built as text and compared whole: "KX_121" finds the asset master data row,
  // while "121", "kx_121" and "KX_0121" find nothing.
  for (const KXMenuForm& row : kMenuForms)
    if (menuUID == "KX_" + std::to_string(row.textId)) return &row;
  return nullptr;
}
