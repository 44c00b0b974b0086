// The text rows of one configuration record (the record table's name with a final 1): one row
// per language and country, keyed by the record's id field, U_Lang and U_Country.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "framework/persistent_collection.h"
#include "platform/variant.h"

namespace QELtvbsCOM {
class ICompany;
}

// The user tables of language-dependent texts with the field of the id a text belongs to (the
// release-6.5 conversion rewrites them).
struct KXLanguageTextTable {
  const char* table;
  const char* idField;
};
inline constexpr std::array<KXLanguageTextTable, 6> kLanguageTextTables = {{
    {"@KX_CDPA1", "U_DprArID"},
    {"@KX_CDPT1", "U_DprTypID"},
    {"@KX_STYP1", "U_AsstTpID"},
    {"@KX_SSTA1", "U_StatusID"},
    {"@KX_SDPM1", "U_DpMethID"},
    {"@KX_STRN1", "U_TrnsID"},
}};

class CKXTextRowsPCol : public Persistence::CNQPersistentCollectionProxy {
 public:
  ~CKXTextRowsPCol() override;

 protected:
  // Reads every text row of the record whose idField is id.
  CKXTextRowsPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                  const std::string& textTable, const std::string& idField, const _variant_t& id);

  // The key of the record's row in one language and country.
  Persistence::TyFieldValues KeyOf(const std::string& lang, const std::string& country) const;
  // Removes every text row of the record.
  void RemoveAllRows();

 private:
  std::string id_field_;
  _variant_t id_;
};
