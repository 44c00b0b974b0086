// Small services that several asset documents share: the LIKE pattern of a choose-list search
// text and the statement that writes a posted journal entry's number into a stored header.
#pragma once

#include <string>

// "*" becomes "%", "+" becomes "_", and "%" is appended unless the text ends with one (an empty
// text gives "%").
std::string KXChooseListPattern(const std::string& searchText);

// UPDATE of U_GLDocNum of the header with the document number, in the server type's dialect;
// both values enter as quoted literals.
std::string KXGLDocNumUpdateSql(int serverType, const std::string& glDocNum,
                                const std::string& docNum);

// A column alias quoted for the server type: "..." on types 2 and 5, [...] on the others.
std::string KXQuoteAlias(int serverType, const std::string& alias);
