/*
 * Reads and writes special-depreciation pools, whose rows carry nothing but an id, together with
 * their texts from a second table. One collection lists the pools with the text of one language
 * and country joined in; another holds the text rows of a single pool. The browser class combines
 * both through its base, which calls back into StoreRecord. Every single-record operation finds
 * its row by U_DeprTpID.
 */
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
  // The correlation name and the text join are set up before Load, because the field list reads
  // the texts from the joined row as T. columns. The country is passed as well as the language, so
  // the join uses both.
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

// The first entry has to remain the id column: the field list of the text rows below is built from
// kPoolFields[0].
KXFieldList<CKXDeprTypePoolCntr> CKXDeprTypePoolPCol::Fields() const { return kPoolFields; }

// The record is cleared first, so a caller that reuses one object does not see the values of an
// earlier pool when the id is not found.
bool CKXDeprTypePoolPCol::FindRecord(const std::string& id, CKXDeprTypePoolCntr& pool) {
  pool.Clear();
  return Find({{"U_DeprTpID", _variant_t(id)}}, pool);
}

bool CKXDeprTypePoolPCol::ExistsRecord(const std::string& id) {
  return Exists({{"U_DeprTpID", _variant_t(id)}});
}

void CKXDeprTypePoolPCol::AddRecord(const CKXDeprTypePoolCntr& pool) { Add(pool); }

// The row is looked up by the id in the record itself, and that id is also the only column
// written. A pool therefore cannot be renamed this way: a changed id would look for a different
// row.
void CKXDeprTypePoolPCol::UpdateRecord(const CKXDeprTypePoolCntr& pool) {
  Update({{"U_DeprTpID", _variant_t(pool.GetDeprTpID())}}, pool);
}

void CKXDeprTypePoolPCol::RemoveRecord(const std::string& id) {
  Remove({{"U_DeprTpID", _variant_t(id)}});
}

// ---------------------------------------------------------------------------------------------
// CKXDeprTypePoolDescPCol

namespace {

// The text rows name the record by the id column of its own list.
constexpr auto kPoolTextFields = KXTextRowFields<PoolRow>(kPoolFields[0]);

}  // namespace

// The pool id is passed as the key value, so the collection is bound to one pool for its lifetime;
// another pool needs another collection.
CKXDeprTypePoolDescPCol::CKXDeprTypePoolDescPCol(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& poolId)
    : TKXTextRowsPCol(company, "@KX_CPOL1", kPoolTextFields, _variant_t(poolId)) {}

// ---------------------------------------------------------------------------------------------
// CKXDeprTypePool

CKXDeprTypePool::CKXDeprTypePool(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                 const CKXLanguage& language, const CKXCountry& country)
    : TKXTextRecordBrowser(company, language, country, "CKXDeprTypePool", "CKXDeprTypePoolPCol",
                           "CKXDeprTypePoolCntr") {}

CKXDeprTypePool::~CKXDeprTypePool() = default;

// The pool row has no column besides its id, so there is nothing to write and the call only checks
// that the row exists. An unknown id gives E_FAIL and no new row is made.
HRESULT CKXDeprTypePool::StoreRecord(const std::string& id) {
  return PCol().ExistsRecord(id) ? S_OK : E_FAIL;
}
