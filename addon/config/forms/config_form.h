// The frame of the configuration forms that show one record at a time: the record browser of
// the form's menus (Find, Add, Remove, Duplicate, First...Last), the modes they switch to, the
// refusal of events while a child form (a selection list) is open, and the catch of a host
// error in every event, each logged with the form's own texts.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "addon/forms/form_base.h"
#include "framework/log.h"

namespace Persistence {
class CNQBusinessObjectBrowser;
}

// What a form's frame writes to the log and asks; the error lines format the error's
// description (one "%s").
struct KXConfigFormTexts {
  std::string_view name;           // the class, the first part of the log scopes' names
  std::string_view childFormWait;  // an event refused while a child form is open
  std::string_view menuError;      // a host error in a menu event
  std::string_view eventError;     // a host error in an item event or a chosen key
  long dropChangesQuestion;        // asked before Find or Remove drop what was typed
  long savedMessage;               // a save's success, its "%s" the record's key
};

class CKXConfigForm : public CKXForm {
 public:
  // The menus of the record browser.
  static constexpr long kFind = 1281, kAdd = 1282, kRemove = 1283, kDuplicate = 1287, kNext = 1288,
                        kPrevious = 1289, kFirst = 1290, kLast = 1291;

  CKXConfigForm(IKXFormServices* services, const KXConfigFormTexts& texts)
      : CKXForm(services), texts_(texts) {}

  long SetLogContext(long context) {
    log_context_ = context;
    return 0;
  }

  // Find and Remove (asked in add and update mode), Duplicate, the paging menus by key; Add
  // clears the form into add mode; after a paging menu the form is in OK mode.
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) final;
  // The form's item events, after the question before typed changes are dropped.
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) final;
  // The key chosen in the child form that just closed (empty: none).
  long put_Key(const std::string& key) final;

  virtual long ClearForm() = 0;
  virtual long FormShow(int mode, bool skipData) = 0;
  virtual void FormSwitchMode(int mode) = 0;
  // Checks what was typed and adds or updates the record from it: 0 when it is saved.
  virtual long SaveItem(bool add) = 0;
  long OnAddItem() { return SaveItem(true); }
  long OnUpdateItem() { return SaveItem(false); }

 protected:
  // The form's browser; null until the form has its business objects (events are let pass).
  virtual Persistence::CNQBusinessObjectBrowser* Browser() = 0;
  // After Add, on the cleared form: an empty record in add mode.
  virtual void StartNewRecord() = 0;
  // Remove, confirmed, in OK or update mode.
  virtual void RemoveRecord() = 0;
  // Duplicate: a copy of the record shown, which the frame shows in add mode; false where the
  // form has no copy.
  virtual bool CopyRecord() { return false; }
  // After a menu the frame does not handle.
  virtual void OnOtherMenu(long /*menu*/) {}
  // The chosen key (not empty); the result is put_Key's.
  virtual long OnKeyChosen(const std::string& key) = 0;
  virtual void OnFormItemEvent(const QELtvuiCOM::IItemEvent& pVal, long item, bool before,
                               bool* BubbleEvent) = 0;

  // OK in add or update mode saves (the form stays in its mode with what was typed when the
  // save is refused, and its close still asks; a save says so on the bar, SaySaved) and in
  // find mode finds; other modes let the button pass.
  void OnOkButton(bool* BubbleEvent);
  // Whether OK saved the record (by default: SaveItem gave no error).
  virtual bool SaveRecord(bool add) { return SaveItem(add) >= 0; }
  // The key of the record just saved, which its success message names.
  virtual std::string SavedKey() const = 0;
  // A save's success on the bar, replacing what the form's earlier actions put there.
  void SaySaved();
  virtual void FindTyped() {}

  // CKXForm::Guarded with the form's error text of an item event.
  long Guarded(LongScope& scope, const std::function<void()>& step) const;

  // The form's XML map: OK, Cancel and the browser's menus, then the form's own entries
  // (symbol, number).
  void AppendXmlMap(std::initializer_list<std::pair<const char*, long>> entries);
  // The question before typed changes are dropped; true to go on.
  bool AskDropChanges() const;
  std::string ScopeName(std::string_view routine) const;

  long log_context_ = -1;

 private:
  void OnMenuBefore(long menu, bool* BubbleEvent);
  bool RefusedForChildForm(const CLogScope& scope, bool* BubbleEvent) const;

  KXConfigFormTexts texts_;
};
