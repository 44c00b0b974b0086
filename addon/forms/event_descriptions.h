// One debug-log line for each item or menu event that reaches an add-on form.
#pragma once

#include <string>

#include "host/ui/fwd.h"

// "Form: ... Item: ... Event: ... Action: ..." (mode, row and column only when given: a mode or
// row of -1 is none).
std::string DescribeItemEvent(const std::string& form, const std::string& item, long eventType,
                              bool beforeAction, long formMode, long row, const std::string& column,
                              bool innerEvent);
// The same for a host item event on the item (its uid, or its resource symbol).
std::string DescribeItemEvent(const QELtvuiCOM::IItemEvent& event, const std::string& item);
// "Menu: ... Action: ...".
std::string DescribeMenuEvent(long menuCommand, bool innerEvent, bool beforeAction);

// Readable names of the host's event types, form modes and standard menu commands; "UNKNOWN"
// for any other number.
std::string ItemEventTypeName(long eventType);
std::string FormModeName(long formMode);
std::string MenuCommandName(long menuCommand);
