// The debug dump of a journal entry, shared by the documents and the depreciation run.
#pragma once

#include <functional>
#include <string>

#include "host/data/fwd.h"

class CLogScope;

// The heading written above a line (1-based number); empty for none.
using KXJournalEntryLineHeading =
    std::function<std::string(int number, const QELtvbsCOM::JournalEntryLine& line)>;

// "Line <number>: <Reference1>".
std::string NumberedLineHeading(int number, const QELtvbsCOM::JournalEntryLine& line);

// Writes the entry's dates and memo, then every line, to the scope's debug log.
void LogJournalEntry(const CLogScope& scope, QELtvbsCOM::IJournalEntry& entry,
                     const KXJournalEntryLineHeading& heading = {});
