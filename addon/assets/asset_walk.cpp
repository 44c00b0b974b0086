#include "addon/assets/asset_walk.h"

#include <string>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/field_values.h"
#include "addon/config/asset_status.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "platform/com_error.h"

namespace {

// The count of the register's assets in the dialect of the server type.
std::string AssetCountQuery(int serverType) {
  if (serverType == QELtvbsCOM::kServerTypeFetchFirst ||
      serverType == QELtvbsCOM::kServerTypeQuoted)
    return "SELECT COUNT(*) FROM @KX_OAMD";
  return "SELECT COUNT(*) FROM [@KX_OAMD]";
}

// The first asset of the register, read alone: S_OK on it, S_FALSE for an empty register, a
// failure code when the read failed.
HRESULT PageToFirstAsset(CKXBoFixedAssets& assets) {
  return assets.Page(Persistence::CNQPersistentCollection::SeekMove::kFirst);
}

// The next asset after the one held, read alone: S_OK on it, S_FALSE past the last one, a
// failure code when the read failed. Paging past the last asset comes back to the first, which
// is not after the asset before.
HRESULT PageToNextAsset(CKXBoFixedAssets& assets) {
  const std::string previous = assets.GetAsstNum();
  const HRESULT read = assets.Page(Persistence::CNQPersistentCollection::SeekMove::kNext);
  if (read != S_OK) return read;
  return assets.GetAsstNum() > previous ? S_OK : S_FALSE;
}

}  // namespace

long KXCountAssets(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  const auto recordset =
      company->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_OUTOFMEMORY);
  recordset->DoQuery(AssetCountQuery(company->DbServerType()));
  return recordset->RecordCount() == 0 ? 0 : static_cast<long>(recordset->FieldValue(0).ToLong());
}

HRESULT KXForEachAsset(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                       CKXBoFixedAssets& assets,
                       const std::function<HRESULT(long index, long total)>& step) {
  const long total = KXCountAssets(company);
  long index = 0;
  HRESULT read = PageToFirstAsset(assets);
  for (; read == S_OK; read = PageToNextAsset(assets)) {
    const std::string number = assets.GetAsstNum();
    const HRESULT done = step(++index, total);
    if (FAILED(done)) return done;
    // The next page starts from the asset handed over.
    if (assets.GetAsstNum() != number) {
      const HRESULT back = assets.Goto(number);
      if (FAILED(back)) return back;
    }
  }
  return FAILED(read) ? read : S_OK;
}

std::string KXAssetWalkStatement(int serverType) {
  // By the number alone, which is unique: the rows come in the order of its index, unsorted.
  if (serverType == QELtvbsCOM::kServerTypeQuoted)
    return "SELECT \"U_AsstNum\", \"U_StatusID\", \"U_AcqDate\", \"U_DxDate\" FROM @KX_OAMD "
           "ORDER BY \"U_AsstNum\"";
  if (serverType == QELtvbsCOM::kServerTypeFetchFirst)
    return "SELECT U_AsstNum, U_StatusID, U_AcqDate, U_DxDate FROM @KX_OAMD ORDER BY U_AsstNum";
  return "SELECT U_AsstNum, U_StatusID, U_AcqDate, U_DxDate FROM [@KX_OAMD] ORDER BY U_AsstNum";
}

HRESULT KXForEachAssetRow(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company,
    const std::function<HRESULT(const KXAssetWalkRow& asset, long index, long total)>& step) {
  const long total = KXCountAssets(company);
  const auto recordset =
      company->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_OUTOFMEMORY);
  recordset->DoQueryForward(KXAssetWalkStatement(company->DbServerType()));
  KXAssetWalkRow asset;
  long index = 0;
  for (; !recordset->EoF(); recordset->MoveNext()) {
    asset.AsstNum = KXTextOf(recordset->FieldValue(0));
    asset.StatusID = AssetStatusFromInt(static_cast<int>(recordset->FieldValue(1).ToLong()));
    asset.AcqDate = KXDateOf(recordset->FieldValue(2));
    asset.DxDate = KXDateOf(recordset->FieldValue(3));
    const HRESULT done = step(asset, ++index, total);
    if (FAILED(done)) return done;
  }
  return S_OK;
}
