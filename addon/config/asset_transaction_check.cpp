#include "addon/config/asset_transaction_check.h"

#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "framework/conditions.h"
#include "framework/log.h"

using Persistence::CConditions;
using Persistence::TyFieldValues;

CKXAssetTransactionPCol::CKXAssetTransactionPCol(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& assetClass, int area,
    long maxRecords) {
  Connect(company, "@KX_ODOC3", true);
  SetCorrelationName("A");
  // The line item's U_Account holds the asset number.
  Persistence::CNQLinkTableCriteria assets("@KX_OAMD", "T", Persistence::nqJoinInner, true);
  assets.AddLinkField("U_Account", "U_AsstNum", Persistence::nqCondEqual);
  assets.AddLinkFieldValue("U_ItemCode", _variant_t(assetClass), Persistence::nqCondEqual);
  AddLinkTableCriteria(assets);
  SetKeysOnly(false);
  if (maxRecords > 0) SetMaxRecordCount(maxRecords);
  SetFields({"U_DocNum", "U_PosNum"});
  std::unique_ptr<CConditions> conditions =
      GetConditionsFromKeyFields(Persistence::TyFieldValues{{"U_DprArID", _variant_t(area)}});
  Load({"U_DocNum", "U_PosNum", "U_DprArID"}, conditions.get());
  CConditions::Remove(conditions);
}

CKXAssetTransactionPCol::~CKXAssetTransactionPCol() = default;

namespace {

using ItemRow = CKXAssetTransactionCntr;
using ItemFields = KXFields<ItemRow>;
constexpr ItemFields::Field kItemFields[] = {
    ItemFields::Column<KXInt, &ItemRow::GetPosNum, &ItemRow::SetPosNum>("U_PosNum"),
    ItemFields::Column<KXText, &ItemRow::GetDocNum, &ItemRow::SetDocNum>("U_DocNum"),
};

}  // namespace

KXFieldList<CKXAssetTransactionCntr> CKXAssetTransactionPCol::Fields() const { return kItemFields; }

CKXAssetTransaction::CKXAssetTransaction(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                         const std::string& assetClass, int area)
    : CNQBusinessObjectBrowser(company) {
  CLogBase<CReturnValue<void>> scope("CKXAssetTransaction::CKXAssetTransaction", GetLogContext(),
                                     false);
  KXAttachCollectionAndContainer(
      *this, scope,
      [&] { return std::make_unique<CKXAssetTransactionPCol>(company, assetClass, area, 1); },
      [] { return std::make_unique<CKXAssetTransactionCntr>(); });
}

CKXAssetTransaction::~CKXAssetTransaction() = default;

bool CKXAssetTransaction::ExistTransaction() {
  CLogBase<CReturnValue<void>> scope("CKXAssetTransaction::ExistTransaction", GetLogContext(),
                                     false);
  return getPCol()->GetRecordCount() > 0;
}
