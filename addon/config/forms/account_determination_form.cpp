/*
 * Runs the host form that finds, adds, changes and removes account determinations. The host's item
 * and menu events come in through OnItemEvent and OnMenuEvent, and the form mode decides what each
 * one does. Stored data travels from acct_detn_ in a KXCDTN_Array through FillForm to the data
 * sources of the items; SaveItem takes the same way back. Between events the form remembers the
 * shown record's key in code_ and name_, and in choose_item_ the field that awaits put_Key.
 * OnCreateForm has to run before OnInitForm, which already clears the form through acct_detn_.
 */
#include "addon/config/forms/account_determination_form.h"

#include <algorithm>

#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/config/account_determination.h"
#include "addon/config/config_messages.h"
#include "addon/forms/config_form_support.h"
#include "addon/hostdata/segmented_accounts.h"
#include "framework/choose_list.h"
#include "framework/nq_bstr.h"
#include "host/data/accounts.h"
#include "host/data/company.h"
#include "host/ui/application.h"
#include "host/ui/data_sources.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item.h"
#include "host/ui/item_kinds.h"
#include "platform/com_error.h"
#include "platform/variant.h"

namespace {

using namespace QELtvuiCOM;

// One account of the form, in record order: the symbol's tail, the edit text, its caption,
// linked button and name label.
struct KXAccountRow {
  // The tail is joined to a prefix for each kind of item, so one row yields four symbols in
  // InitXMLMap.
  const char* symbol;
  long edit;
  long caption;
  long button;
  long nameLabel;
};

// The position of a row is the account index shared by accounts_ and AccountField, so moving a row
// would load and save its account under another field. The item numbers need no order: the name
// label of index 3 is 1065, that of index 4 is 1054.
constexpr std::array<KXAccountRow, CFrmAccountDetermination::kAccounts> kAccountRows = {{
    {"ACBALANC", 1005, 1006, 1007, 1051},
    {"ACCLRACQ", 1008, 1009, 1010, 1052},
    {"ACORD", 1011, 1012, 1013, 1053},
    {"ACORDACC", 1014, 1015, 1016, 1065},
    {"ACUNP", 1017, 1018, 1019, 1054},
    {"ACUNPACC", 1020, 1021, 1022, 1055},
    {"ACSAREVN", 1023, 1024, 1025, 1056},
    {"ACREEXPN", 1026, 1027, 1028, 1057},
    {"ACREREVN", 1029, 1030, 1031, 1058},
    {"ACSAREVG", 1032, 1033, 1034, 1059},
    {"ACREEXPG", 1035, 1036, 1037, 1060},
    {"ACREREVG", 1038, 1039, 1040, 1061},
    {"ACRENBVE", 1041, 1042, 1043, 1062},
    {"ACRENBVR", 1044, 1045, 1046, 1063},
    {"ACCLRDSC", 1047, 1048, 1049, 1064},
    {"ACHIDRSV", 1072, 1073, 1074, 1082},
    {"ACMSPACC", 1075, 1076, 1077, 1081},
    {"ACASPACC", 1078, 1079, 1080, 1083},
}};

// The host's menus of the form.
constexpr long kFind = 1281, kAdd = 1282, kRemove = 1283, kNext = 1288, kPrevious = 1289,
               kFirst = 1290, kLast = 1291;
constexpr std::array<long, 4> kBrowseMenus = {kNext, kPrevious, kFirst, kLast};

// Relies on the account fields of KXCDTN_Field following kxCdtnAcBalanc without a gap and in the
// order of kAccountRows: index 0 gives kxCdtnAcBalanc itself, index 2 the field two places on.
KXCDTN_Field AccountField(int index) { return static_cast<KXCDTN_Field>(kxCdtnAcBalanc + index); }

}  // namespace

CFrmAccountDetermination::CFrmAccountDetermination(IKXFormServices* services)
    : TKXFormLife(services) {}

CFrmAccountDetermination::~CFrmAccountDetermination() = default;

// Gives -1 for an index outside the table, so a caller may probe without checking the range first.
long CFrmAccountDetermination::AccountItem(int index) {
  return index >= 0 && index < kAccounts ? kAccountRows[index].edit : -1;
}

// The inverse of AccountItem. Callers use a result of 0 or more as the test for "this item is an
// account field", so -1 must stay the answer for every other item, including a choose_item_ of 0.
int CFrmAccountDetermination::AccountIndex(long item) {
  for (int index = 0; index < kAccounts; ++index)
    if (kAccountRows[index].edit == item) return index;
  return -1;
}

// Ties the symbols of the form's XML to resource and item numbers. The event handlers compare
// against the same numbers, so an item renumbered here has to change in kAccountRows or the class
// constants too.
long CFrmAccountDetermination::InitXMLMap() {
  auto add = [&](const std::string& symbol, long number) {
    m_XMLMap.push_back({symbol, static_cast<std::uint32_t>(number), ""});
  };
  add("KX_FAD", kFormResource);
  for (const KXAccountRow& row : kAccountRows) {
    const std::string tail = row.symbol;
    add("KX_FAD_ET_" + tail, row.edit);
    add("KX_FAD_ST_" + tail, row.caption);
    add("KX_FAD_LB_" + tail, row.button);
    // The name label takes the caption's symbol plus a D: for ACORD the caption 1012 is
    // KX_FAD_ST_ACORD and the name label 1053 is KX_FAD_ST_ACORDD.
    add("KX_FAD_ST_" + tail + "D", row.nameLabel);
  }
  add("KX_FAD_ST_ACCTDETN", 1002);
  add("KX_FAD_ET_ACCTDETN", kIdentifier);
  add("KX_FAD_BT_ACCTDETN", kChooseButton);
  add("KX_FAD_ST_DESC", 1004);
  add("KX_FAD_ET_DESC", kDescription);
  add("KX_FAD_ST_RETM_NET", 1070);
  add("KX_FAD_ST_RETM_GROSS", 1071);
  add("NQ_ITM_BT_OK", 1);
  add("NQ_ITM_BT_CANCEL", 2);
  // The end marker closes the map, so further entries belong above it.
  m_XMLMap.push_back(XmlMapEnd());
  return 0;
}

long CFrmAccountDetermination::OnCreateForm(CNQAddOnXMLForm*) {
  CLogBase<CReturnValue<long>> scope("CFrmAccountDetermination::OnCreateForm", GetLogContext(),
                                     false, 0);
  return Guarded(scope, {"Exception caught: %s\n"}, [&] {
    acct_detn_ = std::make_unique<CKXAccountDetermination>(GetApplication(), GetCompany(), true);
  });
}

// Binds the data sources, shows an empty record and starts in find mode, or in add mode when
// nothing is stored yet.
long CFrmAccountDetermination::OnInitForm() {
  CLogBase<CReturnValue<long>> scope("CFrmAccountDetermination::OnInitForm", GetLogContext(), false,
                                     0);
  return Guarded(scope, {"Exception caught: %s\n"}, [&] {
    // Each data source carries its item's number as its name, so the account in edit 1005 is found
    // under "1005".
    IUserDataSources& sources = GetForm()->DataSources().UserDataSources();
    identifier_ = sources.Item(std::to_string(kIdentifier));
    description_ = sources.Item(std::to_string(kDescription));
    for (int index = 0; index < kAccounts; ++index)
      accounts_[index] = sources.Item(std::to_string(kAccountRows[index].edit));
    // Has to follow the binding above, because ClearForm ends in FillForm, which writes through
    // identifier_, description_ and every entry of accounts_.
    scope.SetReturnValue(ClearForm());
    GetForm()->SetMode(fm_FIND_MODE);
    for (long menu : {kNext, kPrevious, kLast, kFirst, kAdd})
      GetForm()->EnableMenu(std::to_string(menu), true);
    // Without a stored record there is nothing to find, so the user can begin typing the first
    // one.
    if (acct_detn_->IsEmpty()) GetForm()->SetMode(fm_ADD_MODE);
  });
}

// Falls back to language 3 while there is no application object to ask.
long CFrmAccountDetermination::Language() const {
  return GetApplication() ? GetApplication()->Language() : 3;
}

int CFrmAccountDetermination::Mode() const { return GetForm()->Mode(); }

// Decides whether account codes are converted: with segmentation on, FillForm shows the segmented
// code, and SaveItem and OnValidateAccount turn the typed one back before it is stored or looked
// up.
bool CFrmAccountDetermination::Segmented() const {
  return GetCompany()->GetCompanyService()->GetAdminData()->Segmentation() == 1;
}

// Reads the edit control itself, not its data source. An item that cannot be reached reads as
// empty text, which a search then takes as "everything" and the identifier check as zero.
std::string CFrmAccountDetermination::ItemText(long item) const {
  std::shared_ptr<IEditText> edit;
  if (FAILED(GetFormItemSpecific(item, edit)) || !edit) return {};
  return edit->Value();
}

// Builds the message around the identifier now in the data source, so a caller that reports on
// another record has to set identifier_ first, as put_Key does.
std::string CFrmAccountDetermination::DirectText(long id) const {
  CNQBSTR text(Language());
  text.Format(Language(), id, TextToLong(identifier_->Value()));
  return text.str();
}

void CFrmAccountDetermination::DirectMessage(long id) const {
  Services().ShowStatusBarError(GetApplication(), DirectText(id));
}

void CFrmAccountDetermination::WriteFailureMessage(long id) const {
  Services().StatusBarWriteFailure(GetApplication(), GetCompany(), DirectText(id), "");
}

// True means the user accepts losing the typed changes; on false the callers stop the event
// through BubbleEvent.
bool CFrmAccountDetermination::ConfirmDropChanges() const {
  return KXConfirmOkCancel(GetApplication(), kxmsg::kChangesWillDeleteTheData);
}

// Shows a record; a null row only refreshes the form and leaves the fields and the remembered key
// alone.
long CFrmAccountDetermination::FillForm(const KXCDTN_Array* row) {
  CLogBase<CReturnValue<long>> scope("CFrmAccountDetermination::FillForm", GetLogContext(), false,
                                     0);
  if (row) {
    // Code and name have no item on the form, so they are kept here: SaveItem puts them back into
    // the row it writes, and RemoveItem deletes by code_.
    code_ = row->GetCode();
    name_ = row->Get(kxCdtnName);
    identifier_->SetValue(row->GetAcctDetn());
    description_->SetValue(row->GetDesc());
    // Asked once before the loop, since the answer comes from the company's settings and is the
    // same for all accounts.
    const bool segmented = Segmented();
    for (int index = 0; index < kAccounts; ++index) {
      const std::string& code = row->Get(AccountField(index));
      accounts_[index]->SetValue(
          segmented ? HmxUtilities::GetSegmentedAccountCode(GetCompany(), code) : code);
      std::shared_ptr<IStaticText> label;
      // A missing name label is skipped; the account code itself has already been set.
      if (SUCCEEDED(GetFormItemSpecific(kAccountRows[index].nameLabel, label)) && label)
        label->SetCaption(row->GetAccountName(AccountField(index)));
    }
  }
  GetForm()->Update();
  return scope.GetReturnValue();
}

// Sends a cleared record through FillForm rather than emptying the items one by one, so code_ and
// name_ are reset as well and no later save or removal can hit the record shown before. The form
// mode is left as it is.
long CFrmAccountDetermination::ClearForm() {
  CLogBase<CReturnValue<long>> scope("CFrmAccountDetermination::ClearForm", GetLogContext(), false,
                                     0);
  KXCDTN_Array row;
  acct_detn_->ClearRecord(row);
  ForgetAddModeEntries();
  return scope.SetReturnValue(FillForm(&row));
}

// Sets the mode together with the menus that fit it. Remove is on only where a record is shown,
// and in add mode Find is the one menu of these left on, as the way out.
void CFrmAccountDetermination::SwitchFormMode(int mode) {
  GetForm()->SetMode(mode);
  auto enable = [&](long menu, bool on) { GetForm()->EnableMenu(std::to_string(menu), on); };
  switch (mode) {
    case fm_FIND_MODE:
      enable(kFind, false);
      enable(kAdd, true);
      enable(kRemove, false);
      for (long menu : kBrowseMenus) enable(menu, true);
      break;
    case fm_OK_MODE:
    case fm_UPDATE_MODE:
      for (long menu : {kFind, kAdd, kRemove}) enable(menu, true);
      for (long menu : kBrowseMenus) enable(menu, true);
      break;
    case fm_ADD_MODE:
      enable(kFind, true);
      enable(kAdd, false);
      enable(kRemove, false);
      for (long menu : kBrowseMenus) enable(menu, false);
      break;
    default:
      break;
  }
}

long CFrmAccountDetermination::OnItemEvent(const IItemEvent& pVal, bool* BubbleEvent) {
  CLogBase<CReturnValue<long>> scope("CFrmAccountDetermination::OnItemEvent", GetLogContext(),
                                     false, 0);
  // Events can arrive before the form is bound or the business object is made; they pass without
  // effect.
  if (!GetForm() || !acct_detn_) return scope.GetReturnValue();
  // A true result means the helper has dealt with the event, so nothing below may act on it again.
  if (KXKeepTypedChanges(*this, pVal, BubbleEvent)) return scope.GetReturnValue();
  const long item = TextToLong(pVal.ItemUID());
  return Guarded(scope, {"Exception caught: %s\n"}, [&] {
    switch (pVal.EventType()) {
      case et_CLICK:
        OnClick(pVal, item, BubbleEvent);
        break;
      case et_ITEM_PRESSED:
        // Handled before the host acts, because only then can OnOkPressed hold the host back when
        // the save is refused.
        if (pVal.BeforeAction() && item == 1) OnOkPressed(BubbleEvent);
        break;
      case et_KEY_DOWN:
        OnKeyDown(pVal, item, BubbleEvent);
        break;
      case et_VALIDATE:
        OnValidate(pVal, item, BubbleEvent);
        break;
      default:
        break;
    }
  });
}

// The host reports a click twice. The first pass asks for confirmation or starts a search from the
// typed identifier; the second closes the form or opens the full list.
void CFrmAccountDetermination::OnClick(const IItemEvent& pVal, long item, bool* BubbleEvent) {
  const int mode = Mode();
  if (pVal.BeforeAction()) {
    // Choosing another record would overwrite the unsaved fields, so the user is asked before the
    // button does its work.
    if (mode == fm_UPDATE_MODE && item == kChooseButton) {
      if (!ConfirmDropChanges()) *BubbleEvent = false;
    } else if (mode == fm_FIND_MODE && item == 1) {
      // Set before the list opens, because put_Key looks at choose_item_ to know where the chosen
      // key belongs.
      choose_item_ = kIdentifier;
      OnFindAcctDetn(kIdentifier);
      *BubbleEvent = false;
    }
    return;
  }
  // Drops a target left from an earlier list, so that a late key cannot land in a field the user
  // has moved away from.
  choose_item_ = 0;
  if (item == 1) {
    // Add and update mode save as the button is pressed (OnOkPressed).
    if (mode != fm_UPDATE_MODE && mode != fm_ADD_MODE && mode != fm_FIND_MODE) GetForm()->Close();
  } else if (item == kChooseButton) {
    choose_item_ = kIdentifier;
    // Item 0 stands for no typed text: the search runs with "*" and lists all determinations.
    OnFindAcctDetn(0);
  }
}

// A save says so. A refused update stops the host's action: the form stays in update mode with
// what was typed, so that a close still asks (780). Add mode goes on with an empty record after
// an insert; a refused one keeps what was typed to be mended.
void CFrmAccountDetermination::OnOkPressed(bool* BubbleEvent) {
  const int mode = Mode();
  if (mode != fm_UPDATE_MODE && mode != fm_ADD_MODE) return;
  // Read before saving, because a successful save in add mode clears the form and the success
  // message still needs the identifier.
  const std::string identifier = ItemText(kIdentifier);
  const bool saved = SaveItem() == 0;
  if (mode == fm_ADD_MODE && saved) ClearForm();
  if (!saved) {
    if (mode == fm_UPDATE_MODE) *BubbleEvent = false;
    return;
  }
  Services().StatusBarSuccess(GetApplication(), kxmsg::kAccountDeterminationSaved, identifier);
}

void CFrmAccountDetermination::OnKeyDown(const IItemEvent& pVal, long item, bool* BubbleEvent) {
  if (!pVal.BeforeAction()) return;
  const int mode = Mode();
  if (item == kIdentifier) {
    // The identifier of a stored record is locked: each key press in the field is swallowed, and
    // only add and find mode accept typing.
    if (mode == fm_UPDATE_MODE || mode == fm_OK_MODE) {
      *BubbleEvent = false;
    } else if (mode == fm_FIND_MODE && pVal.CharPressed() == 13) {
      // Enter (character 13) in find mode searches with the typed text; the event stops here so
      // that the host does not act on the same key.
      choose_item_ = kIdentifier;
      OnFindAcctDetn(kIdentifier);
      *BubbleEvent = false;
    }
  } else if (AccountIndex(item) >= 0 && pVal.CharPressed() == 13) {
    // Enter in an account field opens the account list in any mode, and the chosen code returns to
    // this very item through put_Key.
    choose_item_ = item;
    OnFindAccount(item);
    *BubbleEvent = false;
  }
}

// Find mode is left out because its fields may hold search patterns such as "10*", which are no
// valid entries.
void CFrmAccountDetermination::OnValidate(const IItemEvent& pVal, long item, bool* BubbleEvent) {
  const int mode = Mode();
  if (mode != fm_ADD_MODE && mode != fm_UPDATE_MODE && mode != fm_OK_MODE) return;
  if (AccountIndex(item) >= 0) {
    // Checked in the first pass only, while the host can still be kept from leaving the field.
    if (pVal.BeforeAction() && OnValidateAccount(item) != 0) *BubbleEvent = false;
  } else if (item == kIdentifier && TextToLong(ItemText(kIdentifier)) == 0) {
    Services().StatusBarError(GetApplication(), kxmsg::kZeroIsNoValidEntry);
    *BubbleEvent = false;
  }
}

long CFrmAccountDetermination::OnMenuEvent(const IMenuEvent& pVal, bool* BubbleEvent) {
  CLogBase<CReturnValue<long>> scope("CFrmAccountDetermination::OnMenuEvent", GetLogContext(),
                                     false, 0);
  *BubbleEvent = true;
  if (!GetForm() || !acct_detn_) return scope.GetReturnValue();
  return Guarded(scope, {"Exception caught: %s\n"}, [&] {
    if (pVal.BeforeAction()) {
      // Any menu may replace the record on show, so unsaved changes are confirmed before the host
      // goes on; the menu's own work waits for the second pass.
      if (Mode() == fm_UPDATE_MODE && !ConfirmDropChanges()) *BubbleEvent = false;
      return;
    }
    const long menu = TextToLong(pVal.MenuUID());
    OnMenuAfter(menu, BubbleEvent);
    // These two start an empty record and keep the menu states they have; the update below is for
    // menus that leave a stored record on show.
    if (menu == kFind || menu == kAdd) return;
    // Overrides what SwitchFormMode enabled: once the last record has been removed the count is 0,
    // and browsing and Remove go off.
    const bool rows = acct_detn_->GetRecordCount() > 0;
    for (long each : {kNext, kPrevious, kFirst, kLast, kRemove})
      GetForm()->EnableMenu(std::to_string(each), rows);
  });
}

void CFrmAccountDetermination::OnMenuAfter(long menu, bool* BubbleEvent) {
  KXCDTN_Array row;
  switch (menu) {
    case kFind:
      // Only the fields are cleared here; unlike Add, this branch sets neither mode nor menus.
      ClearForm();
      return;
    case kAdd:
      ClearForm();
      SwitchFormMode(fm_ADD_MODE);
      return;
    case kRemove:
      RemoveItem();
      return;
    case kNext:
      SwitchFormMode(fm_OK_MODE);
      acct_detn_->Next(row);
      // Browsing wraps around: with records A, B and C, Next on C runs past the end and shows A.
      if (acct_detn_->Eof()) acct_detn_->First(row);
      FillForm(&row);
      return;
    case kPrevious:
      SwitchFormMode(fm_OK_MODE);
      // Wraps the other way. A position already before the first record goes straight to the last;
      // otherwise it steps back, and if that step leaves the first record the check after it goes
      // to the last. With A, B and C, Previous on A shows C.
      if (acct_detn_->Bof())
        acct_detn_->Last(row);
      else
        acct_detn_->Previous(row);
      if (acct_detn_->Bof()) acct_detn_->Last(row);
      FillForm(&row);
      return;
    case kFirst:
    case kLast:
      SwitchFormMode(fm_OK_MODE);
      if (menu == kFirst)
        acct_detn_->First(row);
      else
        acct_detn_->Last(row);
      // With no records the row was never filled, so the fields are left alone and the event is
      // stopped.
      if (acct_detn_->IsEmpty())
        *BubbleEvent = false;
      else
        FillForm(&row);
      return;
    default:
      return;
  }
}

// Turns the user's wildcards into those of SQL LIKE: "10*" becomes "10%", "1+0 " becomes "1_0",
// and empty text becomes "%", which matches everything. A typed % or _ goes through unchanged and
// acts as a wildcard too.
std::string CFrmAccountDetermination::SearchPattern(const std::string& text) {
  std::string pattern = text.empty() ? "%" : text;
  std::replace(pattern.begin(), pattern.end(), '*', '%');
  std::replace(pattern.begin(), pattern.end(), '+', '_');
  // Cuts trailing white space. For text of nothing but blanks the search gives npos, and npos + 1
  // wraps to 0, so the whole text is erased.
  pattern.erase(pattern.find_last_not_of(" \t\r\n") + 1);
  return pattern;
}

// Opens the list of determinations that match the text of the item; an item below 1 lists them
// all. The result arrives later through put_Key.
long CFrmAccountDetermination::OnFindAcctDetn(long item) {
  CLogBase<CReturnValue<long>> scope("CFrmAccountDetermination::OnFindAcctDetn", GetLogContext(),
                                     false, 0);
  const std::string input = item < 1 ? "*" : ItemText(item);
  // The column titles are the form's own captions, so list and form use the same words.
  const std::string titles[2] = {GetFormItem(1002)->Caption(), GetFormItem(1004)->Caption()};
  std::string sql;
  const HRESULT hr = acct_detn_->FindAcctDetn(titles, 2, SearchPattern(input), sql);
  return scope.SetReturnValue(OpenChooseList(scope, hr, kxmsg::kAccountDetermination, input, sql));
}

long CFrmAccountDetermination::OnFindAccount(long item) {
  CLogBase<CReturnValue<long>> scope("CFrmAccountDetermination::OnFindAccount", GetLogContext(),
                                     false, 0);
  const std::string input = ItemText(item);
  const std::string titles[2] = {KXFormText(kxmsg::kAccount, Language()),
                                 KXFormText(kxmsg::kAccountDescription, Language())};
  std::string sql;
  const HRESULT hr = acct_detn_->FindAccount(titles, 2, SearchPattern(input), sql);
  return scope.SetReturnValue(OpenChooseList(scope, hr, kxmsg::kAccounts, input, sql));
}

// Shared end of both searches: a query that could not be built is returned as its error and no
// list opens. The form passes itself as the receiver, which is how the chosen key reaches put_Key.
long CFrmAccountDetermination::OpenChooseList(const CLogScope& scope, HRESULT built, long title,
                                              const std::string& input, const std::string& sql) {
  if (FAILED(built)) return built;
  scope.LogDbg0("SQL: %s", sql);
  return CNQChooseList::GetKey(KXFormText(title, Language()), input, sql, false, false, this,
                               GetApplication(), GetCompany(), false, false, nullptr);
}

// Receives the key chosen in a list and sends it by choose_item_: to the identifier, which loads
// that record, or to one account field. An empty key changes no field.
long CFrmAccountDetermination::put_Key(const std::string& key) {
  CLogBase<CReturnValue<long>> scope("CFrmAccountDetermination::put_Key", GetLogContext(), false,
                                     0);
  SetChildFormActive(false);
  try {
    if (!key.empty() && choose_item_ == kIdentifier) {
      // Set before the search, because the "not found" message takes its number from identifier_.
      identifier_->SetValue(key);
      KXCDTN_Array row;
      if (acct_detn_->Find(key, row) != S_OK) {
        DirectMessage(kxmsg::kRecordNotFound);
      } else {
        FillForm(&row);
        SwitchFormMode(fm_OK_MODE);
      }
    } else if (!key.empty() && AccountIndex(choose_item_) >= 0) {
      // Only the code is replaced; the account's name label changes when FillForm next runs.
      accounts_[AccountIndex(choose_item_)]->SetValue(key);
    }
  } catch (const _com_error& e) {
    scope.LogError("Exception caught: %s\n", e.Description());
    return scope.SetReturnValue(e.Error());
  }
  choose_item_ = 0;
  return scope.GetReturnValue();
}

// Returns 0 to accept and 1 to refuse. Blank text is accepted, so an account may be left empty;
// any other text must be a key in the chart of accounts.
long CFrmAccountDetermination::OnValidateAccount(long item) {
  CLogBase<CReturnValue<long>> scope("CFrmAccountDetermination::OnValidateAccount", GetLogContext(),
                                     false, 0);
  std::string text = ItemText(item);
  if (text.empty() || text.find_first_not_of(' ') == std::string::npos)
    return scope.GetReturnValue();
  // The lookup goes by the internal account code, so a segmented entry has to be converted first.
  if (Segmented()) text = HmxUtilities::GetAccountFormatCode(GetCompany(), text);
  auto accounts =
      GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IChartOfAccounts>(QELtvbsCOM::oChartOfAccounts);
  if (accounts && accounts->GetByKey(text)) return scope.GetReturnValue();
  Services().StatusBarError(GetApplication(), kxmsg::kGLAccountDoesNotExist, text);
  return scope.SetReturnValue(1);
}

// Collects the fields into a row, checks it and writes it by form mode. 0 means saved, or a mode
// with nothing to save; anything else leaves the typed fields in place, which OnOkPressed relies
// on.
long CFrmAccountDetermination::SaveItem() {
  CLogBase<CReturnValue<long>> scope("CFrmAccountDetermination::SaveItem", GetLogContext(), false,
                                     0);
  GetForm()->Update();
  KXCDTN_Array row;
  // The key remembered by FillForm, without which an update could not name its record.
  row.Set(kxCdtnCode, code_);
  row.Set(kxCdtnName, name_);
  row.Set(kxCdtnAcctDetn, identifier_->Value());
  row.Set(kxCdtnDesc, description_->Value());
  const bool segmented = Segmented();
  for (int index = 0; index < kAccounts; ++index) {
    const std::string& text = accounts_[index]->Value();
    // Undoes the conversion of FillForm, so that the stored codes do not depend on how they are
    // shown.
    row.Set(AccountField(index),
            segmented ? HmxUtilities::GetAccountFormatCode(GetCompany(), text) : text);
  }
  const int mode = Mode();
  if (mode != fm_ADD_MODE && mode != fm_UPDATE_MODE) return scope.GetReturnValue();
  // An identifier that was never left (the cleared form's "0") is refused here too.
  if (TextToLong(row.GetAcctDetn()) == 0) {
    Services().StatusBarError(GetApplication(), kxmsg::kZeroIsNoValidEntry);
    return scope.SetReturnValue(E_FAIL);
  }
  // Tested in add mode only: in update mode the search would find the very record being saved.
  if (mode == fm_ADD_MODE && IdentifierTaken(row.GetAcctDetn()))
    return scope.SetReturnValue(E_FAIL);
  HRESULT hr = S_OK;
  if (mode == fm_ADD_MODE)
    hr = acct_detn_->Add(row);
  else
    hr = acct_detn_->Update(row);
  // A refusal text names what holds the balance account, so it gets a message of its own, ahead of
  // the general write failure.
  if (hr != S_OK && mode == fm_UPDATE_MODE && !acct_detn_->Refusal().empty()) {
    Services().StatusBarErrorText(GetApplication(), kxmsg::kBalanceAccountHeldByAsset,
                                  acct_detn_->Refusal());
    return scope.SetReturnValue(E_FAIL);
  }
  if (hr != S_OK) {
    WriteFailureMessage(mode == fm_ADD_MODE ? kxmsg::kRecordNotInserted
                                            : kxmsg::kFailedToUpdateRecord);
    // A result that is neither S_OK nor a failure, such as S_FALSE, is returned as E_FAIL, so the
    // caller gets a true error code.
    return scope.SetReturnValue(FAILED(hr) ? hr : E_FAIL);
  }
  // The record is loaded again before it is shown, and FillForm then takes code_ and name_ from
  // the row.
  acct_detn_->Load(row);
  return scope.SetReturnValue(FillForm(&row));
}

// Searches into a row of its own, so the caller's typed values stay untouched, and reports the
// duplicate itself. Any result but S_OK counts as not taken.
bool CFrmAccountDetermination::IdentifierTaken(const std::string& identifier) {
  KXCDTN_Array stored;
  if (acct_detn_->Find(identifier, stored) != S_OK) return false;
  Services().StatusBarError(GetApplication(), kxmsg::kAccountDeterminationExists, identifier);
  return true;
}

long CFrmAccountDetermination::RemoveItem() {
  CLogBase<CReturnValue<long>> scope("CFrmAccountDetermination::RemoveItem", GetLogContext(), false,
                                     0);
  GetForm()->Update();
  const int identifier = TextToLong(identifier_->Value());
  // Must come before the delete: a determination still assigned to asset classes is kept, and the
  // user is told why. The method then returns 0, as the refusal is already reported.
  if (acct_detn_->hasAssignmentAssetClasses(identifier)) {
    Services().StatusBarError(GetApplication(), kxmsg::kDeterminationAssignedToClasses);
    return scope.GetReturnValue();
  }
  // Deletes by the remembered code, not by the identifier in the field.
  HRESULT hr = acct_detn_->Delete(code_);
  if (hr != S_OK) {
    WriteFailureMessage(kxmsg::kFailedToRemoveRecord);
    return scope.SetReturnValue(FAILED(hr) ? hr : E_FAIL);
  }
  KXCDTN_Array row;
  // Loaded again so that IsEmpty and First work on what is left after the delete.
  acct_detn_->Load(row);
  SwitchFormMode(fm_OK_MODE);
  // After the last record is gone the form goes to add mode, and ClearForm also drops the deleted
  // record's code_; otherwise the first remaining record is shown.
  if (acct_detn_->IsEmpty()) {
    SwitchFormMode(fm_ADD_MODE);
    ClearForm();
  } else {
    acct_detn_->First(row);
    FillForm(&row);
  }
  return scope.GetReturnValue();
}
