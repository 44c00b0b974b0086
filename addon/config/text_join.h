// The join of a configuration table with its text table (the table's name with a final 1):
// the text row of one language (and country) under the alias "T", as a left join, so a row
// without a text row is read with empty texts.
#pragma once

#include <string>

#include "addon/config/language_country.h"
#include "framework/persistent_collection.h"

// Links the text table to the collection on the id field, U_Lang = the language and, when a
// country is given, U_Country = the country; the text fields are read as "T.<field>".
void KXLinkTextTable(Persistence::CNQPersistentCollection& collection, const std::string& textTable,
                     const std::string& idField, const CKXLanguage& language,
                     const CKXCountry* country, const Persistence::TyFieldNames& textFields);
