/*
 * Keeps one current asset class in a container and, beside it, the area rows and labels of all
 * classes in memory, grouped by class code. Goto fills the container; the row getters then look up
 * the groups by the code it holds. Setters change memory alone until Add or Update writes the host
 * item, then the labels, then the area rows, in one transaction. Refresh reads both groups again
 * and so drops unsaved rows, which is why it follows the saves. At the end, a query outside the
 * class reads the stored determinations that Update compares with the rows in memory.
 */
#include "addon/config/asset_classes.h"

#include "addon/base/allocation.h"
#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/base/sql_names.h"
#include "addon/config/asset_class_collections.h"
#include "addon/config/asset_transaction_check.h"
#include "addon/config/config_messages.h"
#include "framework/languages.h"
#include "framework/nq_bstr.h"
#include "framework/persistence_exception.h"
#include "host/data/company.h"
#include "host/data/items.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "platform/com_error.h"

namespace {

// Items of this country get a tax type instead of VAT groups, see WriteItem.
constexpr const char* kCountryCanada = "CA";
// A class is in use while an asset names it (@KX_OAMD.U_ItemCode).
constexpr const char* kAssetTable = "@KX_OAMD";

template <class Key, class Value>
Value* FindEntry(TKXOrderedMap<Key, Value>& map, const Key& key) {
  // A linear search; the first entry with the key counts. The returned pointer leads into the map,
  // so it must not be used after an entry has been appended there.
  for (auto& [entryKey, value] : map) {
    if (entryKey == key) return &value;
  }
  return nullptr;
}

template <class Key, class Value>
const Value* FindEntry(const TKXOrderedMap<Key, Value>& map, const Key& key) {
  for (const auto& [entryKey, value] : map) {
    if (entryKey == key) return &value;
  }
  return nullptr;
}

// Replaces the entry of the key or appends one.
template <class Key, class Value>
void PutEntry(TKXOrderedMap<Key, Value>& map, const Key& key, const Value& value) {
  // An existing entry is overwritten where it stands, so the positions used by GetEvalParamsAt and
  // GetUserFieldAt don't shift; a new key goes to the end.
  if (Value* found = FindEntry(map, key)) {
    *found = value;
    return;
  }
  map.emplace_back(key, value);
}

// Groups the rows of a collection by class code: the rows of one class come one after the
// other (key order), each row is filed under its class and its own key.
template <class Row, class Map, class KeyOf>
void GroupRows(Persistence::CNQPersistentCollection& collection, Map& map, KeyOf keyOf,
               const CLogScope& scope, const char* rowName) {
  map.clear();
  std::string kept;
  Row row;
  for (HRESULT moved = collection.First(row); moved == S_OK; moved = collection.Next(row)) {
    // The test for an empty map covers a first row whose code equals the still empty `kept`;
    // without it back() would be called on an empty map. Rows (A,1), (A,2), (B,1) give two groups,
    // A with two rows and B with one. In the order A, B, A there would be two groups for A, and
    // FindEntry would see just the first.
    if (map.empty() || row.GetItemCode() != kept) {
      kept = row.GetItemCode();
      KXAllocate(scope, rowName,
                 [&] { map.emplace_back(kept, typename Map::value_type::second_type()); });
    }
    map.back().second.emplace_back(keyOf(row), row);
  }
  // Sets the collection back to its first row after the walk; the row read here is discarded.
  collection.First(row);
}

// The rows of a class by position; false and a cleared row out of range.
template <class Rows, class Row>
bool RowAt(const Rows* rows, int index, Row& row) {
  // A null `rows` means that the class has no group at all; it is treated like an index out of
  // range. The order of the tests matters, since size() needs a group.
  if (!rows || index < 0 || index >= static_cast<int>(rows->size())) {
    row.Clear();
    return false;
  }
  row.Assign((*rows)[static_cast<std::size_t>(index)].second);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CKXAssetClasses

CKXAssetClasses::CKXAssetClasses(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                 const CKXLanguage& language, const CKXCountry& country)
    : CNQBusinessObjectBrowser(company), language_(language), country_(country) {
  CLogBase<CReturnValue<void>> scope("CKXAssetClasses::CKXAssetClasses", GetLogContext(), false);
  // Must come before anything that uses Cntr() or PCol(): both cast to exactly the types created
  // here.
  KXAttachCollectionAndContainer(
      *this, scope, [&] { return std::make_unique<CKXAssetClassesPCol>(company); },
      [] { return std::make_unique<CKXAssetClassesCntr>(); });
  loadEvalParams();
  loadUserFields(language_);
}

CKXAssetClasses::~CKXAssetClasses() = default;

CKXAssetClassesCntr& CKXAssetClasses::Cntr() const {
  // The unchecked cast holds because the constructor attaches a CKXAssetClassesCntr; attaching
  // another type there would break it.
  return *static_cast<CKXAssetClassesCntr*>(getCntr());
}

CKXAssetClassesPCol& CKXAssetClasses::PCol() const {
  return *static_cast<CKXAssetClassesPCol*>(getPCol());
}

void CKXAssetClasses::loadEvalParams() {
  CLogBase<CReturnValue<void>> scope("CKXAssetClasses::loadEvalParams", GetLogContext(), false);
  // The old collection and groups go first. If the new load throws, the object is left without
  // area rows rather than with outdated ones.
  eval_params_pcol_.reset();
  eval_params_.clear();
  // None of the arguments sets a limit or a restriction, so one load brings the rows of all
  // classes, and moving to another class needs no further read.
  eval_params_pcol_ = KXMakeUnique<CKXAssetClassesPColEvalParams>(
      scope, "CKXAssetClassesPColEvalParams", GetCompany(), -1, -1, std::string(), -1);
  GroupRows<CKXAssetClassesCntrEvalParams>(
      *eval_params_pcol_, eval_params_,
      [](const CKXAssetClassesCntrEvalParams& row) { return row.GetDprArID(); }, scope,
      "TKXMapClassDeprAreas");
}

void CKXAssetClasses::loadUserFields(const CKXLanguage& language) {
  CLogBase<CReturnValue<void>> scope("CKXAssetClasses::loadUserFields", GetLogContext(), false);
  user_fields_pcol_.reset();
  user_fields_.clear();
  // Just the labels of the given language are in memory; those of other languages are out of reach
  // for the getters and for saveUserFields.
  user_fields_pcol_ = KXMakeUnique<CKXAssetClassesPColUserFields>(
      scope, "CKXAssetClassesPColUserFields", GetCompany(), language);
  GroupRows<CKXAssetClassesCntrUserFields>(
      *user_fields_pcol_, user_fields_,
      [](const CKXAssetClassesCntrUserFields& row) { return row.GetFieldID(); }, scope,
      "TKXMapClassUserFields");
}

bool CKXAssetClasses::FindInCollection(const std::string& code) {
  return PCol().FindClass(code, Cntr());
}

HRESULT CKXAssetClasses::Goto(const std::string& code) {
  CLogBase<CReturnValue<long>> scope("CKXAssetClasses::Goto", GetLogContext(), false, S_OK);
  bool found = false;
  const HRESULT thrown = KXCatchDataErrors(scope, [&] {
    found = FindInCollection(code);
    if (!found) {
      // The cached classes may be older than the one asked for, for instance right after an Add. A
      // miss therefore refreshes the collection and searches once more before the code counts as
      // unknown.
      PCol().Refresh(Cntr());
      found = FindInCollection(code);
    }
  });
  if (FAILED(thrown) || !found) {
    // Leaves no half-filled or earlier class as the current one. A data error returns its own
    // code, an unknown class E_FAIL.
    Cntr().Clear();
    return scope.SetReturnValue(FAILED(thrown) ? thrown : E_FAIL);
  }
  return scope.SetReturnValue(S_OK);
}

void CKXAssetClasses::GetData(CKXAssetClassesCntr& assetClass) const { assetClass.Assign(Cntr()); }

HRESULT CKXAssetClasses::SetData(const CKXAssetClassesCntr& assetClass) {
  // Changes memory alone, the item code included: from here on the row getters look for the rows
  // of the new code.
  Cntr().Assign(assetClass);
  return S_OK;
}

const std::string& CKXAssetClasses::GetItemCode() const { return Cntr().GetItemCode(); }
const std::string& CKXAssetClasses::GetItemName() const { return Cntr().GetItemName(); }
const std::string& CKXAssetClasses::GetShortName() const { return Cntr().GetItemNameShort(); }
int CKXAssetClasses::GetTypID() const { return Cntr().GetTypID(); }
const CNQCurrency& CKXAssetClasses::GetLVA() const { return Cntr().GetLVA(); }
const CNQCurrency& CKXAssetClasses::GetLVAFrom() const { return Cntr().GetLVAFrom(); }

HRESULT CKXAssetClasses::Refresh() {
  CLogBase<CReturnValue<long>> scope("CKXAssetClasses::Refresh", GetLogContext(), false, S_OK);
  // The returned result is that of the base's refresh; the two loads after it report through
  // exceptions. Rows set with SetEvalParams or SetUserField and not yet saved are lost here.
  const HRESULT result = CNQBusinessObjectBrowser::Refresh();
  loadEvalParams();
  loadUserFields(language_);
  return scope.SetReturnValue(result);
}

bool CKXAssetClasses::Exists(const std::string& code) { return PCol().Exists(code); }

HRESULT CKXAssetClasses::Add() {
  CLogBase<CReturnValue<long>> scope("CKXAssetClasses::Add", GetLogContext(), false, S_OK);
  // Copied, because Refresh and Goto below work on the container this code comes from.
  const std::string code = Cntr().GetItemCode();
  // A refused code ends here, before a transaction is opened.
  if (FAILED(
          KXCheckNewCode(*this, scope, kxmsg::kAssetClassExists, code, kCodeLength, Exists(code))))
    return scope.SetReturnValue(E_FAIL);
  const HRESULT result = KXWriteInTransaction(*this, scope, [&] {
    // The item comes first, then the rows that refer to it by code; a failed step skips the rest,
    // and its result goes back to the transaction helper.
    HRESULT step = PersistentItemAdd(Cntr());
    if (SUCCEEDED(step)) step = saveUserFields();
    if (SUCCEEDED(step)) step = saveEvalParams();
    if (SUCCEEDED(step)) {
      // Not before both saves: Refresh rebuilds the groups in memory from which they take their
      // rows. Goto then makes the new class the current one again.
      Refresh();
      Goto(code);
    }
    return step;
  });
  return scope.SetReturnValue(result);
}

HRESULT CKXAssetClasses::Update() {
  CLogBase<CReturnValue<long>> scope("CKXAssetClasses::Update", GetLogContext(), false, S_OK);
  // Clears an earlier message, so that an error read after this call belongs to this call.
  SetLastError(0, "");
  const std::string code = Cntr().GetItemCode();
  const HRESULT result = KXWriteInTransaction(*this, scope, [&] {
    // Checked before the first write and inside the transaction, so that a refusal leaves nothing
    // to undo.
    HRESULT step = RefuseDeterminationFixedByTransactions(scope);
    if (SUCCEEDED(step)) step = PersistentItemUpdate(Cntr());
    if (SUCCEEDED(step)) step = saveUserFields();
    if (SUCCEEDED(step)) step = saveEvalParams();
    return step;
  });
  // After a failure nothing is read again here, so the edited class and its rows stay in memory
  // for another try.
  if (SUCCEEDED(result)) {
    Refresh();
    Goto(code);
  }
  return scope.SetReturnValue(result);
}

// The determinations stored now, read in the save's transaction: another user's posting commits
// wholly before the check (and refuses the save) or after the save.
HRESULT CKXAssetClasses::RefuseDeterminationFixedByTransactions(const CLogScope& scope) {
  const std::string code = Cntr().GetItemCode();
  for (const auto& [area, stored] : KXStoredClassDeterminations(GetCompany(), code)) {
    CKXAssetClassesCntrEvalParams row;
    // An area without a row in memory can be passed over, because saveEvalParams doesn't delete or
    // change its stored row. With 3 stored for an area, a row in memory that names 3 is skipped
    // too, while one that names 5 goes on to the check.
    if (!GetEvalParams(area, row) || row.GetAcctDetn() == stored) continue;
    const std::string asset = CKXAssetTransaction(GetCompany(), code, area).AssetWithTransaction();
    // No asset of the class has a transaction in this area, so its determination may still change.
    if (asset.empty()) continue;
    // A separate copy for the lambda, since a structured binding can't be captured before C++20.
    const long areaId = area;
    // The message is built twice from the same values: in English for the log and in the user's
    // language for the last error.
    const auto text = [&](long language) {
      CNQBSTR formatted;
      formatted.Format(language, kxmsg::kDeterminationFixedByAsset, areaId, asset);
      return formatted.str();
    };
    scope.LogError("%s", text(nq::kLanguageEnglish));
    SetLastError(kxmsg::kDeterminationFixedByAsset, text(nq::kLanguageUser));
    // The first area that refuses ends the check; further areas aren't reported.
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CKXAssetClasses::Delete(LabelScope labels) {
  CLogBase<CReturnValue<long>> scope("CKXAssetClasses::Delete", GetLogContext(), false, S_OK);
  const std::string code = Cntr().GetItemCode();
  const HRESULT result = KXWriteInTransaction(*this, scope, [&] {
    // The reverse of Add: the dependent rows go first and the item last, so a class whose rows
    // could not be removed keeps its item.
    HRESULT step = DeleteEvalParams();
    if (SUCCEEDED(step)) step = DeleteUserFields(labels);
    if (SUCCEEDED(step)) step = PersistentItemDelete(code);
    return step;
  });
  // Drops the rows of the deleted class from the groups in memory as well.
  if (SUCCEEDED(result)) Refresh();
  return scope.SetReturnValue(result);
}

// --- rows in memory ---------------------------------------------------------------------------

int CKXAssetClasses::GetEvalParamsCount() const {
  // Counts the rows of the class whose code is in the container; a class without a group has 0.
  const auto* rows = FindEntry(eval_params_, Cntr().GetItemCode());
  return rows ? static_cast<int>(rows->size()) : 0;
}

bool CKXAssetClasses::GetEvalParamsAt(int index, CKXAssetClassesCntrEvalParams& row) const {
  return RowAt(FindEntry(eval_params_, Cntr().GetItemCode()), index, row);
}

bool CKXAssetClasses::GetEvalParams(int area, CKXAssetClassesCntrEvalParams& row) const {
  const auto* rows = FindEntry(eval_params_, Cntr().GetItemCode());
  const CKXAssetClassesCntrEvalParams* found = rows ? FindEntry(*rows, area) : nullptr;
  // Leaves the caller's row untouched on a miss, unlike GetEvalParamsAt, which clears it.
  if (!found) return false;
  row.Assign(*found);
  return true;
}

void CKXAssetClasses::SetEvalParams(const CKXAssetClassesCntrEvalParams& row) {
  // The row is filed under its own item code, which need not be that of the current class.
  // saveEvalParams writes the current class's rows, so a row of another class stays in memory
  // until that class is saved or a refresh drops it.
  auto* rows = FindEntry(eval_params_, row.GetItemCode());
  if (!rows) {
    eval_params_.emplace_back(row.GetItemCode(), TKXMapClassDeprAreas::value_type::second_type());
    rows = &eval_params_.back().second;
  }
  PutEntry(*rows, row.GetDprArID(), row);
}

bool CKXAssetClasses::hasEvalParams(const std::string& code, int area) const {
  // Looks for the given code, not for the current class, and in memory, so rows that aren't saved
  // yet count too.
  const auto* rows = FindEntry(eval_params_, code);
  return rows && FindEntry(*rows, area);
}

int CKXAssetClasses::GetUserFieldsCount() const {
  const auto* rows = FindEntry(user_fields_, Cntr().GetItemCode());
  return rows ? static_cast<int>(rows->size()) : 0;
}

bool CKXAssetClasses::GetUserFieldAt(int index, CKXAssetClassesCntrUserFields& row) const {
  return RowAt(FindEntry(user_fields_, Cntr().GetItemCode()), index, row);
}

void CKXAssetClasses::SetUserField(const CKXAssetClassesCntrUserFields& row) {
  auto* rows = FindEntry(user_fields_, row.GetItemCode());
  if (!rows) {
    user_fields_.emplace_back(row.GetItemCode(), TKXMapClassUserFields::value_type::second_type());
    rows = &user_fields_.back().second;
  }
  // Filed by field id without the language, as the group holds one language: a label set for the
  // same field replaces the one in memory.
  PutEntry(*rows, row.GetFieldID(), row);
}

HRESULT CKXAssetClasses::CreateCopy(bool rename) {
  CLogBase<CReturnValue<long>> scope("CKXAssetClasses::CreateCopy", GetLogContext(), false, S_OK);
  // Placeholder code under which the copied rows are filed until the copy gets a code of its own.
  static const std::string kCopyCode = "?";
  CKXAssetClassesCntr copy;
  copy.Assign(Cntr());
  // The source code has to be remembered, because SetData replaces the code in the container that
  // the look-ups start from.
  const std::string kept = copy.GetItemCode();
  if (rename) copy.SetItemCode(kCopyCode);
  SetData(copy);
  // Copies first: filing under "?" may move the kept class's rows in memory.
  if (const auto* rows = FindEntry(eval_params_, kept)) {
    const auto copied = *rows;
    // The loop takes each pair by value, so the new code goes into a copy and the source class
    // keeps its rows.
    for (auto [area, row] : copied) {
      row.SetItemCode(kCopyCode);
      SetEvalParams(row);
    }
  }
  if (const auto* rows = FindEntry(user_fields_, kept)) {
    // The same precaution as for the area rows: SetUserField may append a group and so invalidate
    // `rows`.
    const auto copied = *rows;
    for (auto [field, row] : copied) {
      row.SetItemCode(kCopyCode);
      SetUserField(row);
    }
  }
  return scope.GetReturnValue();
}

// --- rows in the database ---------------------------------------------------------------------

HRESULT CKXAssetClasses::saveEvalParams() {
  CLogBase<CReturnValue<long>> scope("CKXAssetClasses::saveEvalParams", GetLogContext(), false,
                                     S_OK);
  // Data errors become a result here, so that Add and Update can test the step like the others.
  return scope.SetReturnValue(KXCatchDataErrors(scope, [&] {
    CKXAssetClassesCntrEvalParams row;
    // Covers the current class alone. Rows that are stored but no longer in memory aren't deleted
    // by this loop.
    for (int i = 0; i < GetEvalParamsCount(); ++i) {
      if (!GetEvalParamsAt(i, row)) continue;
      // A row in memory may have been loaded or set as new, and nothing in it tells which, so the
      // table decides between changing and adding.
      if (eval_params_pcol_->Exists(row.GetItemCode(), row.GetDprArID())) {
        eval_params_pcol_->Update(row);
      } else {
        eval_params_pcol_->Add(row);
      }
    }
  }));
}

HRESULT CKXAssetClasses::saveUserFields() {
  CLogBase<CReturnValue<long>> scope("CKXAssetClasses::saveUserFields", GetLogContext(), false,
                                     S_OK);
  return scope.SetReturnValue(KXCatchDataErrors(scope, [&] {
    CKXAssetClassesCntrUserFields row;
    for (int i = 0; i < GetUserFieldsCount(); ++i) {
      if (!GetUserFieldAt(i, row)) continue;
      // The stored key includes the language, so a label that exists in another language only is
      // added rather than updated.
      if (user_fields_pcol_->Exists(row.GetItemCode(), row.GetFieldID(), row.GetLang())) {
        user_fields_pcol_->Update(row);
      } else {
        user_fields_pcol_->Add(row);
      }
    }
  }));
}

namespace {

// Removes rows of a class; any failure is E_FAIL with the class named in the log.
HRESULT RemoveClassRows(const CLogScope& scope, const std::string& code,
                        const std::function<void()>& remove) {
  // The handlers with an error code stand before the general one, so that the code reaches the
  // log. Exceptions of other types pass through to the caller.
  try {
    remove();
    return S_OK;
  } catch (const _com_error& error) {
    scope.LogError("COM error %d! Asset class=%s", error.Error(), code);
  } catch (const Persistence::CNQPersistenceException& error) {
    scope.LogError("Persistence error %d! Asset class=%s", error.GetErrorCode(), code);
  } catch (const std::exception& error) {
    scope.LogError("Error '%s'! Asset class=%s", error.what(), code);
  }
  return E_FAIL;
}

}  // namespace

HRESULT CKXAssetClasses::DeleteEvalParams() {
  CLogBase<CReturnValue<long>> scope("CKXAssetClasses::DeleteEvalParams", GetLogContext(), false,
                                     S_OK);
  const std::string code = Cntr().GetItemCode();
  return scope.SetReturnValue(
      RemoveClassRows(scope, code, [&] { eval_params_pcol_->RemoveByClass(code); }));
}

HRESULT CKXAssetClasses::DeleteUserFields(LabelScope labels) {
  CLogBase<CReturnValue<long>> scope("CKXAssetClasses::DeleteUserFields", GetLogContext(), false,
                                     S_OK);
  const std::string code = Cntr().GetItemCode();
  return scope.SetReturnValue(RemoveClassRows(scope, code, [&] {
    // Otherwise just the labels in this object's language go and those in other languages stay
    // stored.
    if (labels == LabelScope::kAllLanguages) {
      user_fields_pcol_->RemoveByClass(code);
    } else {
      user_fields_pcol_->RemoveByClass(code, language_);
    }
  }));
}

HRESULT CKXAssetClasses::ForEachClass(
    const CLogScope& scope, const std::function<void(const CKXAssetClassesCntr&)>& visit) {
  HRESULT moved = S_OK;
  const HRESULT thrown = KXCatchDataErrors(scope, [&] {
    // A container of its own for the walk, so the current class isn't overwritten. The position of
    // the class collection does move.
    CKXAssetClassesCntr assetClass;
    for (moved = PCol().First(assetClass); moved == S_OK && !PCol().Eof();
         moved = PCol().Next(assetClass)) {
      visit(assetClass);
    }
  });
  // An exception from a visit ends the walk as well, so the classes after the failing one aren't
  // visited.
  if (FAILED(thrown)) return thrown;
  // Running off the end is the normal finish, although the last move need not have returned S_OK.
  // A walk that stopped earlier gives the code of the move that stopped it.
  return PCol().Eof() ? S_OK : moved;
}

HRESULT CKXAssetClasses::AddDeprAreaForClass(int area) {
  CLogBase<CReturnValue<long>> scope("CKXAssetClasses::AddDeprAreaForClass", GetLogContext(), false,
                                     S_OK);
  return scope.SetReturnValue(ForEachClass(scope, [&](const CKXAssetClassesCntr& assetClass) {
    // Only the key is set; the other members keep what a new row starts with. The row goes
    // straight to the table and not into eval_params_, so it shows in memory after the next
    // Refresh.
    CKXAssetClassesCntrEvalParams row;
    row.SetItemCode(assetClass.GetItemCode());
    row.SetDprArID(area);
    eval_params_pcol_->Add(row);
  }));
}

HRESULT CKXAssetClasses::RemoveDeprAreaForClass(int area) {
  CLogBase<CReturnValue<long>> scope("CKXAssetClasses::RemoveDeprAreaForClass", GetLogContext(),
                                     false, S_OK);
  return scope.SetReturnValue(ForEachClass(scope, [&](const CKXAssetClassesCntr& assetClass) {
    // Not each class need have a row for the area; those without one are passed over. As with
    // adding, the groups in memory keep the old row until a Refresh.
    if (eval_params_pcol_->Exists(assetClass.GetItemCode(), area)) {
      eval_params_pcol_->Remove(assetClass.GetItemCode(), area);
    }
  }));
}

namespace {

// Whether an asset names the class: at most one row of the asset table is read.
class CKXClassAssetsPCol : public Persistence::CNQPersistentCollectionProxy {
 public:
  CKXClassAssetsPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                     const std::string& code) {
    Connect(company, kAssetTable, true);
    SetCorrelationName("A");
    SetKeysOnly(true);
    // One row settles the question, however many assets the class has; the limit must be set
    // before Load.
    SetMaxRecordCount(1);
    std::unique_ptr<Persistence::CConditions> conditions =
        GetConditionsFromKeyFields(Persistence::TyFieldValues{{"U_ItemCode", _variant_t(code)}});
    Load({"U_AsstNum"}, conditions.get());
    Persistence::CConditions::Remove(conditions);
  }
  // Both mappings are empty because callers ask for the record count and don't read or write a
  // row.
  void MapToContainer(const Persistence::TyFieldValues&, Persistence::CNQValueContainer&) override {
  }
  void ContainerToMap(const Persistence::CNQValueContainer&,
                      Persistence::TyFieldValues& values) override {
    values.clear();
  }
};

}  // namespace

bool CKXAssetClasses::hasAssignmentAssets() {
  CLogBase<CReturnValue<void>> scope("CKXAssetClasses::hasAssignmentAssets", GetLogContext(),
                                     false);
  // A new collection per call, so the answer reflects the assets at this moment and not those at
  // the last Refresh.
  CKXClassAssetsPCol assets(GetCompany(), Cntr().GetItemCode());
  return assets.GetRecordCount() > 0;
}

// --- the host item ----------------------------------------------------------------------------

void CKXAssetClasses::ReadHostLastError(const CLogScope* scope) {
  const QELtvbsCOM::ICompany& company = *GetCompany();
  // Has to run directly after the failed host call, since a later call to the host could replace
  // its error. Without a scope the error is kept but not logged.
  SetLastError(company.LastErrorCode(), company.LastErrorText());
  if (scope) {
    scope->LogError("RQ-API: ErrNo=%d, ErrMsg=%s.", company.LastErrorCode(),
                    company.LastErrorText());
  }
}

std::shared_ptr<QELtvbsCOM::IItems> CKXAssetClasses::ItemMaster(const CLogScope* scope) {
  // On failure the caller gets null, with the host's error already stored, and has just to return.
  auto items = GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IItems>(QELtvbsCOM::oItems);
  if (!items) {
    if (scope) scope->LogError("GetBusinessObject(QELtvbsCOM::oItems) failed.");
    ReadHostLastError(scope);
  }
  return items;
}

HRESULT CKXAssetClasses::WriteItem(const CLogScope& scope, const CKXAssetClassesCntr& assetClass,
                                   bool adding) {
  std::shared_ptr<QELtvbsCOM::IItems> item = ItemMaster(&scope);
  if (!item) return E_FAIL;
  // An update first loads the existing item, so that properties not assigned below keep their
  // stored values.
  if (!adding && !item->GetByKey(assetClass.GetItemCode())) {
    scope.LogError("Asset class %s not found!", assetClass.GetItemCode());
    return E_FAIL;
  }
  // The code is the item's key, so it is set for a new item only; an existing one was found by it.
  if (adding) item->ItemCode = assetClass.GetItemCode();
  item->ItemName = assetClass.GetItemName();
  item->ForeignName = assetClass.GetFrgnName();
  item->ItemsGroupCode = assetClass.GetItmsGrpCod();
  // In Canada the VAT groups aren't written. A new item starts with the tax type tNO, and an
  // update leaves the type as it is.
  if (country_.str() == kCountryCanada) {
    if (adding) item->TaxType = QELtvbsCOM::tNO;
  } else {
    item->SalesVatGroup = assetClass.GetVatGourpSa();
    item->PurchaseVatGroup = assetClass.GetVatGroupPu();
  }
  // Reaching a user field by name can throw; any exception ends the write before Add or Update, so
  // no item is stored without its asset fields.
  try {
    QELtvbsCOM::IUserFields& fields = item->UserFields();
    fields.Item("U_KX_IsFA").SetValue(_variant_t(BoolToYesNo(assetClass.GetIsFA())));
    // The type id is handed over as text, whereas the number id goes as a number and the amounts
    // as doubles.
    fields.Item("U_KX_TypID").SetValue(_variant_t(std::to_string(assetClass.GetTypID())));
    fields.Item("U_KX_NumID").SetValue(_variant_t(assetClass.GetNumID()));
    fields.Item("U_KX_LVAFrom").SetValue(_variant_t(assetClass.GetLVAFrom().ToDouble()));
    fields.Item("U_KX_LVA").SetValue(_variant_t(assetClass.GetLVA().ToDouble()));
  } catch (...) {
    scope.LogError("Access to Items UDF failed!");
    return E_FAIL;
  }
  // The host reports failure through a value other than 0 and not by throwing; the reason is then
  // fetched by ReadHostLastError.
  if ((adding ? item->Add() : item->Update()) != 0) {
    scope.LogError(adding ? "Add failed." : "Update failed.");
    ReadHostLastError(&scope);
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CKXAssetClasses::PersistentItemAdd(const CKXAssetClassesCntr& assetClass) {
  CLogBase<CReturnValue<long>> scope("CKXAssetClasses::PersistentItemAdd", GetLogContext(), false,
                                     S_OK);
  return scope.SetReturnValue(WriteItem(scope, assetClass, true));
}

HRESULT CKXAssetClasses::PersistentItemUpdate(const CKXAssetClassesCntr& assetClass) {
  CLogBase<CReturnValue<long>> scope("CKXAssetClasses::PersistentItemUpdate", GetLogContext(),
                                     false, S_OK);
  return scope.SetReturnValue(WriteItem(scope, assetClass, false));
}

HRESULT CKXAssetClasses::PersistentItemDelete(const std::string& code) {
  CLogBase<CReturnValue<long>> scope("CKXAssetClasses::PersistentItemDelete", GetLogContext(),
                                     false, S_OK);
  std::shared_ptr<QELtvbsCOM::IItems> item = ItemMaster(&scope);
  if (!item) return scope.SetReturnValue(E_FAIL);
  // Remove works on the item loaded in the object, so the class has to be found by its key first.
  if (!item->GetByKey(code)) {
    scope.LogError("Asset class %s not found!", code);
    return scope.SetReturnValue(E_FAIL);
  }
  if (item->Remove() != 0) {
    scope.LogError("Delete failed.");
    ReadHostLastError(&scope);
    return scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

bool CKXAssetClasses::checkItemSubCount() {
  CLogBase<CReturnValue<void>> scope("CKXAssetClasses::checkItemSubCount", GetLogContext(), false);
  try {
    // No scope is passed, so a missing item object isn't logged; this and any exception simply
    // answer false.
    std::shared_ptr<QELtvbsCOM::IItems> item = ItemMaster(nullptr);
    if (!item || !item->GetByKey(Cntr().GetItemCode())) return false;
    // True from the second warehouse row on: a count of 1 gives false, a count of 2 true.
    return item->WhsInfo().Count() > 1;
  } catch (...) {
    return false;
  }
}

std::vector<std::pair<int, int>> KXStoredClassDeterminations(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& classCode) {
  const int server = company->DbServerType();
  // Reads the table directly instead of the rows in memory, which may already hold the user's
  // changes. Names and quoting follow the server type.
  const std::string sql = "SELECT " + KXSqlColumnName(server, "U_DprArID") + ", " +
                          KXSqlColumnName(server, "U_AcctDetn") + " FROM " +
                          KXSqlTableName(server, "@KX_CCLSDPA") + " WHERE " +
                          KXSqlColumnName(server, "U_ItemCode") + " = " +
                          host::data::QuoteSqlTextFor(classCode, server);
  auto rows = company->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  // Throws instead of returning an empty list, which the caller would take for a class without
  // stored determinations and let the save go on.
  if (!rows) throw _com_error(E_FAIL, "No recordset");
  std::vector<std::pair<int, int>> stored;
  // Field 0 is the area and field 1 the determination, in the order of the SELECT above; the two
  // must be changed together. The query sorts nothing, so callers can't count on an order of
  // areas.
  for (rows->DoQueryForward(sql); !rows->EoF(); rows->MoveNext())
    stored.emplace_back(static_cast<int>(rows->FieldValue(0).ToLong()),
                        static_cast<int>(rows->FieldValue(1).ToLong()));
  return stored;
}
