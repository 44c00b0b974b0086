/*
 * Edits one depreciation area at a time, with areas_ as the position in the database and record_
 * as the working copy. Loading runs from areas_ through record_ into six user data sources
 * (FormPutData); saving runs back through FormValidate into record_, then areas_, then Add or
 * Update (SaveItem). The form mode steers the rest: FormSwitchMode sets fields and menus by it,
 * and OnOkPressed adds, updates or searches. OnInitForm must first bind the sources and create
 * areas_. A search ends in OnKeyChosen, which moves areas_ to the chosen area and shows it.
 */
#include "addon/config/forms/depreciation_area_form.h"

#include <algorithm>

#include "addon/config/config_messages.h"
#include "addon/forms/config_form_support.h"
#include "framework/choose_list.h"
#include "framework/nq_bstr.h"
#include "framework/util.h"
#include "host/data/company.h"
#include "host/data/sql_quote.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/data_sources.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item.h"
#include "platform/com_error.h"
#include "platform/variant.h"

namespace {

using namespace QELtvuiCOM;

constexpr KXConfigFormTexts kTexts = {"CFrmDeprecArea",
                                      "Event suppressed - waiting for a child form\n",
                                      "Error: %s\n",
                                      "Error: %s\n",
                                      kxmsg::kDepreciationAreaChangesDeleteData,
                                      kxmsg::kDepreciationAreaSaved};

}  // namespace

CFrmDeprecArea::CFrmDeprecArea(IKXFormServices* services) : TKXFormLife(services, kTexts) {}

CFrmDeprecArea::~CFrmDeprecArea() = default;

long CFrmDeprecArea::InitXMLMap() {
  AppendXmlMap({
      {"KX_FDA", kFormResource},
      {"KX_FDA_TITLE", 601},
      {"KX_FDA_ST_CODE", 602},
      {"KX_FDA_ET_CODE", kCode},
      {"KX_FDA_ST_DESC", 604},
      {"KX_FDA_ET_DESC", kDescription},
      {"KX_FDA_CH_POSTGL", kAreaType},
      {"KX_FDA_CH_DIRECTDP", kDirectDepr},
      {"KX_FDA_BT_CODE", kSearch},
      {"KX_FDA_ST_POSTGL", 615},
      {"KX_FDA_ST_DIRECTDP", 616},
      {"KX_FDA_CB_DERIVEDAREA", kDerivedArea},
      {"KX_FDA_ST_DERIVEDAREA", 618},
      {"KX_FDA_CB_POSTRETM", kRetirement},
      {"KX_FDA_ST_POSTRETM", 620},
      {"KX_FDA_CB_TYPE_LEADING", 621},
      {"KX_FDA_CB_TYPE_OTHER", 622},
      {"KX_FDA_CB_TYPE_DERIVED", 623},
      {"KX_FDA_CB_POSTDEPR_DIRECT", 624},
      {"KX_FDA_CB_POSTDEPR_INDIRECT", 625},
      {"KX_FDA_CB_POSTRETM_NET", 626},
      {"KX_FDA_CB_POSTRETM_GROSS", 627},
      {"KX_FDA_CB_DERIVEDAREA_NONE", 628},
  });
  return 0;
}

long CFrmDeprecArea::Language() const {
  // Without an application the number 3 stands in, so text lookups still get a language.
  return GetApplication() ? GetApplication()->Language() : 3;
}

void CFrmDeprecArea::EnableItem(long item, bool enable) { GetFormItem(item)->SetEnabled(enable); }

int CFrmDeprecArea::FieldNumber(const DataSourcePtr& source) const {
  return TextToLong(source->Value());
}

long CFrmDeprecArea::OnInitForm() {
  LongScope scope("CFrmDeprecArea::OnInitForm", log_context_, false, 0);
  return Guarded(scope, [&] {
    IUserDataSources& sources = GetForm()->DataSources().UserDataSources();
    code_ = sources.Item(std::to_string(kCode));
    description_ = sources.Item(std::to_string(kDescription));
    area_type_ = sources.Item(std::to_string(kAreaType));
    direct_depr_ = sources.Item(std::to_string(kDirectDepr));
    derived_area_ = sources.Item(std::to_string(kDerivedArea));
    retirement_ = sources.Item(std::to_string(kRetirement));
    // Without the combo the setup stops here, before FormInitCmbDerivedArea would dereference it.
    if (FAILED(GetFormItemSpecific(kDerivedArea, derived_combo_)) || !derived_combo_)
      throw _com_error(E_FAIL, "The derived-area combo is missing");
    // This call sets language_ and country_, which filling the combo needs, so it has to come
    // first; a negative result ends the setup.
    if (scope.SetReturnValue(FormInitBusinessObjects()) < 0) return;
    FormInitCmbDerivedArea();
    GetForm()->SetPaneLevel(2);
    // Clearing comes before the mode switch because FormSwitchMode reads the area type to choose
    // the pane.
    ClearForm();
    FormSwitchMode(fm_FIND_MODE);
  });
}

// The areas with their texts in the user's language and the company's country; the working
// record's text row takes the same pair.
long CFrmDeprecArea::FormInitBusinessObjects() {
  language_ = CNQUtil::ISOLangIDFromHMXLanguage(Language());
  country_ = GetApplication()->Company().CountryCode;
  areas_ = std::make_unique<CKXDeprAreas>(GetCompany(), CKXLanguage(language_),
                                          CKXCountry(country_), false);
  return 0;
}

// Rebuilds the list from nothing, with 0 as the entry for no derived area. SaveItem calls it again
// so that a new or renamed area shows up in the combo.
long CFrmDeprecArea::FormInitCmbDerivedArea() {
  CLogBase<CReturnValue<long>> scope("CFrmDeprecArea::FormInitCmbDerivedArea", log_context_, false,
                                     0);
  IValidValues& values = derived_combo_->ValidValues();
  values.RemoveAll();
  values.Add("0", KXFormText(kxmsg::kNone, Language()));
  // A separate object walks the areas, so areas_ keeps its position and data while the combo is
  // filled, also in the middle of a save.
  CKXDeprAreas all(GetCompany(), CKXLanguage(language_), CKXCountry(country_), false);
  for (HRESULT hr = all.First(); hr == S_OK; hr = all.Next()) {
    std::string name;
    all.GetDisplayName(name);
    values.Add(std::to_string(all.GetDprArID()), name);
  }
  return scope.GetReturnValue();
}

// Blanks the fields only; record_ and areas_ keep their values, so FormPutData can fill the form
// again.
long CFrmDeprecArea::ClearForm() {
  for (const DataSourcePtr& source :
       {code_, description_, area_type_, direct_depr_, derived_area_, retirement_})
    source->SetValue("");
  GetForm()->Update();
  return 0;
}

long CFrmDeprecArea::FormPutData() {
  CLogBase<CReturnValue<long>> scope("CFrmDeprecArea::FormPutData", log_context_, false, 0);
  // Overwrites the working record with the current area, so values that FormValidate put there
  // without a save are lost.
  areas_->GetData(record_);
  code_->SetValue(std::to_string(record_.GetDprArID()));
  description_->SetValue(record_.GetDesc());
  area_type_->SetValue(std::to_string(record_.GetAreaType()));
  // The flag travels as 1 for true and 2 for false. For a book area FormValidate turns only 2 back
  // into false.
  direct_depr_->SetValue(record_.GetDirectDp() ? "1" : "2");
  derived_area_->SetValue(std::to_string(record_.GetDrvdArea()));
  retirement_->SetValue(std::to_string(record_.GetRetMeth()));
  return scope.GetReturnValue();
}

long CFrmDeprecArea::FormShow(int mode, bool skipData) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprecArea::FormShow", log_context_, false, 0);
  return scope.SetReturnValue(KXShowFrozen(*this, scope, [&] {
    FormSwitchMode(fm_OK_MODE);
    ClearForm();
    const long result = skipData ? 0 : FormPutData();
    // The requested mode comes last because FormSwitchMode reads the area type and derived area
    // that FormPutData has just loaded. With skipData it sees the cleared fields instead.
    FormSwitchMode(mode);
    return result;
  }));
}

// OK and update mode ask areas_ about active classes, so they need FormInitBusinessObjects to have
// run; find and add mode do not touch areas_.
void CFrmDeprecArea::FormSwitchMode(int mode) {
  CLogBase<CReturnValue<void>> scope("CFrmDeprecArea::FormSwitchMode", log_context_, false);
  // Takes the focus off the code field before a branch below may disable it; find and add mode put
  // it back there.
  SetItemFocus(kDescription);
  const int type = AreaTypeFromInt(FieldNumber(area_type_));
  // Pane 1 belongs to the book area; other types, and a type not yet chosen, get pane 2.
  GetForm()->SetPaneLevel(type == kxAreaBook ? 1 : 2);
  GetForm()->SetMode(mode);
  auto enableMenu = [&](long menu, bool on) { GetForm()->EnableMenu(std::to_string(menu), on); };
  switch (mode) {
    case fm_FIND_MODE:
    case fm_ADD_MODE:
      for (long item : {kCode, kAreaType, kDerivedArea}) EnableItem(item, true);
      SetItemFocus(kCode);
      EnableItem(kSearch, mode == fm_FIND_MODE);
      enableMenu(kRemove, false);
      enableMenu(kDuplicate, false);
      break;
    case fm_OK_MODE:
    case fm_UPDATE_MODE: {
      EnableItem(kCode, false);
      EnableItem(kSearch, true);
      const bool active = areas_->hasActiveAssigntmentClasses();
      if (active) {
        EnableItem(kAreaType, false);
      } else {
        for (long item : {kAreaType, kDirectDepr, kRetirement}) EnableItem(item, true);
      }
      // A book area that already has a derived area cannot change it here: a value of 3 locks the
      // field, while 0 leaves it open.
      EnableItem(kDerivedArea, !(type == kxAreaBook && FieldNumber(derived_area_) > 0));
      // Removing is offered only for an unchanged record that no class has active. OnDeleteItem
      // checks the classes again before it deletes.
      enableMenu(kRemove, mode == fm_OK_MODE && !active);
      enableMenu(kDuplicate, false);
      break;
    }
    default:
      break;
  }
}

long CFrmDeprecArea::FormValidate() {
  CLogBase<CReturnValue<long>> scope("CFrmDeprecArea::FormValidate", log_context_, false, 0);
  const int code = FieldNumber(code_);
  const int type = AreaTypeFromInt(FieldNumber(area_type_));
  const std::string description = description_->Value();
  // The refusal becomes the area's last error too, which the failed save names after it.
  const auto refuse = [&](long id) {
    Services().StatusBarError(GetApplication(), id);
    areas_->SetLastError(id, KXFormText(id, Language()));
    return scope.SetReturnValue(E_FAIL);
  };
  // The checks run before record_ is touched, so a refusal leaves it as it was. A code of 0 is
  // refused and 1 passes.
  if (code < 1) return refuse(kxmsg::kAreaCodeEmpty);
  if (type == kxAreaUnknown) return refuse(kxmsg::kSpecifyAreaType);
  if (description.empty()) return refuse(kxmsg::kAreaDescriptionEmpty);
  // Only a book area keeps the choices for depreciation, derived area and retirement. With direct
  // 2, derived 4 and retirement 2 in the fields, a book area stores false, 4 and 2; another type
  // stores true, 0 and 1.
  const bool book = type == kxAreaBook;
  record_.SetDprArID(code);
  record_.SetAreaType(type);
  record_.SetPostGL(book);
  record_.SetDirectDp(!book || FieldNumber(direct_depr_) != 2);
  record_.SetDrvdArea(book ? FieldNumber(derived_area_) : 0);
  record_.SetRetMeth(book && FieldNumber(retirement_) == 2 ? 2 : 1);
  record_.SetPostMode(1);
  record_.SetDesc(description);
  record_.SetLang(language_);
  record_.SetCountry(country_);
  return scope.GetReturnValue();
}

long CFrmDeprecArea::SaveItem(bool add) {
  CLogBase<CReturnValue<long>> scope(
      add ? "CFrmDeprecArea::OnAddItem" : "CFrmDeprecArea::OnUpdateItem", log_context_, false, 0);
  try {
    // A refusal returns before SetData, so the data held by areas_ is not replaced by a
    // half-checked record.
    if (scope.SetReturnValue(FormValidate()) < 0) return scope.GetReturnValue();
    areas_->SetData(record_);
    scope.SetReturnValue(add ? areas_->Add() : areas_->Update());
    // Runs also when Add or Update returned a failure code; only an exception skips it.
    FormInitCmbDerivedArea();
  } catch (const _com_error& e) {
    scope.LogError("Error: %s\n", e.Description());
    Services().StatusBarWriteError(GetApplication(), GetCompany(),
                                   kxmsg::kFailedToSaveDepreciationArea);
    // The COM error code becomes the result, which OnOkPressed tests for being negative.
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

long CFrmDeprecArea::OnDeleteItem() {
  LongScope scope("CFrmDeprecArea::OnDeleteItem", log_context_, false, 0);
  return Guarded(scope, [&] {
    // Tells RemoveRecord how the delete went: the id remains when classes still use the area, and
    // -1 means the delete was tried. It is set before the check so that the early return leaves
    // the id in place.
    deleted_area_ = areas_->GetDprArID();
    if (areas_->hasActiveAssigntmentClasses()) {
      Services().StatusBarError(GetApplication(), kxmsg::kAreaActiveInClasses);
      return;
    }
    deleted_area_ = -1;
    // The fields are emptied only after a successful delete, so a failed one leaves the area on
    // screen.
    if (scope.SetReturnValue(areas_->Delete()) >= 0) ClearForm();
  });
}

std::string CFrmDeprecArea::SearchSql(const std::string& filter, int serverType,
                                      const std::string& language) {
  // The server type decides the spelling: the quoted type reads "U_DprArID" from @KX_CDPA, the
  // fetch-first type drops the quotes, and the others put the table name in brackets.
  const bool bare = serverType == QELtvbsCOM::kServerTypeFetchFirst ||
                    serverType == QELtvbsCOM::kServerTypeQuoted;
  const std::string areas = bare ? "@KX_CDPA" : "[@KX_CDPA]";
  const std::string texts = bare ? "@KX_CDPA1" : "[@KX_CDPA1]";
  const bool quoted = serverType == QELtvbsCOM::kServerTypeQuoted;
  const std::string id = quoted ? "\"U_DprArID\"" : "U_DprArID";
  const std::string desc = quoted ? "\"U_Desc\"" : "U_Desc";
  const std::string lang = quoted ? "\"U_Lang\"" : "U_Lang";
  // The language test sits in the join condition, not in a WHERE, so an area without a text in
  // that language is still listed, with an empty description.
  std::string sql = "SELECT A." + id + " AS Code, B." + desc + " AS Description FROM " + areas +
                    " A LEFT OUTER JOIN " + texts + " B ON A." + id + " = B." + id + " AND B." +
                    lang + " = " + host::data::QuoteSqlText(language) + " ";
  // A lone % matches everything and needs no condition. Otherwise the filter becomes a prefix: 1
  // turns into 1%, which finds 1, 10 and 12. Three server types get the statement without a
  // filter.
  const bool filters = filter != "%" && serverType != QELtvbsCOM::kServerTypeFetchFirst &&
                       serverType != QELtvbsCOM::kServerTypeRowCount && !quoted;
  if (filters) sql += "WHERE A." + id + " LIKE " + host::data::QuoteSqlText(filter + "%");
  return sql;
}

long CFrmDeprecArea::OnFindDeprecArea(const std::string& text) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprecArea::OnFindDeprecArea", log_context_, false, 0);
  std::string filter = text;
  // The form takes * as its wildcard while LIKE uses %, so * alone becomes % and SearchSql adds no
  // condition.
  std::replace(filter.begin(), filter.end(), '*', '%');
  const std::string sql = SearchSql(filter, GetCompany()->DbServerType(), language_);
  // Set before the list opens, because OnKeyChosen accepts a key only while this is kCode.
  key_item_ = kCode;
  return scope.SetReturnValue(
      CNQChooseList::GetKey(KXFormText(kxmsg::kDepreciationArea, Language()), filter, sql, false,
                            false, this, GetApplication(), GetCompany(), false, false, nullptr));
}

void CFrmDeprecArea::SearchWithCode() {
  std::string text = code_->Value();
  // An empty code field lists all areas.
  OnFindDeprecArea(text.empty() ? "*" : text);
}

long CFrmDeprecArea::OnKeyChosen(const std::string& key) {
  // If Goto gives anything but S_OK, the form keeps what it shows and the result is 0.
  if (key_item_ == kCode && areas_->Goto(TextToLong(key)) == S_OK)
    return FormShow(fm_OK_MODE, false);
  return 0;
}

Persistence::CNQBusinessObjectBrowser* CFrmDeprecArea::Browser() { return areas_.get(); }

void CFrmDeprecArea::StartNewRecord() {
  record_.Clear();
  // FormShow fills the fields from areas_, so the cleared record has to be put there first or the
  // previous area would appear again.
  areas_->SetData(record_);
  FormShow(fm_ADD_MODE, false);
}

// An area in use stays and is shown again; a removed one leaves the form in find mode.
void CFrmDeprecArea::RemoveRecord() {
  const long result = OnDeleteItem();
  // Tested before the result, because refusing to delete an area in use sets no failure code.
  if (deleted_area_ != -1) {
    areas_->Goto(deleted_area_);
    FormShow(fm_OK_MODE, false);
  } else if (result < 0) {
    Services().StatusBarWriteError(GetApplication(), GetCompany(),
                                   kxmsg::kFailedToDeleteDepreciationArea);
  } else {
    // Skipping the data keeps FormPutData from filling the form from areas_ after the delete.
    FormShow(fm_FIND_MODE, true);
  }
}

void CFrmDeprecArea::OnFormItemEvent(const IItemEvent& pVal, long item, bool before,
                                     bool* BubbleEvent) {
  switch (pVal.EventType()) {
    case et_ITEM_PRESSED:
      // OK is handled in the before phase, while BubbleEvent can still hold back the host's own
      // reaction to the button.
      if (before && item == 1) OnOkPressed(BubbleEvent);
      if (!before && item == kSearch) SearchWithCode();
      break;
    case et_KEY_DOWN:
      // Character code 13 in the code field starts the same search as the button.
      if (!before && item == kCode && pVal.CharPressed() == 13) SearchWithCode();
      break;
    case et_COMBO_SELECT:
      // Picking a type does not go through FormSwitchMode, so the pane is switched here by the
      // same rule.
      if (!before && item == kAreaType)
        GetForm()->SetPaneLevel(AreaTypeFromInt(FieldNumber(area_type_)) == kxAreaBook ? 1 : 2);
      break;
    default:
      break;
  }
}

void CFrmDeprecArea::OnOkPressed(bool* BubbleEvent) {
  // Takes number and text from areas_, where FormValidate also leaves its refusals, so one message
  // serves both failed checks and failed saves.
  auto showFailure = [&] {
    Services().StatusBarError(GetApplication(), kxmsg::kFailedToSaveAreaWithError,
                              areas_->GetLastErrorNumber(), areas_->GetLastErrorMessage());
  };
  switch (GetForm()->Mode()) {
    case fm_ADD_MODE:
      if (OnAddItem() < 0) {
        showFailure();
        FormSwitchMode(fm_ADD_MODE);
        *BubbleEvent = true;
      } else {
        SaySaved();
        FormSwitchMode(fm_OK_MODE);
        *BubbleEvent = false;
      }
      return;
    case fm_UPDATE_MODE:
      if (OnUpdateItem() < 0) {
        FormSwitchMode(fm_UPDATE_MODE);
        showFailure();
      } else {
        SaySaved();
        // Loads the fields again from areas_, while after an add they stay as typed and only the
        // mode changes.
        FormShow(fm_OK_MODE, false);
      }
      *BubbleEvent = false;
      return;
    case fm_FIND_MODE:
      SearchWithCode();
      *BubbleEvent = false;
      return;
    // In OK mode there is nothing to save; BubbleEvent stays as it came and the host goes on with
    // the press.
    default:
      return;
  }
}
