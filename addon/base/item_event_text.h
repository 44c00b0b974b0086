// The debug-log text of an item event. The shell describes events; the forms of folders the
// shell includes cannot reach it, so their maker hands them its description.
#pragma once

#include <functional>
#include <string>

namespace QELtvuiCOM {
class IItemEvent;
}

// The description of the event on the item (the item's uid, or its resource symbol).
using KXItemEventText =
    std::function<std::string(const QELtvuiCOM::IItemEvent& event, const std::string& item)>;
