/*
 * Gives listeners do-nothing default handlers and turns event types and form modes into names for
 * logs. A listener overrides just the handlers it needs; the empty ones leave the bubble flag as
 * the host set it, so the host's action goes on.
 */
#include "host/ui/events.h"

#include "platform/variant.h"

namespace QELtvuiCOM {

// Every non-numeric type gives 0: "136" yields 136, but "QEL_KX_FMD" yields 0. Tell such forms
// apart by FormTypeEx().
int IItemEvent::FormType() const { return TextToLong(data_.form_type_ex); }

void IEventListener::OnItemEvent(const std::string&, const IItemEvent&, bool&) {}
void IEventListener::OnMenuEvent(const IMenuEvent&, bool&) {}
void IEventListener::OnFormDataEvent(const IFormDataEvent&, bool&) {}
void IEventListener::OnRightClickEvent(const IContextMenuInfo&, bool&) {}
void IEventListener::OnAppEvent(BoAppEventTypes) {}

// Takes an int so that a value outside the enum can be logged too. Types without a case, such as
// et_RIGHT_CLICK, come out as "UNKNOWN".
const char* EventTypeName(int event_type) {
  switch (event_type) {
    case et_ITEM_PRESSED:
      return "et_ITEM_PRESSED";
    case et_KEY_DOWN:
      return "et_KEY_DOWN";
    case et_GOT_FOCUS:
      return "et_GOT_FOCUS";
    case et_LOST_FOCUS:
      return "et_LOST_FOCUS";
    case et_COMBO_SELECT:
      return "et_COMBO_SELECT";
    case et_CLICK:
      return "et_CLICK";
    case et_DOUBLE_CLICK:
      return "et_DOUBLE_CLICK";
    case et_MATRIX_LINK_PRESSED:
      return "et_MATRIX_LINK_PRESSED";
    case et_MATRIX_COLLAPSE_PRESSED:
      return "et_MATRIX_COLLAPSE_PRESSED";
    case et_VALIDATE:
      return "et_VALIDATE";
    case et_FORM_LOAD:
      return "et_FORM_LOAD";
    case et_FORM_UNLOAD:
      return "et_FORM_UNLOAD";
    case et_FORM_ACTIVATE:
      return "et_FORM_ACTIVATE";
    case et_FORM_DEACTIVATE:
      return "et_FORM_DEACTIVATE";
    case et_FORM_CLOSE:
      return "et_FORM_CLOSE";
    case et_FORM_RESIZE:
      return "et_FORM_RESIZE";
    case et_FORM_KEY_DOWN:
      return "et_FORM_KEY_DOWN";
    case et_MENU_CLICK:
      return "et_MENU_CLICK";
    default:
      return "UNKNOWN";
  }
}

// The result is a string literal, so callers may keep the pointer and must not free it.
const char* FormModeName(int form_mode) {
  switch (form_mode) {
    case fm_FIND_MODE:
      return "fm_FIND_MODE";
    case fm_OK_MODE:
      return "fm_OK_MODE";
    case fm_UPDATE_MODE:
      return "fm_UPDATE_MODE";
    case fm_ADD_MODE:
      return "fm_ADD_MODE";
    case fm_VIEW_MODE:
      return "fm_VIEW_MODE";
    case fm_PRINT_MODE:
      return "fm_PRINT_MODE";
    default:
      return "UNKNOWN";
  }
}

}  // namespace QELtvuiCOM
