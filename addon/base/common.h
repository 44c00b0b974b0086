// What every file of the add-on needs, whatever its folder: the logging context of its scopes,
// the "Y"/"N" flags the tables store and the status-bar text of a string id. It includes
// nothing of the add-on; the add-on object (addon/shell/fixed_assets.h) lends the logging
// context while it exists.
#pragma once

#include <string>

#include "framework/log.h"

// The logging context of the add-on's scopes: the one the framework's event sink of the add-on
// object keeps; 0 while there is no add-on object or no sink.
NQLogContext GetLogContext();

// Where GetLogContext reads the context. The add-on object sets the source when it is made;
// without one the context is 0.
using KXLogContextSource = NQLogContext (*)();
void SetLogContextSource(KXLogContextSource source);

// "Y"/"N" flags as the tables store them: only "Y" is true (case-sensitive).
bool IsYes(const std::string& text);
std::string BoolToYesNo(bool value);

// The status-bar message of a string id: "<id>: <text>".
std::string StatusBarText(long id, const std::string& text);
