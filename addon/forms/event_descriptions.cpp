/*
 * Turns the numbers of host events into readable log text. Three lookup functions map event types,
 * form modes and menu commands to their symbols through one shared helper, and the describing
 * functions join these names with the event's other values into a single line. The maps are
 * constant and built on the first call of their function, so later calls only search them.
 */
#include "addon/forms/event_descriptions.h"

#include <map>

#include "framework/printf_format.h"
#include "host/ui/events.h"

namespace {

// A lookup with find rather than operator[], which would not compile on a const map; a number
// without an entry becomes "UNKNOWN" and the log line is still written.
std::string NameOf(const std::map<long, const char*>& names, long number) {
  const auto found = names.find(number);
  return found == names.end() ? "UNKNOWN" : found->second;
}

// Shows an empty uid as two quotes, so that the log line has a visible value after its label
// instead of a gap.
std::string OrQuotes(const std::string& text) { return text.empty() ? "''" : text; }

}  // namespace

// The numbers have gaps, such as 11 to 15, and a type from a gap is logged as "UNKNOWN". A new
// event type needs its entry here to appear by name.
std::string ItemEventTypeName(long eventType) {
  static const std::map<long, const char*> kNames = {
      {1, "et_ITEM_PRESSED"},
      {2, "et_KEY_DOWN"},
      {3, "et_GOT_FOCUS"},
      {4, "et_LOST_FOCUS"},
      {5, "et_COMBO_SELECT"},
      {6, "et_CLICK"},
      {7, "et_DOUBLE_CLICK"},
      {8, "et_MATRIX_LINK_PRESSED"},
      {9, "et_MATRIX_COLLAPSE_PRESSED"},
      {10, "et_VALIDATE"},
      {16, "et_FORM_LOAD"},
      {17, "et_FORM_UNLOAD"},
      {18, "et_FORM_ACTIVATE"},
      {19, "et_FORM_DEACTIVATE"},
      {20, "et_FORM_CLOSE"},
      {21, "et_FORM_RESIZE"},
      {22, "et_FORM_KEY_DOWN"},
      {32, "et_MENU_CLICK"},
  };
  return NameOf(kNames, eventType);
}

// Mode 0 is a real mode, find mode, which is why callers mark a missing mode with -1 and not with
// 0.
std::string FormModeName(long formMode) {
  static const std::map<long, const char*> kNames = {
      {0, "fm_FIND_MODE"}, {1, "fm_OK_MODE"},   {2, "fm_UPDATE_MODE"},
      {3, "fm_ADD_MODE"},  {4, "fm_VIEW_MODE"}, {5, "fm_PRINT_MODE"},
  };
  return NameOf(kNames, formMode);
}

// Covers 1280 to 1297 without a gap; a menu outside that range, such as one with an add-on's own
// number, is logged as "UNKNOWN".
std::string MenuCommandName(long menuCommand) {
  static const std::map<long, const char*> kNames = {
      {1280, "MEN_DATA_MENU_ALL_ITEM"}, {1281, "MEN_FIND_ITEM"},
      {1282, "MEN_ADD_ITEM"},           {1283, "MEN_DELETE_ITEM"},
      {1284, "MEN_CNCL_ITEM"},          {1285, "MEN_UNDO_CNCL_ITEM"},
      {1286, "MEN_CLOSE_OBJ_ITEM"},     {1287, "MEN_DUPLICATE_OBJ_ITEM"},
      {1288, "MEN_NEXT_OBJ_ITEM"},      {1289, "MEN_PREV_OBJ_ITEM"},
      {1290, "MEN_FIRST_OBJ_ITEM"},     {1291, "MEN_LAST_OBJ_ITEM"},
      {1292, "MEN_TAB_INSERT_ITEM"},    {1293, "MEN_TAB_DELETE_ITEM"},
      {1294, "MEN_TAB_DUPLICATE_ITEM"}, {1295, "MEN_DUP_PREV_CELL_ITEM"},
      {1296, "MEN_DUP_NEXT_CELL_ITEM"}, {1297, "MEN_RESTORE_COL_WIDTH_ITEM"},
  };
  return NameOf(kNames, menuCommand);
}

std::string DescribeItemEvent(const std::string& form, const std::string& item, long eventType,
                              bool beforeAction, long formMode, long row, const std::string& column,
                              bool innerEvent) {
  const bool hasMode = formMode != -1;
  // The row decides for the column too: with a row of -1 a column uid that was passed is left out
  // of the line.
  const bool hasRow = row != -1;
  // The format always takes eleven strings, so an absent part is passed as an empty label and an
  // empty value rather than dropped; its separating space remains. Form "F1", no item, type 1,
  // after the action, mode 1 and no row give "Form: F1 Item: '' Event: et_ITEM_PRESSED Action:
  // After Mode: fm_OK_MODE" plus trailing spaces. Adding a part means changing the format and the
  // argument list together.
  return nq::FormatPrintf(
      "Form: %s Item: %s Event: %s%s Action: %s %s%s %s%s %s%s",
      nq::PackedArgs({nq::FormatArg(OrQuotes(form)), nq::FormatArg(OrQuotes(item)),
                      nq::FormatArg(ItemEventTypeName(eventType)),
                      nq::FormatArg(std::string(innerEvent ? " (Inner)" : "")),
                      nq::FormatArg(std::string(beforeAction ? "Before" : "After")),
                      nq::FormatArg(std::string(hasMode ? "Mode: " : "")),
                      nq::FormatArg(hasMode ? FormModeName(formMode) : std::string()),
                      nq::FormatArg(std::string(hasRow ? "Row: " : "")),
                      nq::FormatArg(hasRow ? std::to_string(row) : std::string()),
                      nq::FormatArg(std::string(hasRow ? "ColUID: " : "")),
                      nq::FormatArg(hasRow ? OrQuotes(column) : std::string())}));
}

std::string DescribeItemEvent(const QELtvuiCOM::IItemEvent& event, const std::string& item) {
  // Everything but the item is read from the event, and the eight-argument overload does the
  // formatting, so both forms log alike.
  return DescribeItemEvent(event.FormUID(), item, event.EventType(), event.BeforeAction(),
                           event.FormMode(), event.Row(), event.ColUID(), event.InnerEvent());
}

std::string DescribeMenuEvent(long menuCommand, bool innerEvent, bool beforeAction) {
  // For example command 1288 before the action, not inner, gives "Menu: MEN_NEXT_OBJ_ITEM Action:
  // Before".
  return "Menu: " + MenuCommandName(menuCommand) + (innerEvent ? " (Inner)" : "") +
         " Action: " + (beforeAction ? "Before" : "After");
}
