// The code tables: fixed lists of ids with a default name (statuses, asset types, depreciation
// methods, transaction types), each row joined with its text row of one language and country
// from the table's text table (the name with a final 1) under the alias "T". A row without a
// text row reads with empty texts, which the table's AfterRead fills from its default name.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/base/field_list.h"
#include "addon/config/language_country.h"
#include "addon/config/text_join.h"
#include "framework/business_object.h"
#include "framework/log.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

// What a code table is: its tables, its id field with the id as stored, the fields it reads
// of the text row, its field list and what a row derives after reading.
template <class C>
struct KXCodeTableDef {
  const char* table;
  const char* textTable;
  const char* idField;
  _variant_t (*storedId)(long id);
  std::span<const char* const> textFields;
  KXFieldList<C> fields;
  void (*afterRead)(C& row);
};

// All rows of a code table with the texts of one language and country, in id order.
template <class C>
class TKXCodeTablePCol : public TKXFieldListPCol<C> {
 public:
  // Clears the container and fills it with the row of the id; false when there is none.
  bool Find(long id, C& row) {
    row.Clear();
    return Persistence::CNQPersistentCollection::Find({{def_.idField, def_.storedId(id)}}, row);
  }

 protected:
  TKXCodeTablePCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                   const KXCodeTableDef<C>& def, const CKXLanguage& language,
                   const CKXCountry& country)
      : def_(def) {
    this->Connect(company, def.table, true);
    this->SetCorrelationName("A");
    this->SetKeysOnly(false);
    KXLinkTextTable(*this, def.textTable, def.idField, language, &country,
                    Persistence::TyFieldNames(def.textFields.begin(), def.textFields.end()));
    this->Load({def.idField}, nullptr);
  }

  KXFieldList<C> Fields() const override { return def_.fields; }
  void AfterRead(C& row, const Persistence::TyFieldValues& /*values*/) const override {
    def_.afterRead(row);
  }

 private:
  const KXCodeTableDef<C>& def_;
};

// The business object of a code table: collection PCol of containers C, loaded when it is
// made, the container cleared.
template <class C, class PCol>
class TKXCodeTable : public Persistence::CNQBusinessObjectBrowser {
 public:
  C* getCntr() const { return static_cast<C*>(CNQBusinessObjectBrowser::getCntr()); }
  void GetData(C& row) const { row.Assign(*getCntr()); }
  HRESULT SetData(const C& row) {
    getCntr()->Assign(row);
    return S_OK;
  }

 protected:
  // Throws _com_error(E_OUTOFMEMORY) when its parts cannot be made; logs under scopeName.
  TKXCodeTable(const std::shared_ptr<QELtvbsCOM::ICompany>& company, const CKXLanguage& language,
               const CKXCountry& country, const char* scopeName)
      : CNQBusinessObjectBrowser(company) {
    CLogBase<CReturnValue<void>> scope(scopeName, GetLogContext(), false);
    KXAttachCollectionAndContainer(
        *this, scope, [&] { return std::make_unique<PCol>(company, language, country); },
        [] { return std::make_unique<C>(); });
    getCntr()->Clear();
  }

  PCol& Rows() const { return *static_cast<PCol*>(getPCol()); }
};
