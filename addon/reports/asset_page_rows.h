// The plain rows (asset_rows.h) of a page of assets that a report reads, by the asset's number
// without trailing blanks, and what the readers of such pages share: a recordset per kind of
// statement, kept for the next page (the pages' texts of a kind differ in their values only, and
// so share the statement), and a stored row read through its field list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "addon/base/field_list.h"
#include "addon/depreciation/asset_rows.h"
#include "host/data/recordset.h"

// The columns of a field list, in its order.
template <class Row>
std::vector<std::string> KXColumnsOf(KXFieldList<Row> fields) {
  std::vector<std::string> columns;
  for (const KXField<Row>& field : fields) columns.emplace_back(field.column);
  return columns;
}

// The fields of the list but those of the columns named, in the list's order.
template <class Row>
std::vector<KXField<Row>> KXFieldsWithout(KXFieldList<Row> fields,
                                          std::initializer_list<std::string_view> columns) {
  std::vector<KXField<Row>> kept;
  for (const KXField<Row>& field : fields)
    if (std::find(columns.begin(), columns.end(), field.column) == columns.end())
      kept.push_back(field);
  return kept;
}

// The recordset's current row from column `first` on, read as the field list reads a stored
// row (the recordset's columns in the list's order).
template <class Row>
void KXReadFields(const QELtvbsCOM::IRecordset& recordset, KXFieldList<Row> fields, int first,
                  Row& row) {
  int column = first;
  for (const KXField<Row>& field : fields) {
    if (field.read) field.read(row, recordset.FieldValue(column));
    ++column;
  }
}

class CKXAssetPageRows {
 public:
  explicit CKXAssetPageRows(std::shared_ptr<QELtvbsCOM::ICompany> company);
  // Holds a place in its page: neither copied nor moved.
  CKXAssetPageRows(const CKXAssetPageRows&) = delete;
  CKXAssetPageRows& operator=(const CKXAssetPageRows&) = delete;

  bool Empty() const { return page_.empty(); }
  void Clear();
  // Holds the asset; the first of a number counts.
  void Hold(KXAssetRows asset);
  // The rows of a held asset, taken out of the page; false for one not held (or taken already).
  bool Take(const std::string& asstNum, KXAssetRows& rows);
  // The held asset of a stored number; null when none.
  KXAssetRows* Find(const std::string& asstNum);
  // The numbers of the assets held, as their rows have them.
  std::vector<std::string> Numbers() const;
  // Hands the line item to the held asset it is posted on and to the held one receiving it,
  // each in the order of document, line and area, whatever the order the items come in.
  void AddLineItem(CKXTransactionLineItemCntr item);
  // Runs the statement on the recordset of the kind, made on first use; throws _com_error.
  QELtvbsCOM::IRecordset& Query(std::size_t kind, const std::string& sql);

 private:
  using Page = std::map<std::string, KXAssetRows, std::less<>>;
  // The held asset of the key (a number without trailing blanks); end() when none.
  Page::iterator Lookup(std::string_view key);

  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  Page page_;
  // Where the last look-up found its asset (end(): nowhere).
  Page::iterator last_ = page_.end();
  std::vector<std::shared_ptr<QELtvbsCOM::IRecordset>> recordsets_;
};
