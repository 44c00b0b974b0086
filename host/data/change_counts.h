// Counts of the changes of a table's rows, kept in the company file beside the rows: every
// connection's insert, delete and update of the table (of given columns only, when named)
// raises the table's count in the same transaction as the change, whoever writes and however
// (host objects, the add-on's statements, plain SQL). An update of a column left out of the
// counting counts only when its writer raises the count. A job that computed from a snapshot
// compares the count it read there with the count inside its write transaction: equal counts
// mean that no other connection changed the table's rows in between.
//
// The counts live in the host table OCHG (TableName, Changes), raised by triggers on the
// counted table. Counting starts when CountTableChanges first runs for a table (the triggers
// are schema, so it needs a connection that may write), and starts again there when the
// table's triggers or its count's row are missing; a table not counted gives no count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace QELtvbsCOM {
class ICompany;
}

namespace host::data {

// What of a table's updates counts.
struct ChangeCounting {
  // The columns whose update counts: an update that sets one of them (all when none are named).
  // A writer that sets only columns left out raises the count itself (RaiseTableChangeCount).
  std::vector<std::string> columns;
  // An update counts only when the value of a named column changed.
  bool changedValuesOnly = false;
};

// Starts counting the changes of the table (a host table or a user table "@NAME") when it is
// not counted yet: its inserts and deletes, and its updates as `counting` says. Counting that
// starts raises the count, so a count read before never equals one read after. Runs in the
// caller's transaction when it has one. Throws _com_error as the company's statements do.
void CountTableChanges(QELtvbsCOM::ICompany& company, const std::string& table,
                       const ChangeCounting& counting = {});

// Raises the table's count by one when its changes are counted (for a writer of columns whose
// updates do not count by themselves).
void RaiseTableChangeCount(QELtvbsCOM::ICompany& company, const std::string& table);

// For a writer of columns whose updates do not count by themselves: raises the table's count
// once for the caller's transaction, just before its commit (at once outside a transaction),
// however many statements it notes.
void NoteUncountedWrite(QELtvbsCOM::ICompany& company, const std::string& table);

// The table's count of changes; nothing when its changes are not counted.
std::optional<std::uint64_t> TableChangeCount(QELtvbsCOM::ICompany& company,
                                              const std::string& table);

// For a job that writes many rows of counted tables in one write transaction (the caller's,
// open): raises each counted table's count once now, and from here to the transaction's end the
// tables' inserts and deletes raise it no more row by row (each would run a trigger). A count
// read before the transaction still never equals one read after its commit; updates count as
// before. The commit makes the insert and delete triggers again before it ends, from their own
// text; a rollback keeps them anyway. Tables not counted are left alone.
void CountChangesOnceInTransaction(QELtvbsCOM::ICompany& company,
                                   const std::vector<std::string>& tables);

}  // namespace host::data
