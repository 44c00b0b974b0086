/*
 * Keeps the add-on's own table of fiscal years and fills it from the host's years. CKXFiscalYears
 * works on one current row held in its container: lookups and moves load that row, the getters
 * read it, and Add and Update write it. Writes pass through a common transaction wrapper, and
 * reads turn data errors into result codes. Because lookups share the container, a search by date
 * or neighbour also changes which year is current. SyncWithHMX compares first and opens a
 * transaction only when a year seems to be missing.
 */
#include "addon/hostdata/addon_fiscal_years.h"

#include <memory>
#include <string>

#include "addon/base/allocation.h"
#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/base/stored_row.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "framework/persistence_exception.h"

using HmxUtilities::CboFisYear;
using HmxUtilities::CboFisYears;
using Persistence::TyFieldValues;

namespace {

constexpr const char* kTable = "@KX_OFPR";

TyFieldValues KeyOf(const std::string& fisYear) { return {{"U_FisYear", _variant_t(fisYear)}}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// CKXFiscalYearsCntr

void CKXFiscalYearsCntr::Clear() {
  // An empty year code marks a container that holds no year; ReadYear compares this code to decide
  // whether it must read the table.
  fis_year_.clear();
  date_from_ = CNQDateTime(0.0);
  date_to_ = CNQDateTime(0.0);
  open_ = false;
  year_chng_ = false;
  change_to_.clear();
  post_prd_ = 0;
}

// ---------------------------------------------------------------------------------------------
// CKXFiscalYearsPCol

CKXFiscalYearsPCol::CKXFiscalYearsPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  Connect(company, kTable, true);
  SetCorrelationName("A");
  SetKeysOnly(false);
  // Sorting by start date makes First and Next walk the years in time order.
  SetSortFields("U_DateFrom", Persistence::nqSortAscending);
  Load({"U_FisYear"}, nullptr);
}

CKXFiscalYearsPCol::~CKXFiscalYearsPCol() = default;

namespace {

using YearRow = CKXFiscalYearsCntr;
using YearFields = KXFields<YearRow>;
// Ties each column to the getter and setter its value passes through. A new stored field needs an
// entry here and a reset in Clear.
constexpr YearFields::Field kYearFields[] = {
    YearFields::Column<KXText, &YearRow::GetFisYear, &YearRow::SetFisYear>("U_FisYear"),
    YearFields::Column<KXOleDate, &YearRow::GetDateFrom, &YearRow::SetDateFrom>("U_DateFrom"),
    YearFields::Column<KXOleDate, &YearRow::GetDateTo, &YearRow::SetDateTo>("U_DateTo"),
    YearFields::Column<KXYesNo, &YearRow::GetOpen, &YearRow::SetOpen>("U_Open"),
    YearFields::Column<KXYesNo, &YearRow::GetYearChng, &YearRow::SetYearChng>("U_YearChng"),
    YearFields::Column<KXText, &YearRow::GetChangeTo, &YearRow::SetChangeTo>("U_ChangeTo"),
    YearFields::Column<KXInt, &YearRow::GetPostPrd, &YearRow::SetPostPrd>("U_PostPrd"),
};

}  // namespace

KXFieldList<CKXFiscalYearsCntr> CKXFiscalYearsPCol::Fields() const { return kYearFields; }

bool CKXFiscalYearsPCol::Find(const std::string& fisYear, CKXFiscalYearsCntr& year) {
  // Emptied first, so a year that is not found does not leave the values of an earlier one behind.
  year.Clear();
  return Find(KeyOf(fisYear), year);
}

bool CKXFiscalYearsPCol::Exists(const std::string& fisYear) { return Exists(KeyOf(fisYear)); }

void CKXFiscalYearsPCol::Update(const CKXFiscalYearsCntr& year) {
  Update(KeyOf(year.GetFisYear()), year);
}

void CKXFiscalYearsPCol::Remove(const std::string& fisYear) { Remove(KeyOf(fisYear)); }

// ---------------------------------------------------------------------------------------------
// CKXFiscalYears

CKXFiscalYears::CKXFiscalYears(const std::shared_ptr<QELtvbsCOM::ICompany>& company)
    : CNQBusinessObjectBrowser(company) {
  CLogBase<CReturnValue<void>> scope("CKXFiscalYears::CKXFiscalYears", GetLogContext(), false);
  // The casts in getCntr and PCol rely on exactly these two types being attached here.
  KXAttachCollectionAndContainer(
      *this, scope, [&] { return std::make_unique<CKXFiscalYearsPCol>(company); },
      [] { return std::make_unique<CKXFiscalYearsCntr>(); });
}

CKXFiscalYears::~CKXFiscalYears() = default;

CKXFiscalYearsCntr* CKXFiscalYears::getCntr() const {
  return static_cast<CKXFiscalYearsCntr*>(CNQBusinessObjectBrowser::getCntr());
}

CKXFiscalYearsPCol& CKXFiscalYears::PCol() const {
  return *static_cast<CKXFiscalYearsPCol*>(getPCol());
}

void CKXFiscalYears::GetData(CKXFiscalYearsCntr& year) const {
  CLogBase<CReturnValue<void>> scope("CKXFiscalYears::GetData", GetLogContext(), false);
  year.Assign(*getCntr());
}

HRESULT CKXFiscalYears::SetData(const CKXFiscalYearsCntr& year) {
  CLogBase<CReturnValue<long>> scope("CKXFiscalYears::SetData", GetLogContext(), false, S_OK);
  // Changes the row in memory only; the table sees it with the next Add or Update.
  getCntr()->Assign(year);
  return scope.GetReturnValue();
}

// Makes the year current and tells three outcomes apart: S_OK when found, S_FALSE when the table
// lacks it, and a failure code when the table could not be read. A year that is already current is
// not read again, so a caller that needs the stored values must clear the container first.
HRESULT CKXFiscalYears::ReadYear(const CLogScope& scope, const std::string& fisYear) {
  if (getCntr()->GetFisYear() == fisYear) return S_OK;
  bool found = false;
  const HRESULT thrown =
      KXCatchDataErrors(scope, [&] { found = PCol().Find(fisYear, *getCntr()); });
  // A failed lookup may not leave a row that later getters would take for the wanted year.
  if (FAILED(thrown) || !found) getCntr()->Clear();
  if (FAILED(thrown)) return thrown;
  return found ? S_OK : S_FALSE;
}

HRESULT CKXFiscalYears::Goto(const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXFiscalYears::Goto", GetLogContext(), false, S_OK);
  const HRESULT read = ReadYear(scope, fisYear);
  // S_FALSE would pass a SUCCEEDED check, so a missing year becomes a real failure for callers.
  return scope.SetReturnValue(read == S_FALSE ? E_FAIL : read);
}

HRESULT CKXFiscalYears::GetNextYear(const std::string& fisYear, std::string& next) {
  CLogBase<CReturnValue<long>> scope("CKXFiscalYears::GetNextYear", GetLogContext(), false, S_OK);
  next.clear();
  if (FAILED(Goto(fisYear))) return scope.SetReturnValue(E_FAIL);
  // A successor recorded in the row wins over the search by date.
  next = GetChangeTo();
  if (next.empty()) {
    CNQDateTime target = GetDateTo();
    target.AddDays(1);
    // The successor starts the day after this year ends: for an end on 31 December 2023 the loop
    // looks for a start on 1 January 2024. The target is computed before the loop, as each move
    // replaces the current row.
    for (HRESULT moved = First(); moved == S_OK; moved = Next()) {
      if (GetDateFrom() == target) {
        next = GetFisYear();
        break;
      }
    }
  }
  if (next.empty()) {
    scope.LogError("No subsequent fiscal year of year %s found!", fisYear);
    return scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

HRESULT CKXFiscalYears::GetPreviousYear(const std::string& fisYear, std::string& previous) {
  CLogBase<CReturnValue<long>> scope("CKXFiscalYears::GetPreviousYear", GetLogContext(), false,
                                     S_OK);
  previous.clear();
  if (FAILED(Goto(fisYear))) return scope.SetReturnValue(E_FAIL);
  CNQDateTime target = GetDateFrom();
  target.AddDays(-1);
  // Mirrors GetNextYear by date alone: a year starting on 1 January 2024 needs one that ends on 31
  // December 2023. A gap between the years means that no previous year is found.
  for (HRESULT moved = First(); moved == S_OK; moved = Next()) {
    if (GetDateTo() == target) {
      previous = GetFisYear();
      break;
    }
  }
  if (previous.empty()) {
    scope.LogError("No previous fiscal year of year %s found!", fisYear);
    return scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

HRESULT CKXFiscalYears::FindYearByDate(const CNQDateTime& date, std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXFiscalYears::FindYearByDate", GetLogContext(), false,
                                     S_OK);
  for (HRESULT moved = First(); moved == S_OK; moved = Next()) {
    // Both ends belong to the year. The year found stays current; without a match the caller's
    // string is left untouched.
    if (GetDateFrom() <= date && date <= GetDateTo()) {
      fisYear = GetFisYear();
      return scope.GetReturnValue();
    }
  }
  return scope.SetReturnValue(E_FAIL);
}

HRESULT CKXFiscalYears::Refresh() {
  CLogBase<CReturnValue<long>> scope("CKXFiscalYears::Refresh", GetLogContext(), false, S_OK);
  try {
    CNQBusinessObjectBrowser::Refresh();
  } catch (const Persistence::CNQPersistenceException& error) {
    // A persistence error is only logged and the result stays S_OK, so callers cannot learn of it
    // here; other exceptions pass through.
    scope.LogInfo("CNQPersistenceException: %s (%d)", error.GetErrorString(), error.GetErrorCode());
  }
  return scope.GetReturnValue();
}

// Runs a write in a transaction and, if asked, reads the row back. Data errors and unknown
// exceptions both end as E_FAIL, while a code returned by the write itself, such as
// KX_E_CHANGED_MEANWHILE, reaches the caller unchanged.
HRESULT CKXFiscalYears::Write(const CLogScope& scope, bool refresh,
                              const std::function<HRESULT()>& write) {
  // Remembered now, because the reload below clears the container that holds it.
  const std::string fisYear = GetFisYear();
  const HRESULT result = KXWriteInTransaction(*this, scope, [&]() -> HRESULT {
    HRESULT written = S_OK;
    HRESULT thrown = S_OK;
    try {
      thrown = KXCatchDataErrors(scope, [&] { written = write(); });
    } catch (...) {
      scope.LogError("Unknown error");
      return E_FAIL;
    }
    return FAILED(thrown) ? E_FAIL : written;
  });
  // The reload runs after the transaction wrapper has returned, and its outcome does not alter the
  // result of the write.
  if (SUCCEEDED(result) && refresh) {
    Refresh();
    getCntr()->Clear();  // read the stored row, not the one in memory
    Goto(fisYear);
  }
  return result;
}

HRESULT CKXFiscalYears::Add(bool refresh) {
  CLogBase<CReturnValue<long>> scope("CKXFiscalYears::Add", GetLogContext(), false, S_OK);
  return scope.SetReturnValue(Write(scope, refresh, [&] {
    PCol().Add(*getCntr());
    return S_OK;
  }));
}

HRESULT CKXFiscalYears::Update(bool refresh) {
  CLogBase<CReturnValue<long>> scope("CKXFiscalYears::Update", GetLogContext(), false, S_OK);
  return scope.SetReturnValue(Write(scope, refresh, [&] {
    PCol().Update(*getCntr());
    return S_OK;
  }));
}

// Saves the current row only if the stored one still matches the copy the caller read earlier. The
// comparison and the update share one transaction, and on a mismatch nothing is updated.
HRESULT CKXFiscalYears::UpdateAsRead(const CKXFiscalYearsCntr& read) {
  CLogBase<CReturnValue<long>> scope("CKXFiscalYears::UpdateAsRead", GetLogContext(), false, S_OK);
  return scope.SetReturnValue(Write(scope, false, [&] {
    const std::string fisYear = read.GetFisYear();
    if (!KXStoredAsRead(PCol(), read, [&](CKXFiscalYearsCntr& stored) {
          return PCol().Find(fisYear, stored);
        })) {
      scope.LogError(
          "Fiscal year %s was changed by another user or operation since it was read: not saved.",
          fisYear);
      return KX_E_CHANGED_MEANWHILE;
    }
    PCol().Update(*getCntr());
    return S_OK;
  }));
}

// Adds a row for each host year the table lacks and leaves existing rows as they are. It stops at
// the first failure and returns its code, so that the surrounding transaction learns of it.
HRESULT CKXFiscalYears::AddMissingYears(const CLogScope& scope, const CboFisYears& hostYears) {
  const CNQDateTime today(nqDateToday);
  for (int i = 0; i < hostYears.GetSize(); ++i) {
    const CboFisYear& year = *hostYears.GetAt(i);
    // A year the table lacks is what this looks for, not a failure worth a warning.
    const HRESULT found = ReadYear(scope, year.GetCategory());
    if (found == S_OK) continue;
    if (found != S_FALSE) return found;  // the table could not be read
    getCntr()->Clear();
    getCntr()->SetFisYear(year.GetCategory());
    getCntr()->SetDateFrom(year.GetStartDate());
    getCntr()->SetDateTo(year.GetEndDate());
    // A year starts open unless its end lies before today, so past years are added as closed.
    getCntr()->SetOpen(!(year.GetEndDate() < today));
    getCntr()->SetYearChng(false);
    // No reload is needed, as the next pass looks up another year anyway.
    const HRESULT added = Add(false);
    if (FAILED(added)) return added;
  }
  return S_OK;
}

// Uses the caller's list when there is one, else loads the host's years. The `loaded` pointer owns
// the new list, so it must live as long as hostYears is used; hostYears is set only when loading
// succeeded.
HRESULT CKXFiscalYears::LoadHostYears(const CLogScope& scope, CboFisYears*& hostYears,
                                      std::unique_ptr<CboFisYears>& loaded) {
  if (hostYears != nullptr) return S_OK;
  const HRESULT made = KXTryAllocate(scope, "CboFisYears",
                                     [&] { loaded = std::make_unique<CboFisYears>(GetCompany()); });
  if (FAILED(made)) return made;
  const HRESULT read = loaded->LoadAllPersistent(true);
  if (SUCCEEDED(read)) hostYears = loaded.get();
  return read;
}

// Answers true only when every host year was found; a failed read counts as no, which sends the
// caller on to the writing path. The list pointer is a copy, so a list loaded here is released on
// return and the caller's pointer stays as it was.
bool CKXFiscalYears::HasEveryYear(const CLogScope& scope, CboFisYears* hostYears) {
  try {
    std::unique_ptr<CboFisYears> loaded;
    if (FAILED(LoadHostYears(scope, hostYears, loaded))) return false;
    Refresh();
    for (int i = 0; i < hostYears->GetSize(); ++i) {
      if (ReadYear(scope, hostYears->GetAt(i)->GetCategory()) != S_OK) return false;
    }
    return true;
  } catch (...) {
    return false;  // the write below reads again and reports what fails
  }
}

HRESULT CKXFiscalYears::SyncWithHMX(CboFisYears* hostYears) {
  CLogBase<CReturnValue<long>> scope("CKXFiscalYears::SyncWithHMX", GetLogContext(), false, S_OK);
  // Every host year there already: nothing to write, so no wait for another user's write.
  if (HasEveryYear(scope, hostYears)) return scope.GetReturnValue();
  const HRESULT result = KXWriteInTransaction(*this, scope, [&]() -> HRESULT {
    try {
      // Read again inside the transaction, since another user may have added years after the first
      // check.
      Refresh();
      std::unique_ptr<CboFisYears> loaded;
      const HRESULT read = LoadHostYears(scope, hostYears, loaded);
      if (FAILED(read)) return read;
      return AddMissingYears(scope, *hostYears);
    } catch (...) {
      scope.LogError("Exception caught!");
      return E_FAIL;
    }
  });
  return scope.SetReturnValue(result);
}
