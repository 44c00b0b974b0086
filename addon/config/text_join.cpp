/*
 * Builds the left join to a text table from the id, language and optional country, and adds it to
 * the collection.
 */
#include "addon/config/text_join.h"

#include "framework/conditions.h"

void KXLinkTextTable(Persistence::CNQPersistentCollection& collection, const std::string& textTable,
                     const std::string& idField, const CKXLanguage& language,
                     const CKXCountry* country, const Persistence::TyFieldNames& textFields) {
  Persistence::CNQLinkTableCriteria link(textTable, "T", Persistence::nqJoinLeft, true);
  link.AddLinkField(idField, idField, Persistence::nqCondEqual);
  // Part of the join, not a filter on the result, so records without a text in this language stay
  // in.
  link.AddLinkFieldValue("U_Lang", _variant_t(language.str()), Persistence::nqCondEqual);
  if (country)
    link.AddLinkFieldValue("U_Country", _variant_t(country->str()), Persistence::nqCondEqual);
  link.SetFields(textFields);
  collection.AddLinkTableCriteria(link);
}
