// The text rows of one configuration record (the record table's name with a final 1): one row
// per language and country, keyed by the record's id field, U_Lang and U_Country, read into
// the record's container (its id, Lang, Country and Desc).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "addon/base/field_list.h"
#include "framework/persistent_collection.h"
#include "host/data/fwd.h"
#include "platform/variant.h"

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

// The columns of a text row of container C: the record's id column, then U_Lang, U_Country and
// U_Desc.
template <class C>
constexpr std::array<KXField<C>, 4> KXTextRowFields(KXField<C> idColumn) {
  using F = KXFields<C>;
  return {idColumn, F::template Column<KXText, &C::GetLang, &C::SetLang>("U_Lang"),
          F::template Column<KXText, &C::GetCountry, &C::SetCountry>("U_Country"),
          F::template Column<KXText, &C::GetDesc, &C::SetDesc>("U_Desc")};
}

// The text rows of one record read into containers C; fields is the record's KXTextRowFields.
template <class C>
class TKXTextRowsPCol : public TKXFieldListPCol<C, CKXTextRowsPCol> {
 public:
  // Clears the container and fills it with the row of the language and country; false when
  // there is none.
  bool FindText(const std::string& lang, const std::string& country, C& row) {
    row.Clear();
    return this->Find(this->KeyOf(lang, country), row);
  }
  bool ExistsText(const std::string& lang, const std::string& country) {
    return this->Exists(this->KeyOf(lang, country));
  }
  // Writes; the key is the record, Lang and Country of the container.
  void AddText(const C& row) { this->Add(row); }
  void UpdateText(const C& row) { this->Update(this->KeyOf(row.GetLang(), row.GetCountry()), row); }
  void RemoveText(const std::string& lang, const std::string& country) {
    this->Remove(this->KeyOf(lang, country));
  }
  void RemoveAllTexts() { this->RemoveAllRows(); }

 protected:
  TKXTextRowsPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                  const std::string& textTable, const KXFieldList<C>& fields, const _variant_t& id)
      : TKXFieldListPCol<C, CKXTextRowsPCol>(company, textTable, fields.front().column, id),
        fields_(fields) {}

  KXFieldList<C> Fields() const override { return fields_; }

 private:
  KXFieldList<C> fields_;
};
