#include "addon/assets/asset_walk.h"

#include "addon/assets/fixed_assets_bo.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "platform/com_error.h"

std::string KXAssetCountQuery(int serverType) {
  if (serverType == QELtvbsCOM::kServerTypeFetchFirst ||
      serverType == QELtvbsCOM::kServerTypeQuoted)
    return "SELECT COUNT(*) FROM @KX_OAMD";
  return "SELECT COUNT(*) FROM [@KX_OAMD]";
}

long KXCountAssets(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  const auto recordset =
      company->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_OUTOFMEMORY);
  recordset->DoQuery(KXAssetCountQuery(company->DbServerType()));
  return recordset->RecordCount() == 0 ? 0 : static_cast<long>(recordset->FieldValue(0).ToLong());
}

HRESULT KXPageToFirstAsset(CKXBoFixedAssets& assets) {
  return assets.Page(Persistence::CNQPersistentCollection::SeekMove::kFirst);
}

// Paging past the last asset comes back to the first, which is not after the asset before.
HRESULT KXPageToNextAsset(CKXBoFixedAssets& assets) {
  const std::string previous = assets.GetAsstNum();
  const HRESULT read = assets.Page(Persistence::CNQPersistentCollection::SeekMove::kNext);
  if (read != S_OK) return read;
  return assets.GetAsstNum() > previous ? S_OK : S_FALSE;
}

HRESULT KXForEachAsset(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                       CKXBoFixedAssets& assets,
                       const std::function<HRESULT(long index, long total)>& step) {
  const long total = KXCountAssets(company);
  long index = 0;
  HRESULT read = KXPageToFirstAsset(assets);
  for (; read == S_OK; read = KXPageToNextAsset(assets)) {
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
