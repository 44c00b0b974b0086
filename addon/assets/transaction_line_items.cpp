/*
 * Loads asset transaction line items and lets a caller browse them. A collection constructor opens
 * the table, builds its conditions, sets a sort order where one is needed and loads last, because
 * the load uses what was set before it. The browser constructors choose a collection constructor
 * and hand it to Attach, which also creates the container for the current row. One field table
 * maps columns to container members. Access by line and area works only on a collection opened in
 * mode 0, where the stored key is a document number.
 */
#include "addon/assets/transaction_line_items.h"

#include <cstdint>
#include <memory>
#include <string>

#include "addon/assets/asset_documents.h"
#include "addon/base/allocation.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "addon/config/asset_trans_types.h"
#include "framework/conditions.h"
#include "framework/log.h"
#include "framework/persistence_exception.h"
#include "platform/com_error.h"

using Persistence::CConditions;
using Persistence::TyFieldValues;

namespace {

// Narrows to 32 bits so that the variant's type does not depend on the width of long, which
// differs between platforms.
_variant_t Int(long value) { return _variant_t(static_cast<std::int32_t>(value)); }

// Appends "field <operation> value" with the compared alias.
void AddCondition(CConditions& conditions, const std::string& field, int operation,
                  const _variant_t& value, const std::string& comparedAlias) {
  // Add starts a new condition and the Put calls fill in that one. Callers therefore set brackets
  // and the relationship after this function returns and before they add the next condition.
  conditions.Add();
  conditions.PutAlias(field);
  conditions.PutOperation(operation);
  conditions.PutComparedAlias(comparedAlias);
  conditions.PutCondVal(value);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CKXTransactionLineItemPCol

void CKXTransactionLineItemPCol::Open(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  // Runs before anything else in the constructors, as the load needs the company and table. The
  // correlation name set here is a default that a joining constructor may replace.
  Connect(company, "@KX_ODOC3", true);
  SetCorrelationName("A");
  SetKeysOnly(false);
}

// The three columns are the ones KeyOf fills to address a single row. The conditions serve this
// one load and are given up after it, so a caller must not use them again.
void CKXTransactionLineItemPCol::LoadWith(std::unique_ptr<CConditions>& conditions) {
  Load({"U_DocNum", "U_PosNum", "U_DprArID"}, conditions.get());
  CConditions::Remove(conditions);
}

CKXTransactionLineItemPCol::CKXTransactionLineItemPCol(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& key, int mode,
    bool transfer)
    : key_(key), mode_(mode) {
  Open(company);
  // The transfer flag counts only in mode 1. Mode 0 with key 123 selects document 123; mode 1 with
  // key A1 selects U_Account = A1, or U_TrnfAsst = A1 for a transfer. A mode such as 2 also loads
  // by document, but the line access below refuses it.
  const char* field = mode_ != 1 ? "U_DocNum" : (transfer ? "U_TrnfAsst" : "U_Account");
  std::unique_ptr<CConditions> conditions = GetConditionsFromKeyFields({{field, _variant_t(key)}});
  LoadWith(conditions);
}

CKXTransactionLineItemPCol::CKXTransactionLineItemPCol(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asset,
    const std::string& fisYear, bool transfer)
    : key_(asset), mode_(1) {
  Open(company);
  // An empty year is not left out here but compared like any other value, so a caller that wants
  // all years has to use the constructor with a mode.
  std::unique_ptr<CConditions> conditions =
      GetConditionsFromKeyFields({{transfer ? "U_TrnfAsst" : "U_Account", _variant_t(asset)},
                                  {"U_FisYear", _variant_t(fisYear)}});
  LoadWith(conditions);
}

// The company comes last to set this overload apart from the one before, which takes the same
// types with the company first and looks at only one of the two asset columns.
CKXTransactionLineItemPCol::CKXTransactionLineItemPCol(
    const std::string& asset, const std::string& fisYear,
    const std::shared_ptr<QELtvbsCOM::ICompany>& company)
    : key_(asset), mode_(1) {
  Open(company);
  std::unique_ptr<CConditions> conditions = CConditions::CreateNewInstance();
  // Without a year the list starts with the asset condition, and items of all years are loaded.
  if (!fisYear.empty()) {
    AddCondition(*conditions, "U_FisYear", Persistence::nqCondEqual, _variant_t(fisYear),
                 "VT_BSTR");
  }
  AddCondition(*conditions, "U_Account", Persistence::nqCondEqual, _variant_t(asset), "VT_BSTR");
  // The bracket keeps the two asset columns together. For asset A1 and year 2024 the filter reads
  // U_FisYear = 2024 AND (U_Account = A1 OR U_TrnfAsst = A1). Without it AND would bind first, and
  // items received in other years would be loaded too.
  conditions->PutBracketOpenNum(1);
  conditions->PutRelationship(Persistence::nqRelAnd);
  AddCondition(*conditions, "U_TrnfAsst", Persistence::nqCondEqual, _variant_t(asset), "VT_BSTR");
  conditions->PutBracketCloseNum(1);
  conditions->PutRelationship(Persistence::nqRelOr);
  LoadWith(conditions);
}

std::unique_ptr<CConditions> CKXTransactionLineItemPCol::LaterOrSameDateConditions(
    const std::string& asset, const CNQDateTime& date, int dateOperation) const {
  // One by one: a list made from a field map would pair the operations with the fields in
  // name order.
  std::unique_ptr<CConditions> conditions = CConditions::CreateNewInstance();
  AddCondition(*conditions, "U_Account", Persistence::nqCondEqual, _variant_t(asset), "VT_BSTR");
  // The time of day is dropped so that whole days are compared: 5 March 14:30 is taken as 5 March.
  // With the time left in, an equal comparison would miss items stored with the bare date.
  AddCondition(*conditions, "U_PostDate", dateOperation, KXDateValue(date.DateOnly()), "VT_DATE");
  AddCondition(*conditions, "U_Canceled", Persistence::nqCondEqual, _variant_t("N"), "VT_BSTR");
  return conditions;
}

void CKXTransactionLineItemPCol::SortByPostingOrder() {
  // The order of the names is the order of precedence: the document number decides only between
  // items of one date, then line, then area. It has to be set before the load.
  for (const char* field : {"U_PostDate", "U_DocNum", "U_PosNum", "U_DprArID"}) {
    SetSortFields(field, Persistence::nqSortAscending);
  }
}

CKXTransactionLineItemPCol::CKXTransactionLineItemPCol(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asset,
    const CNQDateTime& date)
    : key_(asset), mode_(1) {
  Open(company);
  // Strictly later, so items posted on the date itself are not included. The next constructor
  // selects those, split by the document header's Code.
  std::unique_ptr<CConditions> conditions =
      LaterOrSameDateConditions(asset, date, Persistence::nqCondGreater);
  SortByPostingOrder();
  LoadWith(conditions);
}

CKXTransactionLineItemPCol::CKXTransactionLineItemPCol(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asset,
    const CNQDateTime& date, const std::string& rowCode, bool after)
    : key_(asset), mode_(1) {
  Open(company);
  std::unique_ptr<CConditions> conditions =
      LaterOrSameDateConditions(asset, date, Persistence::nqCondEqual);
  // Replaces the name given in Open, before the header table is joined as b.
  SetCorrelationName("a");
  // The inner join drops items whose document has no header row. It is needed because the Code
  // compared below belongs to the header, not to the line item.
  Persistence::CNQLinkTableCriteria header("@KX_ODOC", "b", Persistence::nqJoinInner, true);
  header.AddLinkField("U_DocNum", "U_DocNum");
  // Both comparisons are strict, so the document with the given Code is in neither result. For row
  // code 00000012, `after` gives 00000013 and up, otherwise 00000011 and down.
  header.AddLinkFieldValue("Code", _variant_t(rowCode),
                           after ? Persistence::nqCondGreater : Persistence::nqCondLess);
  AddLinkTableCriteria(header);
  SortByPostingOrder();
  LoadWith(conditions);
}

CKXTransactionLineItemPCol::~CKXTransactionLineItemPCol() = default;

namespace {

using LineItemRow = CKXTransactionLineItemCntr;
using LineItemFields = KXFields<LineItemRow>;
// Ties a column to its getter, its setter and the type that converts between variant and member.
// U_TrnsID is text in the table but a number in the container, hence the pair of conversion
// functions. A new column needs a container member with both accessors and an entry here. Getter
// and setter must belong to the same member: a mixed pair of equal type would still compile and
// move values into the wrong field.
constexpr LineItemFields::Field kLineItemFields[] = {
    LineItemFields::Column<KXText, &LineItemRow::GetDocNum, &LineItemRow::SetDocNum>("U_DocNum"),
    LineItemFields::Column<KXInt, &LineItemRow::GetPosNum, &LineItemRow::SetPosNum>("U_PosNum"),
    LineItemFields::Column<KXInt, &LineItemRow::GetDprArID, &LineItemRow::SetDprArID>("U_DprArID"),
    LineItemFields::Column<KXYesNo, &LineItemRow::GetCanceled, &LineItemRow::SetCanceled>(
        "U_Canceled"),
    LineItemFields::Column<KXText, &LineItemRow::GetAccount, &LineItemRow::SetAccount>("U_Account"),
    LineItemFields::Column<KXText, &LineItemRow::GetFisYear, &LineItemRow::SetFisYear>("U_FisYear"),
    LineItemFields::Column<KXInt, &LineItemRow::GetPostPrd, &LineItemRow::SetPostPrd>("U_PostPrd"),
    LineItemFields::Column<KXConverted<KXText, TrnsIDFromString, TrnsIDToString>,
                           &LineItemRow::GetTrnsID, &LineItemRow::SetTrnsID>("U_TrnsID"),
    LineItemFields::Column<KXDate, &LineItemRow::GetPostDate, &LineItemRow::SetPostDate>(
        "U_PostDate"),
    LineItemFields::Column<KXAmount, &LineItemRow::GetAPC, &LineItemRow::SetAPC>("U_APC"),
    LineItemFields::Column<KXAmount, &LineItemRow::GetOrDp, &LineItemRow::SetOrDp>("U_OrDp"),
    LineItemFields::Column<KXAmount, &LineItemRow::GetUnDp, &LineItemRow::SetUnDp>("U_UnDp"),
    LineItemFields::Column<KXText, &LineItemRow::GetSpDpKey, &LineItemRow::SetSpDpKey>("U_SpDpKey"),
    LineItemFields::Column<KXAmount, &LineItemRow::GetSpDp, &LineItemRow::SetSpDp>("U_SpDp"),
    LineItemFields::Column<KXAmount, &LineItemRow::GetSalesRev, &LineItemRow::SetSalesRev>(
        "U_SalesRev"),
    LineItemFields::Column<KXAmount, &LineItemRow::GetRetirExp, &LineItemRow::SetRetirExp>(
        "U_RetirExp"),
    LineItemFields::Column<KXAmount, &LineItemRow::GetRetirRev, &LineItemRow::SetRetirRev>(
        "U_RetirRev"),
    LineItemFields::Column<KXDate, &LineItemRow::GetRetirDat, &LineItemRow::SetRetirDat>(
        "U_RetirDat"),
    LineItemFields::Column<KXText, &LineItemRow::GetTrnfAsst, &LineItemRow::SetTrnfAsst>(
        "U_TrnfAsst"),
    LineItemFields::Column<KXText, &LineItemRow::GetDprTypID, &LineItemRow::SetDprTypID>(
        "U_DprTypID"),
    LineItemFields::Column<KXDate, &LineItemRow::GetDprDate, &LineItemRow::SetDprDate>("U_DprDate"),
    LineItemFields::Column<KXInt, &LineItemRow::GetUseLife, &LineItemRow::SetUseLife>("U_UseLife"),
    LineItemFields::Column<KXInt, &LineItemRow::GetRemLife, &LineItemRow::SetRemLife>("U_RemLife"),
    LineItemFields::Column<KXAmount, &LineItemRow::GetQty, &LineItemRow::SetQty>("U_Qty"),
    LineItemFields::Column<KXAmount, &LineItemRow::GetSalvageV, &LineItemRow::SetSalvageV>(
        "U_SalvageV"),
    LineItemFields::Column<KXText, &LineItemRow::GetSpDpKey2, &LineItemRow::SetSpDpKey2>(
        "U_SpDpKey2"),
    LineItemFields::Column<KXAmount, &LineItemRow::GetSpDp2, &LineItemRow::SetSpDp2>("U_SpDp2"),
    LineItemFields::Column<KXText, &LineItemRow::GetSpDpKey3, &LineItemRow::SetSpDpKey3>(
        "U_SpDpKey3"),
    LineItemFields::Column<KXAmount, &LineItemRow::GetSpDp3, &LineItemRow::SetSpDp3>("U_SpDp3"),
};

}  // namespace

// Gives code without a collection the same table that Fields returns, so the two cannot drift
// apart.
KXFieldList<CKXTransactionLineItemCntr> KXLineItemFields() { return kLineItemFields; }

KXFieldList<CKXTransactionLineItemCntr> CKXTransactionLineItemPCol::Fields() const {
  return kLineItemFields;
}

// Puts key_ in as the document number, which is true only in mode 0. In mode 1 it holds an asset,
// so the callers test the mode first.
TyFieldValues CKXTransactionLineItemPCol::KeyOf(long posNum, long dprArID) const {
  return {{"U_DocNum", _variant_t(key_)}, {"U_PosNum", Int(posNum)}, {"U_DprArID", Int(dprArID)}};
}

bool CKXTransactionLineItemPCol::Find(long posNum, long dprArID, CKXTransactionLineItemCntr& item) {
  // In the wrong mode the item keeps its old content. Past this test it is cleared before the
  // search, so values from an earlier row do not linger.
  if (mode_ != 0) return false;
  item.Clear();
  return Find(KeyOf(posNum, dprArID), item);
}

// The row is addressed by the collection's own document number plus the item's line and area; the
// document number inside the item plays no part in the key. A wrong mode throws instead of
// returning a failed HRESULT, so callers have to expect both.
HRESULT CKXTransactionLineItemPCol::Update(const CKXTransactionLineItemCntr& item) {
  if (mode_ != 0)
    throw Persistence::CNQPersistenceException("CKXDocumentLinePCol::Update failed. Wrong key.");
  return Update(KeyOf(item.GetPosNum(), item.GetDprArID()), item);
}

// Line and area together name one row. Removing a line that has values in several areas takes one
// call for each area.
HRESULT CKXTransactionLineItemPCol::Remove(long posNum, long dprArID) {
  if (mode_ != 0)
    throw Persistence::CNQPersistenceException("CKXDocumentLinePCol::Remove failed. Wrong key.");
  return Remove(KeyOf(posNum, dprArID));
}

// False can also mean that the collection was opened on an asset, not only that the row is absent.
bool CKXTransactionLineItemPCol::Exists(long posNum, long dprArID) {
  if (mode_ != 0) return false;
  return Exists(KeyOf(posNum, dprArID));
}

// ---------------------------------------------------------------------------------------------
// CKXTransactionLineItems

namespace {
// Shared by the constructors, since they all log through Attach.
constexpr const char* kConstructorScope = "CKXTransactionLineItems::CKXTransactionLineItems";
}

// Common part of the constructors. The collection arrives as a function so that it is created, and
// its data loaded, inside the log scope. Both objects are complete before either is passed to the
// base class, so an exception on the way leaves the browser with neither.
void CKXTransactionLineItems::Attach(
    const std::function<std::unique_ptr<CKXTransactionLineItemPCol>()>& makeCollection) {
  CLogBase<CReturnValue<void>> scope(kConstructorScope, GetLogContext(), false);
  std::unique_ptr<CKXTransactionLineItemPCol> collection =
      KXAllocate(scope, "CKXTransactionLineItemPCol", makeCollection);
  std::unique_ptr<CKXTransactionLineItemCntr> item =
      KXMakeUnique<CKXTransactionLineItemCntr>(scope, "cntr");
  item->Clear();
  setPCol(std::move(collection));
  setCntr(std::move(item));
}

CKXTransactionLineItems::CKXTransactionLineItems(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asset,
    const std::string& fisYear, bool transfer)
    : CNQBusinessObjectBrowser(company), asset_(asset), fis_year_(fisYear) {
  Attach([&] {
    // The year constructor would compare with an empty year, so an empty one switches to mode 1,
    // which has no year condition. Capturing by reference is enough because Attach calls the
    // function before this constructor ends.
    if (fisYear.empty())
      return std::make_unique<CKXTransactionLineItemPCol>(company, asset, 1, transfer);
    return std::make_unique<CKXTransactionLineItemPCol>(company, asset, fisYear, transfer);
  });
}

CKXTransactionLineItems::CKXTransactionLineItems(
    const std::string& asset, const std::string& fisYear,
    const std::shared_ptr<QELtvbsCOM::ICompany>& company)
    : CNQBusinessObjectBrowser(company), asset_(asset), fis_year_(fisYear) {
  Attach([&] { return std::make_unique<CKXTransactionLineItemPCol>(asset, fisYear, company); });
}

// No year applies here, so fis_year_ stays empty.
CKXTransactionLineItems::CKXTransactionLineItems(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asset,
    const CNQDateTime& date)
    : CNQBusinessObjectBrowser(company), asset_(asset) {
  Attach([&] { return std::make_unique<CKXTransactionLineItemPCol>(company, asset, date); });
}

CKXTransactionLineItems::CKXTransactionLineItems(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asset,
    const CNQDateTime& date, const std::string& rowCode, bool after)
    : CNQBusinessObjectBrowser(company), asset_(asset) {
  Attach([&] {
    return std::make_unique<CKXTransactionLineItemPCol>(company, asset, date, rowCode, after);
  });
}

CKXTransactionLineItems::~CKXTransactionLineItems() {
  CLogBase<CReturnValue<void>> scope("CKXTransactionLineItems::~CKXTransactionLineItems",
                                     GetLogContext(), false);
}

void CKXTransactionLineItems::GetData(CKXTransactionLineItemCntr& item) const {
  item.CopyFrom(*GetCntr());
}

HRESULT CKXTransactionLineItems::SetData(const CKXTransactionLineItemCntr& item) {
  CLogBase<CReturnValue<long>> scope("CKXTransactionLineItems::SetData", GetLogContext(), false,
                                     S_OK);
  // Changes only the container in memory. Storing the row takes a separate call on the collection.
  GetCntr()->CopyFrom(item);
  return scope.GetReturnValue();
}

// The cast is not checked at run time. It relies on Attach having set a container of exactly this
// type, and the same holds for the collection in GetPCol.
CKXTransactionLineItemCntr* CKXTransactionLineItems::GetCntr() const {
  return static_cast<CKXTransactionLineItemCntr*>(getCntr());
}

CKXTransactionLineItemPCol* CKXTransactionLineItems::GetPCol() const {
  return static_cast<CKXTransactionLineItemPCol*>(getPCol());
}

// Counts the records of the loaded collection, so the constructor's conditions decide the result.
long CKXTransactionLineItems::GetCount() const { return GetPCol()->GetRecordCount(); }
