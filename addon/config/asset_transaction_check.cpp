/*
 * Answers whether assets of a class hold values in a depreciation area, and names one such asset.
 * The constructor loads at most one matching line item through the joined collection.
 * AssetWithTransaction takes its asset from there and, failing that, runs a direct query for
 * values that no line item of the asset shows. ExistTransaction only tests whether that answer is
 * empty.
 */
#include "addon/config/asset_transaction_check.h"

#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "addon/base/sql_names.h"
#include "framework/conditions.h"
#include "framework/log.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "platform/com_error.h"

using Persistence::CConditions;
using Persistence::TyFieldValues;

// Everything that shapes the query (join, record limit, field list) is set before Load, which runs
// inside this constructor.
CKXAssetTransactionPCol::CKXAssetTransactionPCol(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& assetClass, int area,
    long maxRecords) {
  Connect(company, "@KX_ODOC3", true);
  // Here A stands for the line items and T for the assets; in the query of
  // AssetHoldingValuesWithoutItems A is the asset table.
  SetCorrelationName("A");
  // The line item's U_Account holds the asset number.
  Persistence::CNQLinkTableCriteria assets("@KX_OAMD", "T", Persistence::nqJoinInner, true);
  assets.AddLinkField("U_Account", "U_AsstNum", Persistence::nqCondEqual);
  // The class is part of the inner join, so a line item whose asset belongs to another class drops
  // out of the result.
  assets.AddLinkFieldValue("U_ItemCode", _variant_t(assetClass), Persistence::nqCondEqual);
  AddLinkTableCriteria(assets);
  SetKeysOnly(false);
  if (maxRecords > 0) SetMaxRecordCount(maxRecords);
  SetFields({"U_DocNum", "U_PosNum", "U_Account"});
  // The area only restricts the rows; it is not among the fields read, so the container has no
  // member for it.
  std::unique_ptr<CConditions> conditions =
      GetConditionsFromKeyFields(Persistence::TyFieldValues{{"U_DprArID", _variant_t(area)}});
  Load({"U_DocNum", "U_PosNum", "U_DprArID"}, conditions.get());
  // Load gets a bare pointer, so the conditions must exist until it has returned and can be
  // released only here.
  CConditions::Remove(conditions);
}

CKXAssetTransactionPCol::~CKXAssetTransactionPCol() = default;

namespace {

using ItemRow = CKXAssetTransactionCntr;
using ItemFields = KXFields<ItemRow>;
// Lists the same three columns as SetFields in the constructor; a further column has to be added
// in both places.
constexpr ItemFields::Field kItemFields[] = {
    ItemFields::Column<KXInt, &ItemRow::GetPosNum, &ItemRow::SetPosNum>("U_PosNum"),
    ItemFields::Column<KXText, &ItemRow::GetDocNum, &ItemRow::SetDocNum>("U_DocNum"),
    ItemFields::Column<KXText, &ItemRow::GetAsstNum, &ItemRow::SetAsstNum>("U_Account"),
};

}  // namespace

KXFieldList<CKXAssetTransactionCntr> CKXAssetTransactionPCol::Fields() const { return kItemFields; }

CKXAssetTransaction::CKXAssetTransaction(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                         const std::string& assetClass, int area)
    : CNQBusinessObjectBrowser(company), company_(company), asset_class_(assetClass), area_(area) {
  CLogBase<CReturnValue<void>> scope("CKXAssetTransaction::CKXAssetTransaction", GetLogContext(),
                                     false);
  // A limit of 1 is enough: one line item proves the case and gives the asset number to report.
  KXAttachCollectionAndContainer(
      *this, scope,
      [&] { return std::make_unique<CKXAssetTransactionPCol>(company, assetClass, area, 1); },
      [] { return std::make_unique<CKXAssetTransactionCntr>(); });
}

CKXAssetTransaction::~CKXAssetTransaction() = default;

// Without a usable line item this also costs the second query, as it goes through
// AssetWithTransaction.
bool CKXAssetTransaction::ExistTransaction() {
  CLogBase<CReturnValue<void>> scope("CKXAssetTransaction::ExistTransaction", GetLogContext(),
                                     false);
  return !AssetWithTransaction().empty();
}

std::string CKXAssetTransaction::AssetWithTransaction() {
  CKXAssetTransactionCntr item;
  // An item with an empty account cannot name an asset, and an empty result would read as "none",
  // so that case goes on to the query as well.
  if (getPCol()->First(item) == S_OK && !item.GetAsstNum().empty()) return item.GetAsstNum();
  return AssetHoldingValuesWithoutItems();
}

// The receiving asset of a transfer and an imported asset hold values no line item of their own
// shows; the class's accounts hold them as well.
std::string CKXAssetTransaction::AssetHoldingValuesWithoutItems() {
  // The server type decides how table names, column names and the quoted class text are written,
  // so the same value goes to all three helpers.
  const int server = company_->DbServerType();
  const auto column = [&](const char* alias, const char* name) {
    return std::string(alias) + "." + KXSqlColumnName(server, name);
  };
  const std::string area = std::to_string(area_);
  // EXISTS keeps each asset to one row however many items or year rows match. The first branch
  // finds an asset named as transfer target: if an item of the area has U_TrnfAsst "1000", asset
  // "1000" counts although the item's own account is another. The second wants a year row with at
  // least one of three amounts other than 0; a row of 0, 0, 0 does not count, and neither does
  // NULL, since NULL <> 0 is not true in SQL. The sorting makes the reported asset the first by
  // number.
  const std::string sql =
      "SELECT " + column("A", "U_AsstNum") + " FROM " + KXSqlTableName(server, "@KX_OAMD") +
      " A WHERE " +
      column("A", "U_ItemCode") + " = " + host::data::QuoteSqlTextFor(asset_class_, server) +
      " AND (EXISTS (SELECT 1 FROM " + KXSqlTableName(server, "@KX_ODOC3") + " I WHERE " +
      column("I", "U_TrnfAsst") + " = " + column("A", "U_AsstNum") + " AND " +
      column("I", "U_DprArID") + " = " + area + ") OR EXISTS (SELECT 1 FROM " +
      KXSqlTableName(server, "@KX_OAMD3") + " V WHERE " + column("V", "U_AsstNum") + " = " +
      column("A", "U_AsstNum") + " AND " + column("V", "U_DprArID") + " = " + area + " AND (" +
      column("V", "U_APC") + " <> 0 OR " + column("V", "U_OrDpAcc") + " <> 0 OR " +
      column("V", "U_UnDpAcc") + " <> 0))) ORDER BY 1";
  auto rows = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!rows) throw _com_error(E_FAIL, "No recordset");
  rows->DoQueryForward(sql);
  // Only the first row is used; no row gives the empty text that ExistTransaction takes as "no
  // transaction".
  return rows->EoF() ? std::string() : KXTextOf(rows->FieldValue(0));
}
