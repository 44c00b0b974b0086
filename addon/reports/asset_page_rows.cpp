#include "addon/reports/asset_page_rows.h"

#include <iterator>
#include <utility>

#include "addon/base/field_values.h"
#include "host/data/company.h"
#include "platform/com_error.h"

CKXAssetPageRows::CKXAssetPageRows(std::shared_ptr<QELtvbsCOM::ICompany> company)
    : company_(std::move(company)) {}

void CKXAssetPageRows::Clear() {
  page_.clear();
  last_ = page_.end();
}

void CKXAssetPageRows::Hold(KXAssetRows asset) {
  std::string key(KXStoredText(asset.AsstNum));
  // Assets come in the order of numbers: each goes after the others.
  page_.try_emplace(page_.end(), std::move(key), std::move(asset));
}

bool CKXAssetPageRows::Take(const std::string& asstNum, KXAssetRows& rows) {
  const auto found = Lookup(KXStoredText(asstNum));
  if (found == page_.end()) return false;
  rows = std::move(found->second);
  // The next asset taken is the one after it.
  last_ = page_.erase(found);
  return true;
}

KXAssetRows* CKXAssetPageRows::Find(const std::string& asstNum) {
  const auto found = Lookup(KXStoredText(asstNum));
  return found == page_.end() ? nullptr : &found->second;
}

CKXAssetPageRows::Page::iterator CKXAssetPageRows::Lookup(std::string_view key) {
  // The rows of a kind come in the order of numbers: of the asset found last, or of the next.
  if (last_ != page_.end()) {
    if (last_->first == key) return last_;
    const auto next = std::next(last_);
    if (next != page_.end() && next->first == key) return last_ = next;
  }
  const auto found = page_.find(key);
  if (found != page_.end()) last_ = found;
  return found;
}

std::vector<std::string> CKXAssetPageRows::Numbers() const {
  std::vector<std::string> numbers;
  numbers.reserve(page_.size());
  for (const auto& [key, asset] : page_) numbers.push_back(asset.AsstNum);
  return numbers;
}

namespace {

// The order of the stored items: by document, line and area.
bool ItemBefore(const CKXTransactionLineItemCntr& a, const CKXTransactionLineItemCntr& b) {
  const std::string documentA = a.GetDocNum();
  const std::string documentB = b.GetDocNum();
  const int documents = KXStoredText(documentA).compare(KXStoredText(documentB));
  if (documents != 0) return documents < 0;
  if (a.GetPosNum() != b.GetPosNum()) return a.GetPosNum() < b.GetPosNum();
  return a.GetDprArID() < b.GetDprArID();
}

// Inserts the item in the items' order; items that come in order are appended.
void InsertInOrder(std::vector<CKXTransactionLineItemCntr>& items,
                   CKXTransactionLineItemCntr item) {
  auto at = items.end();
  while (at != items.begin() && ItemBefore(item, *std::prev(at))) --at;
  items.insert(at, std::move(item));
}

}  // namespace

void CKXAssetPageRows::AddLineItem(CKXTransactionLineItemCntr item) {
  KXAssetRows* receiver = Find(item.GetTrnfAsst());
  KXAssetRows* poster = Find(item.GetAccount());
  // Copied only for an item that both a held asset posts and a held one receives.
  if (poster != nullptr && receiver != nullptr)
    InsertInOrder(poster->Posted, item);
  else if (poster != nullptr)
    InsertInOrder(poster->Posted, std::move(item));
  if (receiver != nullptr) InsertInOrder(receiver->Received, std::move(item));
}

QELtvbsCOM::IRecordset& CKXAssetPageRows::Query(std::size_t kind, const std::string& sql) {
  if (recordsets_.size() <= kind) recordsets_.resize(kind + 1);
  std::shared_ptr<QELtvbsCOM::IRecordset>& recordset = recordsets_[kind];
  if (!recordset)
    recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_FAIL, "GetBusinessObject(oRecordset) failed");
  const HRESULT queried = recordset->DoQuery(sql);
  if (FAILED(queried)) throw _com_error(queried, "DoQuery failed");
  return *recordset;
}
