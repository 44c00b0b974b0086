// The business object of a configuration table whose records have their descriptions in text
// rows per language and country: the depreciation types (@KX_CDPT, @KX_CDPT1) and the type
// pools (@KX_CPOL, @KX_CPOL1). `Row` is the record's container (its id read by `kId`), `Rows`
// the collection of all records with their text row of one language and country, `Texts` the
// text rows of one record.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "addon/base/allocation.h"
#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/config/language_country.h"
#include "framework/business_object.h"
#include "framework/log.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

template <class Row, class Rows, class Texts, auto kId>
class TKXTextRecordBrowser : public Persistence::CNQBusinessObjectBrowser {
 public:
  ~TKXTextRecordBrowser() override = default;

  Row* getCntr() const { return static_cast<Row*>(CNQBusinessObjectBrowser::getCntr()); }
  void GetData(Row& row) const { row.Assign(*getCntr()); }
  HRESULT SetData(const Row& row) {
    CLogBase<CReturnValue<long>> scope(Routine("SetData"), GetLogContext(), false, S_OK);
    getCntr()->Assign(row);
    return scope.GetReturnValue();
  }
  // Makes the record current; E_FAIL (record cleared) when there is none.
  HRESULT Goto(const std::string& id) {
    CLogBase<CReturnValue<long>> scope(Routine("Goto"), GetLogContext(), false, S_OK);
    bool found = false;
    const HRESULT thrown =
        KXCatchDataErrors(scope, [&] { found = PCol().FindRecord(id, *getCntr()); });
    if (FAILED(thrown) || !found) {
      getCntr()->Clear();
      return scope.SetReturnValue(FAILED(thrown) ? thrown : E_FAIL);
    }
    return scope.GetReturnValue();
  }
  HRESULT Refresh() {
    CLogBase<CReturnValue<long>> scope(Routine("Refresh"), GetLogContext(), false, S_OK);
    return scope.SetReturnValue(CNQBusinessObjectBrowser::Refresh());
  }
  bool Exists(const std::string& id) { return PCol().ExistsRecord(id); }

  // Each one transaction with the record's text rows; afterwards the current record shows the
  // record as read back. Add writes a text row only for a description (a refused id writes
  // nothing); Update stores the record (StoreRecord) and writes its text row (WriteText);
  // Delete removes every text row and the record, unless the record is in use.
  HRESULT Add() {
    CLogBase<CReturnValue<long>> scope(Routine("Add"), GetLogContext(), false, S_OK);
    const std::string key = Id();
    if (FAILED(CheckNewId(scope, key)) || FAILED(CheckRecord(scope))) {
      return scope.SetReturnValue(E_FAIL);
    }
    const auto addText = [&](Texts& texts) { texts.AddText(*getCntr()); };
    return WriteWithText(
        scope, key,
        [&] {
          PCol().AddRecord(*getCntr());
          return S_OK;
        },
        getCntr()->GetDesc().empty() ? TextStep() : addText);
  }
  HRESULT Update() {
    CLogBase<CReturnValue<long>> scope(Routine("Update"), GetLogContext(), false, S_OK);
    BeforeUpdate();
    if (FAILED(CheckRecord(scope))) return scope.SetReturnValue(E_FAIL);
    const std::string key = Id();
    return WriteWithText(
        scope, key, [&] { return StoreRecord(key); }, [&](Texts& texts) { WriteText(texts); });
  }
  HRESULT Delete() {
    CLogBase<CReturnValue<long>> scope(Routine("Delete"), GetLogContext(), false, S_OK);
    const std::string key = Id();
    const HRESULT result = KXWriteInTransaction(*this, scope, [&]() -> HRESULT {
      if (IsInUse(scope)) return E_FAIL;
      std::unique_ptr<Texts> texts = MakeDescPCol(scope, key);
      HRESULT step = S_OK;
      if (texts) {
        texts->RemoveAllTexts();
      } else {
        step = S_FALSE;  // the text rows stay
      }
      PCol().RemoveRecord(key);
      return step;
    });
    if (SUCCEEDED(result)) Refresh();
    return scope.SetReturnValue(result);
  }

 protected:
  // Loads all records; `name` is the class's name in the log, `rowsName` and `rowName` name its
  // parts in "Out of memory: <part>", thrown as _com_error(E_OUTOFMEMORY).
  TKXTextRecordBrowser(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                       const CKXLanguage& language, const CKXCountry& country, const char* name,
                       const char* rowsName, const char* rowName)
      : CNQBusinessObjectBrowser(company), name_(name) {
    CLogBase<CReturnValue<void>> scope(Routine(name), GetLogContext(), false);
    std::unique_ptr<Rows> collection =
        KXMakeUnique<Rows>(scope, rowsName, company, language, country);
    std::unique_ptr<Row> container = KXMakeUnique<Row>(scope, rowName);
    container->Clear();
    setPCol(std::move(collection));
    setCntr(std::move(container));
  }

  Rows& PCol() const { return *static_cast<Rows*>(getPCol()); }
  std::string Id() const { return (getCntr()->*kId)(); }

  // The refusal of a new record's id before Add writes (logged in the scope); S_OK by default.
  virtual HRESULT CheckNewId(const CLogScope& /*scope*/, const std::string& /*id*/) { return S_OK; }
  // Before Update's transaction.
  virtual void BeforeUpdate() {}
  // The refusal of the record's values before Add or Update writes (logged in the scope, the
  // object's last error set); S_OK by default.
  virtual HRESULT CheckRecord(const CLogScope& /*scope*/) { return S_OK; }
  // Update's write of the record row: S_OK, or a failure that ends the write.
  virtual HRESULT StoreRecord(const std::string& id) = 0;
  // Update's write of the text row of the record's language and country.
  virtual void WriteText(Texts& texts) {
    const Row& row = *getCntr();
    if (texts.ExistsText(row.GetLang(), row.GetCountry())) {
      texts.UpdateText(row);
    } else {
      texts.AddText(row);
    }
  }
  // Whether Delete is refused (logged in the scope); false by default.
  virtual bool IsInUse(const CLogScope& /*scope*/) { return false; }

 private:
  using TextStep = std::function<void(Texts&)>;

  std::string Routine(const char* routine) const { return name_ + "::" + routine; }
  // The transaction of Add and Update: the record row (a failure ends it), then the text row
  // when there is a text step (a text collection that cannot be made leaves the record stored
  // without it: S_FALSE); the record is read back after a write that went through.
  HRESULT WriteWithText(CLogBase<CReturnValue<long>>& scope, const std::string& key,
                        const std::function<HRESULT()>& storeRecord, const TextStep& writeText) {
    const HRESULT result = KXWriteInTransaction(*this, scope, [&]() -> HRESULT {
      const HRESULT stored = storeRecord();
      if (FAILED(stored) || !writeText) return stored;
      std::unique_ptr<Texts> texts = MakeDescPCol(scope, key);
      if (!texts) return S_FALSE;
      writeText(*texts);
      return S_OK;
    });
    if (SUCCEEDED(result)) {
      Refresh();
      Goto(key);
    }
    return scope.SetReturnValue(result);
  }
  // A description collection of the record, or null after "Out of memory: pCol" was logged.
  std::unique_ptr<Texts> MakeDescPCol(const CLogScope& scope, const std::string& id) {
    std::unique_ptr<Texts> descriptions;
    KXTryAllocate(scope, "pCol", [&] { descriptions = std::make_unique<Texts>(GetCompany(), id); });
    return descriptions;
  }

  std::string name_;
};
