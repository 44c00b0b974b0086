// The events the host sends and the one listener that receives them.
//
// Rules (see user_input.h for the order of one action's events):
// - An action's event comes twice: BeforeAction() true before the host acts, false after.
//   A listener that clears the bubble flag in the before event stops the host's action, and
//   no after event follows. The flag is ignored in after events.
// - Focus events (got / lost focus), form activate / deactivate / resize / unload come once,
//   after the fact (BeforeAction() false).
// - Events the host raises as a consequence of another action (focus changes and validation
//   caused by a click, key or selection elsewhere, activation after an open or close) carry
//   InnerEvent() true.
#pragma once

#include <string>

#include "host/ui/ui_enums.h"

namespace QELtvuiCOM {

// Values of an item event or a form event (16-22); the host fills them.
struct ItemEventData {
  BoEventTypes event_type = et_ITEM_PRESSED;
  bool before_action = true;
  std::string form_uid;
  std::string form_type_ex;  // the form's FormType text ("136", "QEL_KX_FMD")
  int form_type_count = 0;   // instance number of the form among forms of its type, from 1
  int form_mode = fm_OK_MODE;
  std::string item_uid;  // empty for form events
  std::string col_uid;   // matrix events
  int row = -1;          // matrix events: from 1, 0 the title row; -1 none
  int char_pressed = 0;  // key events: 9 Tab, 13 Enter, else the character code
  bool inner_event = false;
  bool item_changed = false;      // the item's value was changed since it got the focus
  bool action_success = true;     // after events: the host's action succeeded
  bool modal_child_open = false;  // a modal child form of this form was open
  int modifiers = 0;
};

class IItemEvent {
 public:
  explicit IItemEvent(ItemEventData data) : data_(std::move(data)) {}

  BoEventTypes EventType() const { return data_.event_type; }
  bool BeforeAction() const { return data_.before_action; }
  const std::string& FormUID() const { return data_.form_uid; }
  const std::string& FormTypeEx() const { return data_.form_type_ex; }
  // The form type as a number: the FormType text read as a decimal, 0 when it is not one.
  int FormType() const;
  int FormTypeCount() const { return data_.form_type_count; }
  int FormMode() const { return data_.form_mode; }
  const std::string& ItemUID() const { return data_.item_uid; }
  const std::string& ColUID() const { return data_.col_uid; }
  int Row() const { return data_.row; }
  int CharPressed() const { return data_.char_pressed; }
  bool InnerEvent() const { return data_.inner_event; }
  bool ItemChanged() const { return data_.item_changed; }
  bool ActionSuccess() const { return data_.action_success; }
  // True while a modal child form (a choose list) of this event's form is open.
  bool ModalChildOpen() const { return data_.modal_child_open; }
  int Modifiers() const { return data_.modifiers; }
  const ItemEventData& Data() const { return data_; }

 private:
  ItemEventData data_;
};

class IMenuEvent {
 public:
  IMenuEvent(std::string menu_uid, bool before_action, bool inner_event)
      : menu_uid_(std::move(menu_uid)), before_action_(before_action), inner_event_(inner_event) {}

  const std::string& MenuUID() const { return menu_uid_; }
  bool BeforeAction() const { return before_action_; }
  bool InnerEvent() const { return inner_event_; }

 private:
  std::string menu_uid_;
  bool before_action_;
  bool inner_event_;
};

// Form-data events: raised for forms with database data sources around the host's add,
// update and delete (types et_FORM_DATA_*).
class IFormDataEvent {
 public:
  IFormDataEvent(BoEventTypes type, bool before_action, std::string form_uid,
                 std::string form_type_ex, bool action_success = true)
      : type_(type),
        before_action_(before_action),
        form_uid_(std::move(form_uid)),
        form_type_ex_(std::move(form_type_ex)),
        action_success_(action_success) {}

  BoEventTypes EventType() const { return type_; }
  bool BeforeAction() const { return before_action_; }
  const std::string& FormUID() const { return form_uid_; }
  const std::string& FormTypeEx() const { return form_type_ex_; }
  bool ActionSuccess() const { return action_success_; }

 private:
  BoEventTypes type_;
  bool before_action_;
  std::string form_uid_;
  std::string form_type_ex_;
  bool action_success_;
};

// A right click on an item (or a matrix cell), before and after the host shows its menu.
class IContextMenuInfo {
 public:
  IContextMenuInfo(bool before_action, std::string form_uid, std::string item_uid,
                   std::string col_uid, int row)
      : before_action_(before_action),
        form_uid_(std::move(form_uid)),
        item_uid_(std::move(item_uid)),
        col_uid_(std::move(col_uid)),
        row_(row) {}

  BoEventTypes EventType() const { return et_RIGHT_CLICK; }
  bool BeforeAction() const { return before_action_; }
  const std::string& FormUID() const { return form_uid_; }
  const std::string& ItemUID() const { return item_uid_; }
  const std::string& ColUID() const { return col_uid_; }
  int Row() const { return row_; }

 private:
  bool before_action_;
  std::string form_uid_;
  std::string item_uid_;
  std::string col_uid_;
  int row_;
};

// The one receiver of host events (the add-on framework registers it). Every handler gets
// the bubble flag set to true; clearing it in a before event stops the host's action.
// Exceptions thrown by a handler are caught by the host and count as "go on".
class IEventListener {
 public:
  virtual ~IEventListener() = default;
  virtual void OnItemEvent(const std::string& form_uid, const IItemEvent& event,
                           bool& bubble_event);
  virtual void OnMenuEvent(const IMenuEvent& event, bool& bubble_event);
  virtual void OnFormDataEvent(const IFormDataEvent& event, bool& bubble_event);
  virtual void OnRightClickEvent(const IContextMenuInfo& event, bool& bubble_event);
  virtual void OnAppEvent(BoAppEventTypes event_type);
};

// Names of event types and form modes for logs ("UNKNOWN" for others).
const char* EventTypeName(int event_type);
const char* FormModeName(int form_mode);

}  // namespace QELtvuiCOM
