/*
 * Routes the host's menu and item events into the hooks that a concrete form supplies. An event
 * must pass the child-form gate and find a browser before anything else runs, and its work then
 * sits inside a guard for host errors. The before phase does the asking, finding, removing and
 * paging and settles through BubbleEvent whether the host carries on; the after phase starts new
 * records and sets the mode. A selection list reports back through put_Key, which reopens the
 * gate.
 */
#include "addon/config/forms/config_form.h"

#include "addon/forms/config_form_support.h"
#include "framework/business_object.h"
#include "framework/log.h"
#include "framework/util.h"
#include "framework/xml_map.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "platform/com_error.h"

using namespace QELtvuiCOM;

std::string CKXConfigForm::ScopeName(std::string_view routine) const {
  std::string name(texts_.name);
  name += "::";
  name += routine;
  return name;
}

bool CKXConfigForm::RefusedForChildForm(const CLogScope& scope, bool* BubbleEvent) const {
  if (!IsChildFormActive()) return false;
  scope.Log(NQLogLevel::kDebug0, texts_.childFormWait, {});
  *BubbleEvent = false;
  return true;
}

long CKXConfigForm::Guarded(LongScope& scope, const std::function<void()>& step) const {
  return CKXForm::Guarded(scope, {texts_.eventError}, step);
}

void CKXConfigForm::AppendXmlMap(std::initializer_list<std::pair<const char*, long>> entries) {
  const std::pair<const char*, long> frame[] = {{"NQ_ITM_BT_OK", 1},
                                                {"NQ_ITM_BT_CANCEL", 2},
                                                {"MEN_FIRST_OBJ_ITEM", kFirst},
                                                {"MEN_PREV_OBJ_ITEM", kPrevious},
                                                {"MEN_NEXT_OBJ_ITEM", kNext},
                                                {"MEN_LAST_OBJ_ITEM", kLast},
                                                {"MEN_DELETE_ITEM", kRemove},
                                                {"MEN_DUPLICATE_OBJ_ITEM", kDuplicate}};
  for (const auto& [symbol, number] : frame)
    m_XMLMap.push_back({symbol, static_cast<std::uint32_t>(number), ""});
  KXAppendXmlMap(m_XMLMap, entries);
}

void CKXConfigForm::SaySaved() {
  Services().StatusBarSuccess(GetApplication(), texts_.savedMessage, SavedKey());
}

bool CKXConfigForm::AskDropChanges() const {
  return KXConfirmOkCancel(GetApplication(), texts_.dropChangesQuestion);
}

long CKXConfigForm::OnMenuEvent(const IMenuEvent& pVal, bool* BubbleEvent) {
  LongScope scope(ScopeName("OnMenuEvent"), log_context_, false, 0);
  if (RefusedForChildForm(scope, BubbleEvent) || pVal.InnerEvent() || !Browser())
    return scope.GetReturnValue();
  return CKXForm::Guarded(scope, {texts_.menuError}, [&] {
    const long menu = TextToLong(pVal.MenuUID());
    if (pVal.BeforeAction()) {
      OnMenuBefore(menu, BubbleEvent);
    } else if (menu == kAdd) {
      ClearForm();
      ForgetAddModeEntries();
      StartNewRecord();
    } else if (menu >= kNext && menu <= kLast) {
      FormSwitchMode(fm_OK_MODE);
    } else {
      OnOtherMenu(menu);
    }
  });
}

void CKXConfigForm::OnMenuBefore(long menu, bool* BubbleEvent) {
  const int mode = GetForm()->Mode();
  const bool asks = mode == fm_ADD_MODE || mode == fm_UPDATE_MODE;
  switch (menu) {
    case kFind:
      *BubbleEvent = false;
      // OK mode goes straight to find mode, add and update mode ask first, and a form already in
      // find mode keeps its typed search. The host's own Find stays stopped in all three cases.
      if (mode != fm_FIND_MODE && (!asks || AskDropChanges())) {
        ClearForm();
        FormShow(fm_FIND_MODE, true);
      }
      return;
    case kRemove:
      *BubbleEvent = false;
      // In add mode there is no stored record to remove, so the menu is swallowed without effect.
      if (mode == fm_OK_MODE || (mode == fm_UPDATE_MODE && AskDropChanges())) RemoveRecord();
      return;
    case kDuplicate:
      if (CopyRecord()) FormShow(fm_ADD_MODE, false);
      return;
    default:
      if (KXBrowseMenu(*Browser(), menu)) FormShow(fm_OK_MODE, false);
      return;
  }
}

long CKXConfigForm::OnItemEvent(const IItemEvent& pVal, bool* BubbleEvent) {
  LongScope scope(ScopeName("OnItemEvent"), log_context_, false, 0);
  if (RefusedForChildForm(scope, BubbleEvent) || !Browser()) return scope.GetReturnValue();
  // The entries an inner event takes (a field's check as the cursor leaves it) are noted too.
  if (KXKeepTypedChanges(*this, pVal, BubbleEvent) || pVal.InnerEvent())
    return scope.GetReturnValue();
  return Guarded(scope, [&] {
    OnFormItemEvent(pVal, TextToLong(pVal.ItemUID()), pVal.BeforeAction(), BubbleEvent);
  });
}

long CKXConfigForm::put_Key(const std::string& key) {
  LongScope scope(ScopeName("put_Key"), log_context_, false, 0);
  // Reopened before the key is looked at, because a list closed without a choice sends an empty
  // key and the form would otherwise go on refusing events.
  SetChildFormActive(false);
  return Guarded(scope, [&] {
    if (!key.empty()) scope.SetReturnValue(OnKeyChosen(key));
  });
}

void CKXConfigForm::OnOkButton(bool* BubbleEvent) {
  const int mode = GetForm()->Mode();
  switch (mode) {
    case fm_ADD_MODE:
    case fm_UPDATE_MODE:
      *BubbleEvent = false;
      // The mode is read before saving and handed on as add or update; a refused save sets that
      // same mode again.
      if (SaveRecord(mode == fm_ADD_MODE)) {
        SaySaved();
        FormSwitchMode(fm_OK_MODE);
        FormShow(fm_OK_MODE, false);
      } else {
        FormSwitchMode(mode);
      }
      return;
    case fm_FIND_MODE:
      *BubbleEvent = false;
      FindTyped();
      return;
    default:
      return;
  }
}
