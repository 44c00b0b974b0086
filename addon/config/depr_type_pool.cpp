#include "addon/config/depr_type_pool.h"

#include "addon/base/allocation.h"
#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/config/field_values.h"
#include "addon/config/text_join.h"
#include "framework/conditions.h"
#include "framework/log.h"
#include "platform/com_error.h"

using Persistence::CConditions;
using Persistence::CNQValueContainer;
using Persistence::TyFieldValues;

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

void CKXDeprTypePoolPCol::MapToContainer(const TyFieldValues& values,
                                         CNQValueContainer& container) {
  auto& pool = static_cast<CKXDeprTypePoolCntr&>(container);
  pool.SetDeprTpID(KXTextOf(GetValue(values, "U_DeprTpID")));
  pool.SetLang(KXTextOf(GetValue(values, "T.U_Lang")));
  pool.SetCountry(KXTextOf(GetValue(values, "T.U_Country")));
  pool.SetDesc(KXTextOf(GetValue(values, "T.U_Desc")));
}

void CKXDeprTypePoolPCol::ContainerToMap(const CNQValueContainer& container,
                                         TyFieldValues& values) {
  values.clear();
  values["U_DeprTpID"] =
      _variant_t(static_cast<const CKXDeprTypePoolCntr&>(container).GetDeprTpID());
}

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

CKXDeprTypePoolDescPCol::CKXDeprTypePoolDescPCol(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& poolId)
    : CKXTextRowsPCol(company, "@KX_CPOL1", "U_DeprTpID", _variant_t(poolId)) {}

CKXDeprTypePoolDescPCol::~CKXDeprTypePoolDescPCol() = default;

void CKXDeprTypePoolDescPCol::MapToContainer(const TyFieldValues& values,
                                             CNQValueContainer& container) {
  auto& pool = static_cast<CKXDeprTypePoolCntr&>(container);
  pool.SetDeprTpID(KXTextOf(GetValue(values, "U_DeprTpID")));
  pool.SetLang(KXTextOf(GetValue(values, "U_Lang")));
  pool.SetCountry(KXTextOf(GetValue(values, "U_Country")));
  pool.SetDesc(KXTextOf(GetValue(values, "U_Desc")));
}

void CKXDeprTypePoolDescPCol::ContainerToMap(const CNQValueContainer& container,
                                             TyFieldValues& values) {
  const auto& pool = static_cast<const CKXDeprTypePoolCntr&>(container);
  values.clear();
  values["U_DeprTpID"] = _variant_t(pool.GetDeprTpID());
  values["U_Lang"] = _variant_t(pool.GetLang());
  values["U_Country"] = _variant_t(pool.GetCountry());
  values["U_Desc"] = _variant_t(pool.GetDesc());
}

bool CKXDeprTypePoolDescPCol::FindText(const std::string& lang, const std::string& country,
                                       CKXDeprTypePoolCntr& pool) {
  pool.Clear();
  return Find(KeyOf(lang, country), pool);
}

bool CKXDeprTypePoolDescPCol::ExistsText(const std::string& lang, const std::string& country) {
  return Exists(KeyOf(lang, country));
}

void CKXDeprTypePoolDescPCol::AddText(const CKXDeprTypePoolCntr& pool) { Add(pool); }

void CKXDeprTypePoolDescPCol::UpdateText(const CKXDeprTypePoolCntr& pool) {
  Update(KeyOf(pool.GetLang(), pool.GetCountry()), pool);
}

void CKXDeprTypePoolDescPCol::RemoveText(const std::string& lang, const std::string& country) {
  Remove(KeyOf(lang, country));
}

void CKXDeprTypePoolDescPCol::RemoveAllTexts() { RemoveAllRows(); }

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
