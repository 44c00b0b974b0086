/*
 * Adds two combo boxes to the host's company-details form and writes the user's choices to the
 * company's asset mode. SetCompany has to run before OnInitForm, which builds the fields, fills
 * their choices and then shows the stored values. A press of item "1" leads through OnItemEvent to
 * SaveChanges, which throws when an update fails; OnItemEvent catches that, puts the earlier
 * values back in memory and lets ShowSaveFailure report the reason. asset_mode_ holds the stored
 * side, while mode_ and calc_ hold what the screen shows.
 */
#include "addon/shell/company_details_form.h"

#include <string>

#include "addon/base/messages.h"
#include "addon/config/asset_mode.h"
#include "addon/shell/shell_messages.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "host/data/company.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/data_sources.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item.h"
#include "host/ui/item_kinds.h"
#include "platform/com_error.h"

namespace {

constexpr int kExtraHeight = 34;
constexpr int kPane = 2;

std::string Text(long id, long language) {
  CNQBSTR text(language);
  text.LoadStringW(id, language);
  return text;
}

}  // namespace

CFrmCompanyDetails::CFrmCompanyDetails(IKXFormServices* services) : TKXFormLife(services) {}

CFrmCompanyDetails::~CFrmCompanyDetails() = default;

long CFrmCompanyDetails::InitXMLMap() {
  // The map holds nothing but its end marker, as the form has no resource of its own to load.
  m_XMLMap.push_back(XmlMapEnd());
  return 0;
}

long CFrmCompanyDetails::Language() const {
  return GetApplication() ? GetApplication()->Language() : 3;
}

long CFrmCompanyDetails::SetCompany(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  CLogBase<CReturnValue<long>> scope("CFrmCompanyDetails::SetCompany", 0, false, 0);
  if (!company) return E_INVALIDARG;
  company_ = company;
  // Without this object OnInitForm shows no values and OnItemEvent saves nothing.
  asset_mode_ = std::make_unique<CKXAssetMode>(company_);
  return 0;
}

long CFrmCompanyDetails::OnInitForm() {
  CLogBase<CReturnValue<long>> scope("CFrmCompanyDetails::OnInitForm", GetLogContext(), false, 0);
  return Guarded(scope, {"Failed to add button item to the form."}, [&] {
    // The order matters: the choices go into items that AddFields creates, and the values go into
    // the data sources it returns.
    AddFields();
    FormInitComboBoxStatus();
    if (asset_mode_) {
      mode_->SetValue(std::to_string(asset_mode_->GetSysMode()));
      calc_->SetValue(asset_mode_->GetDeprCalc());
    }
  });
}

// Makes room above the pane's closing items and adds the two labelled combo boxes.
void CFrmCompanyDetails::AddFields() {
  QELtvuiCOM::IForm& form = *GetForm();
  form.SetHeight(form.Height() + kExtraHeight);
  QELtvuiCOM::IItems& items = form.Items();
  for (int position : {0, 1, 36})
    items.ItemAt(position)->SetTop(items.ItemAt(position)->Top() + kExtraHeight);
  for (int position : {38, 37})
    items.ItemAt(position)->SetHeight(items.ItemAt(position)->Height() + kExtraHeight);
  // Read after the shift, so offsets count back from the item's new top. If item 36 stood at 300
  // it is now at 334: the calculation row (offset 34) takes its old place at 300 and the mode row
  // (offset 18) lands at 316, ending at 331. A third row would need a larger kExtraHeight.
  const int reference = items.ItemAt(36)->Top();
  auto addField = [&](const char* combo, const char* label, const char* source, int length,
                      int offset, int labelHeight, int labelWidth, long caption) {
    auto data = form.DataSources().UserDataSources().Add(source, QELtvuiCOM::dt_SHORT_TEXT, length);
    auto box = items.Add(combo, QELtvuiCOM::it_COMBO_BOX);
    box->SetTop(reference - offset);
    box->SetLeft(206);
    box->SetHeight(15);
    box->SetWidth(160);
    box->SetFromPane(kPane);
    box->SetToPane(kPane);
    box->SetEnabled(true);
    box->SetDisplayDesc(true);
    // The box is bound to the data source, so the rest of the class reads and sets the choice
    // through mode_ and calc_ and never through the item.
    box->DataBind().SetBound(true, "", source);
    auto text = items.Add(label, QELtvuiCOM::it_STATIC);
    text->SetTop(reference - offset);
    text->SetLeft(15);
    text->SetHeight(labelHeight);
    text->SetWidth(labelWidth);
    text->SetFromPane(kPane);
    text->SetToPane(kPane);
    text->SetEnabled(true);
    text->SetLinkTo(combo);
    text->AsStaticText()->SetCaption(Text(caption, Language()));
    return data;
  };
  mode_ = addField("KX_CMode", "KX_Mode", "KX_UMode", 10, 18, 15, 100, kxmsg::kFixedAssetMode);
  calc_ =
      addField("KX_CCalc", "KX_Calc", "KX_UCalc", 20, 34, 12, 150, kxmsg::kDepreciationCalculation);
}

void CFrmCompanyDetails::FormInitComboBoxStatus() {
  CLogBase<CReturnValue<void>> scope("CFrmCompanyDetails::FormInitComboBoxStatus", 0, true);
  const long language = Language();
  QELtvuiCOM::IItems& items = GetForm()->Items();
  auto fill = [&](const char* uid, const char* missing,
                  std::initializer_list<std::pair<const char*, long>> entries) {
    auto item = items.Find(uid);
    auto box = item ? item->AsComboBox() : nullptr;
    // A missing box is logged and skipped, and the other one is still filled.
    if (!box) {
      scope.LogError("%s", missing);
      return;
    }
    for (const auto& [value, text] : entries) box->ValidValues().Add(value, Text(text, language));
  };
  // These keys are compared as text with the stored values, so they must stay equal to the numbers
  // of GetSysMode and the codes of GetDeprCalc.
  fill("KX_CMode", "Combobox 'Mode' not found!",
       {{"1", kxmsg::kProductionMode}, {"2", kxmsg::kTransferMode}});
  fill("KX_CCalc", "Combobox 'Depreciation Calculation' not found!",
       {{"MB", kxmsg::kMonthlyBasis}, {"DB", kxmsg::kDailyBasis}});
}

long CFrmCompanyDetails::OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool*) {
  // Acts only after the host has handled the press, and only on a form whose company and fields
  // were both set up.
  if (pVal.EventType() != QELtvuiCOM::et_ITEM_PRESSED || pVal.ItemUID() != "1" ||
      pVal.BeforeAction() || !asset_mode_ || !mode_ || !calc_)
    return 0;
  CLogBase<CReturnValue<long>> scope("CFrmCompanyDetails::OnItemEvent", GetLogContext(), false, 0);
  // Taken before SaveChanges alters anything, as the state to return to on failure.
  CKXAssetModeCntr stored;
  asset_mode_->GetData(stored);
  company_->ClearLastError();  // a failure shows its own reason, not an older one
  try {
    SaveChanges();
  } catch (const _com_error& e) {
    scope.LogError("%s", xstrerror(e.Error()));
    scope.SetReturnValue(e.Error());
    // Must precede ShowSaveFailure, which refills the combo boxes from asset_mode_ and would
    // otherwise show the rejected values.
    asset_mode_->SetData(stored);
    ShowSaveFailure(e);
  }
  return scope.GetReturnValue();
}

// The user sees why nothing was saved, and the combo boxes show the stored values again.
void CFrmCompanyDetails::ShowSaveFailure(const _com_error& error) {
  // The most specific reason wins: the company's own error text, then the exception's description,
  // then the general text for the code.
  std::string text = company_->LastErrorText();
  if (text.empty()) text = error.Description();
  if (text.empty()) text = xstrerror(error.Error());
  Services().StatusBarWriteFailure(GetApplication(), company_, "", text);
  mode_->SetValue(std::to_string(asset_mode_->GetSysMode()));
  calc_->SetValue(asset_mode_->GetDeprCalc());
}

void CFrmCompanyDetails::SaveChanges() {
  CLogBase<CReturnValue<void>> scope("CFrmCompanyDetails::OnItemEvent", GetLogContext(), false);
  // Throwing ends SaveChanges at once, so a failed mode update never reaches the question about
  // the basis.
  auto save = [&](const CKXAssetModeCntr& mode) {
    HRESULT hr = asset_mode_->SetData(mode);
    if (FAILED(hr)) {
      scope.LogError("Failed to update asset mode conrainer.\n");
      throw _com_error(hr);
    }
    hr = asset_mode_->Update();
    if (FAILED(hr)) {
      scope.LogError("Failed to update Asset Mode.\n");
      throw _com_error(hr);
    }
  };
  // Starts from a full copy, so that changing one field leaves the others as stored.
  CKXAssetModeCntr mode;
  asset_mode_->GetData(mode);
  const std::string newMode = mode_->Value();
  // With 1 stored and "2" chosen, "1" differs from "2" and SysModeFromInt(2) is saved; an
  // unchanged mode causes no update.
  if (std::to_string(asset_mode_->GetSysMode()) != newMode) {
    mode.SetSysMode(SysModeFromInt(std::atoi(newMode.c_str())));
    save(mode);
  }
  const std::string oldCalc = asset_mode_->GetDeprCalc();
  const std::string newCalc = calc_->Value();
  if (oldCalc == newCalc) return;
  const long language = Language();
  // Only "MB" gets the monthly label; any other code is shown as daily.
  const std::string oldLabel =
      Text(oldCalc == "MB" ? kxmsg::kMonthlyBasis : kxmsg::kDailyBasis, language);
  const std::string newLabel =
      Text(newCalc == "MB" ? kxmsg::kMonthlyBasis : kxmsg::kDailyBasis, language);
  CNQBSTR question(language);
  question.Format(language, kxmsg::kDepreciationChangeTakesEffectQuestion, newLabel, oldLabel,
                  newLabel);
  const int answer = GetApplication()->MessageBox(question, 1, Text(kxmsg::kOk, language),
                                                  Text(kxmsg::kCancel, language), "");
  // Button 1 is OK. Any other answer restores the old basis and returns normally, so no failure is
  // reported; a mode change saved above stays saved.
  if (answer != 1) {
    calc_->SetValue(oldCalc);
    return;
  }
  // The copy already carries a mode changed above, so this second save keeps it.
  mode.SetDeprCalc(newCalc);
  save(mode);
}
