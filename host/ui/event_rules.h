// The host's event rules: how one user action (or a click made by code) turns into events
// for the listener and the host's own actions. UserInput and the code paths (IItem::Click,
// IForm::Close, menus) all come here. The order of events is documented in user_input.h.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "host/ui/events.h"

namespace QELtvuiCOM {

class IApplication;
class IForm;
class IItem;
class IMatrix;
class IValidValues;

// A place on a form: an item, and for a matrix a column and a row (row -1 = no cell).
struct Place {
  std::shared_ptr<IItem> item;
  std::string col;
  int row = -1;
};

class EventRules {
 public:
  explicit EventRules(IApplication& app) : app_(app) {}

  // --- item actions (false: stopped by a listener or a refused validation) -------------
  bool Click(IForm& form, const Place& place, int click_type);
  bool TypeText(IForm& form, const Place& place, const std::string& text);
  bool PressKey(IForm& form, const Place& place, int character);
  bool SelectCombo(IForm& form, const Place& place, const std::string& value);
  bool PressLink(IForm& form, const Place& place);
  bool PressCollapse(IForm& form, const Place& place);
  bool SelectRow(IForm& form, const Place& place);
  bool RightClick(IForm& form, const Place& place);
  // Moves the cursor (validate / lost focus / got focus). False when validation refused.
  bool MoveFocus(IForm& form, const Place& place);

  // --- form and menu actions ------------------------------------------------------------
  bool ActivateMenu(const std::string& menu_uid);
  // Registers a built form and raises its load events; false (form dropped) when a listener
  // refused the load. The form becomes active.
  bool OpenForm(const std::shared_ptr<IForm>& form);
  // User close (cancellable) or code / host close (not cancellable).
  bool CloseForm(IForm& form, bool cancellable);
  void ActivateForm(IForm& form, bool inner);
  bool ResizeForm(IForm& form, int width, int height);
  bool FormKeyDown(IForm& form, int character);

  // --- delivery ---------------------------------------------------------------------------
  // Sends one item or form event; false when the form is closed or a before event's bubble
  // flag was cleared (true when no listener).
  bool SendItemEvent(IForm& form, BoEventTypes type, bool before, const Place& place,
                     int character = 0, bool inner = false, bool action_success = true);
  bool SendMenuEvent(const std::string& menu_uid, bool before, bool inner);
  bool SendFormDataEvent(IForm& form, BoEventTypes type, bool before, bool success = true);
  void SendAppEvent(BoAppEventTypes type);

  // The text of the last exception a listener threw (the host treats it as "go on"; front
  // ends hear of each as a ListenerError change).
  const std::string& LastListenerError() const { return last_listener_error_; }
  // Why the last action stopped where the front end could not see it (the form moved the cursor
  // away from the field typed into), or ""; taking it empties it.
  std::string TakeStopNote() { return std::exchange(stop_note_, {}); }

  // How deep listener calls may nest (a handler's action raising events whose handlers act
  // again); beyond it the action that would go deeper throws _com_error.
  static constexpr int kMaxEventDepth = 64;

 private:
  // Before event, host action, after event. The action returns its success.
  bool Pair(IForm& form, BoEventTypes type, const Place& place, int character, bool inner,
            const std::function<bool()>& action);
  bool ClickPair(IForm& form, const Place& place);
  bool PressItem(IForm& form, const Place& place);
  bool HostPressAction(IForm& form, const Place& place, int mode_before);
  void AfterPress(IForm& form, const Place& place, int mode_before);
  // Inner for a focus move; a Tab or Enter of the item itself is no inner validation.
  bool ValidateIfChanged(IForm& form, const Place& place, bool inner = true);
  // Where the user's action goes on after the focus moved to `place`: a GOT_FOCUS handler may
  // have put the cursor elsewhere.
  Place ActionPlace(IForm& form, const Place& place) const;
  void MarkChanged(IForm& form, const Place& place);
  // Writes a user's value; a value its data source's type refuses shows the host's error on
  // the status bar and writes nothing (false).
  bool WriteChecked(const Place& place, const std::string& value);
  static std::string TypeRefusal(const Place& place);
  static const IValidValues* ComboValues(const Place& place, std::string& why);
  void TabToNext(IForm& form, const Place& place);
  bool HostMenuAction(const std::string& menu_uid);
  // Runs a listener call; an exception counts as "go on" and is remembered.
  void Guard(const std::function<void()>& call);

  IApplication& app_;
  std::string last_listener_error_;
  std::string stop_note_;
  int depth_ = 0;
};

}  // namespace QELtvuiCOM
