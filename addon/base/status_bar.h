// Status-bar messages of the add-on: "<id>: <text of the id in the user's language>", formatted
// with printf-style arguments, as an error, a warning or a success. The forms show them through
// their services (IKXFormServices, addon/forms), which call these.
#pragma once

#include <memory>
#include <string>

#include "framework/printf_format.h"
#include "host/ui/fwd.h"

// The host's message types.
enum class KXStatusBarType : long { warning = 1, error = 2, success = 3 };

// A text the user entered as a message quotes it: its first 60 characters, and "..." when it is
// longer.
std::string KXStatusBarQuote(const std::string& text);

// The text of the id in the user's language, formatted with the arguments.
std::string KXFormatInUserLanguage(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                                   long id, nq::FormatArgs args);
// Shows "<id>: <text>" of the type; the host's result.
long KXShowStatusBarText(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                         KXStatusBarType type, long id, const std::string& text);
long KXShowStatusBarMessage(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                            KXStatusBarType type, long id, nq::FormatArgs args);

