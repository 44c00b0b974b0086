#include "addon/config/depr_type_pool.h"

#include "addon/base/allocation.h"
#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "addon/config/text_join.h"
#include "framework/conditions.h"
#include "framework/log.h"
#include "platform/com_error.h"

using Persistence::CConditions;

// ---------------------------------------------------------------------------------------------
// CKXDeprTypePoolPCol

CKXDeprTypePoolPCol::CKXDeprTypePoolPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                         const CKXLanguage& language, const CKXCountry& country) {
  Connect(company, "@KX_CPOL", true);
  const Persistence::TyFieldNames keys{"U_DeprTpID"};
  SetKeysOnly(false);
  SetCorrelationName("A");
  KXLinkTextTable(*this, "@KX_CPOL1", "U_DeprTpID", language, &country,
                  {"U_Lang", "U_Country", "U_Desc"});
  Load(keys, nullptr);
}

CKXDeprTypePoolPCol::~CKXDeprTypePoolPCol() = default;

namespace {

using PoolRow = CKXDeprTypePoolCntr;
using PoolFields = KXFields<PoolRow>;
// Only the pool id is written; the texts are those of the joined text row.
constexpr PoolFields::Field kPoolFields[] = {
    PoolFields::Column<KXText, &PoolRow::GetDeprTpID, &PoolRow::SetDeprTpID>("U_DeprTpID"),
    PoolFields::ReadOnly<KXText, &PoolRow::SetLang>("T.U_Lang"),
    PoolFields::ReadOnly<KXText, &PoolRow::SetCountry>("T.U_Country"),
    PoolFields::ReadOnly<KXText, &PoolRow::SetDesc>("T.U_Desc"),
};

}  // namespace

KXFieldList<CKXDeprTypePoolCntr> CKXDeprTypePoolPCol::Fields() const { return kPoolFields; }

bool CKXDeprTypePoolPCol::FindPool(const std::string& id, CKXDeprTypePoolCntr& pool) {
  pool.Clear();
  return Find({{"U_DeprTpID", _variant_t(id)}}, pool);
}

bool CKXDeprTypePoolPCol::ExistsPool(const std::string& id) {
  return Exists({{"U_DeprTpID", _variant_t(id)}});
}

void CKXDeprTypePoolPCol::AddPool(const CKXDeprTypePoolCntr& pool) { Add(pool); }

void CKXDeprTypePoolPCol::UpdatePool(const CKXDeprTypePoolCntr& pool) {
  Update({{"U_DeprTpID", _variant_t(pool.GetDeprTpID())}}, pool);
}

void CKXDeprTypePoolPCol::RemovePool(const std::string& id) {
  Remove({{"U_DeprTpID", _variant_t(id)}});
}

// ---------------------------------------------------------------------------------------------
// CKXDeprTypePoolDescPCol

namespace {

// The text rows name the record by the id column of its own list.
constexpr auto kPoolTextFields = KXTextRowFields<PoolRow>(kPoolFields[0]);

}  // namespace

CKXDeprTypePoolDescPCol::CKXDeprTypePoolDescPCol(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& poolId)
    : TKXTextRowsPCol(company, "@KX_CPOL1", kPoolTextFields, _variant_t(poolId)) {}

// ---------------------------------------------------------------------------------------------
// CKXDeprTypePool

CKXDeprTypePool::CKXDeprTypePool(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                 const CKXLanguage& language, const CKXCountry& country)
    : CNQBusinessObjectBrowser(company) {
  CLogBase<CReturnValue<void>> scope("CKXDeprTypePool::CKXDeprTypePool", GetLogContext(), false);
  std::unique_ptr<CKXDeprTypePoolPCol> collection =
      KXMakeUnique<CKXDeprTypePoolPCol>(scope, "CKXDeprTypePoolPCol", company, language, country);
  std::unique_ptr<CKXDeprTypePoolCntr> container =
      KXMakeUnique<CKXDeprTypePoolCntr>(scope, "CKXDeprTypePoolCntr");
  setPCol(std::move(collection));
  setCntr(std::move(container));
}

CKXDeprTypePool::~CKXDeprTypePool() = default;

CKXDeprTypePoolCntr* CKXDeprTypePool::getCntr() const {
  return static_cast<CKXDeprTypePoolCntr*>(CNQBusinessObjectBrowser::getCntr());
}

CKXDeprTypePoolPCol& CKXDeprTypePool::PCol() const {
  return *static_cast<CKXDeprTypePoolPCol*>(getPCol());
}

void CKXDeprTypePool::GetData(CKXDeprTypePoolCntr& pool) const { pool.Assign(*getCntr()); }

HRESULT CKXDeprTypePool::SetData(const CKXDeprTypePoolCntr& pool) {
  CLogBase<CReturnValue<long>> scope("CKXDeprTypePool::SetData", GetLogContext(), false, S_OK);
  getCntr()->Assign(pool);
  return scope.GetReturnValue();
}

HRESULT CKXDeprTypePool::Goto(const std::string& id) {
  CLogBase<CReturnValue<long>> scope("CKXDeprTypePool::Goto", GetLogContext(), false, S_OK);
  bool found = false;
  const HRESULT thrown = KXCatchDataErrors(scope, [&] { found = PCol().FindPool(id, *getCntr()); });
  if (FAILED(thrown) || !found) {
    getCntr()->Clear();
    return scope.SetReturnValue(FAILED(thrown) ? thrown : E_FAIL);
  }
  return scope.GetReturnValue();
}

HRESULT CKXDeprTypePool::Refresh() {
  CLogBase<CReturnValue<long>> scope("CKXDeprTypePool::Refresh", GetLogContext(), false, S_OK);
  return scope.SetReturnValue(CNQBusinessObjectBrowser::Refresh());
}

bool CKXDeprTypePool::Exists(const std::string& id) { return PCol().ExistsPool(id); }

std::unique_ptr<CKXDeprTypePoolDescPCol> CKXDeprTypePool::MakeDescPCol(const CLogScope& scope,
                                                                       const std::string& poolId) {
  std::unique_ptr<CKXDeprTypePoolDescPCol> descriptions;
  KXTryAllocate(scope, "pCol", [&] {
    descriptions = std::make_unique<CKXDeprTypePoolDescPCol>(GetCompany(), poolId);
  });
  return descriptions;
}

HRESULT CKXDeprTypePool::Add() {
  CLogBase<CReturnValue<long>> scope("CKXDeprTypePool::Add", GetLogContext(), false, S_OK);
  const std::string key = getCntr()->GetDeprTpID();
  const HRESULT result = KXWriteInTransaction(*this, scope, [&]() -> HRESULT {
    PCol().AddPool(*getCntr());
    if (getCntr()->GetDesc().empty()) return S_OK;
    std::unique_ptr<CKXDeprTypePoolDescPCol> texts = MakeDescPCol(scope, key);
    if (!texts) return S_FALSE;  // the pool is stored without its text
    texts->AddText(*getCntr());
    return S_OK;
  });
  if (SUCCEEDED(result)) {
    Refresh();
    Goto(key);
  }
  return scope.SetReturnValue(result);
}

HRESULT CKXDeprTypePool::Update() {
  CLogBase<CReturnValue<long>> scope("CKXDeprTypePool::Update", GetLogContext(), false, S_OK);
  const std::string key = getCntr()->GetDeprTpID();
  const HRESULT result = KXWriteInTransaction(*this, scope, [&]() -> HRESULT {
    if (!PCol().ExistsPool(key)) return E_FAIL;
    std::unique_ptr<CKXDeprTypePoolDescPCol> texts = MakeDescPCol(scope, key);
    if (!texts) return S_FALSE;
    const CKXDeprTypePoolCntr& pool = *getCntr();
    if (texts->ExistsText(pool.GetLang(), pool.GetCountry())) {
      texts->UpdateText(pool);
    } else {
      texts->AddText(pool);
    }
    return S_OK;
  });
  if (SUCCEEDED(result)) {
    Refresh();
    Goto(key);
  }
  return scope.SetReturnValue(result);
}

HRESULT CKXDeprTypePool::Delete() {
  CLogBase<CReturnValue<long>> scope("CKXDeprTypePool::Delete", GetLogContext(), false, S_OK);
  const std::string key = getCntr()->GetDeprTpID();
  const HRESULT result = KXWriteInTransaction(*this, scope, [&]() -> HRESULT {
    std::unique_ptr<CKXDeprTypePoolDescPCol> texts = MakeDescPCol(scope, key);
    HRESULT step = S_OK;
    if (texts) {
      texts->RemoveAllTexts();
    } else {
      step = S_FALSE;  // the text rows stay
    }
    PCol().RemovePool(key);
    return step;
  });
  if (SUCCEEDED(result)) Refresh();
  return scope.SetReturnValue(result);
}
