// The SQL of the choose lists that find stored asset documents: the edited search text, the
// condition on one column, and the list of the documents whose lines carry one of a set of
// transaction types, with the column aliases quoted in every dialect.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/data/fwd.h"
#include "platform/hresult.h"

// "+" becomes "_", "*" becomes "%", and "%" is appended unless the text ends with one; an
// empty text becomes "%". Returns the edited text, which is also left in `filter`.
std::string EditChooseListFilter(std::string& filter);

// "<column> like '<filter>'" with the column quoted on server type 5 and the filter quoted as
// an SQL text; an empty column gives "like '<filter>'" alone.
std::string ChooseListCondition(int serverType, const std::string& column,
                                const std::string& filter);

// The header columns U_DocNum, U_PostDate and U_PostDesc under the three captions, one row per
// document line whose U_TrnsID is one of the types and whose header meets the condition.
std::string DocumentListSQL(int serverType, const std::string (&captions)[3],
                            const std::vector<long>& transTypes, const std::string& condition);

// A document form's choose list: kind 1 the assets (number and name under the two captions),
// kind 4 the documents with lines of the types; the filter is edited and applied to the
// column. Another kind leaves `sql` as it is.
HRESULT DocumentChooseListSQL(const std::shared_ptr<QELtvbsCOM::ICompany>& company, int listKind,
                              const std::string& column, std::string& filter,
                              const std::string (&assetCaptions)[2],
                              const std::string (&listCaptions)[3],
                              const std::vector<long>& transTypes, std::string& sql);
