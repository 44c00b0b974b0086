/*
 * Loads depreciation areas with their texts and lets a browser move among them, write them and
 * tell which one posts to the ledger or names a derived area. Goto and SetData fill the single
 * current record, and Add, Update and Delete take the id and values from it. Each of these writes
 * runs in one transaction that also covers the text rows and, for Add and Delete, the asset
 * classes. Add and Update first scan the stored areas with a separate collection, so that posting,
 * book and derived areas stay unique. After a successful write the collection is refreshed, and
 * Add and Update return to their area.
 */
#include "addon/config/depreciation_areas.h"

#include <new>

#include "addon/base/allocation.h"
#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "addon/base/messages.h"
#include "addon/base/transaction_frame.h"
#include "addon/config/asset_class_collections.h"
#include "addon/config/asset_classes.h"
#include "addon/config/config_messages.h"
#include "addon/config/text_join.h"
#include "framework/conditions.h"
#include "framework/languages.h"
#include "framework/nq_bstr.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "platform/com_error.h"

using Persistence::CConditions;
using Persistence::TyFieldValues;

namespace {

// Both ends belong to the range, and anything outside becomes 0. As an area type a stored 3 stays
// 3, while 4 or -1 is held as 0, so the code that compares types never meets an unknown number.
int KeepInRange(int value, int first, int last) {
  return value >= first && value <= last ? value : 0;
}

}  // namespace

int AreaTypeFromInt(int value) { return KeepInRange(value, 1, 3); }
int RetMethFromInt(int value) { return KeepInRange(value, 1, 2); }
int PostModeFromInt(int value) { return KeepInRange(value, 1, 3); }

// Assigning a fresh record brings back the defaults of all members, so a field added later is
// reset as well.
void CKXDeprAreasCntr::Clear() { *this = CKXDeprAreasCntr(); }

// ---------------------------------------------------------------------------------------------
// CKXDeprAreasPCol

CKXDeprAreasPCol::CKXDeprAreasPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                   const CKXLanguage& language, const CKXCountry& country,
                                   bool derivedOnly) {
  Connect(company, "@KX_CDPA", true);
  SetCorrelationName("A");
  SetKeysOnly(false);
  // The country takes part in the join for every company here, so no folding of several text rows
  // is needed as it is for the depreciation types.
  KXLinkTextTable(*this, "@KX_CDPA1", "U_DprArID", language, &country,
                  {"U_Lang", "U_Country", "U_Desc"});
  // Without the restriction the areas are loaded with no conditions at all.
  if (!derivedOnly) {
    Load({"U_DprArID"}, nullptr);
    return;
  }
  // Restricts the load to rows whose stored type is the number of kxAreaDerived. The conditions
  // are released after Load, which still uses them.
  std::unique_ptr<CConditions> conditions = GetConditionsFromKeyFields(
      Persistence::TyFieldValues{{"U_AreaType", _variant_t(static_cast<int>(kxAreaDerived))}});
  Load({"U_DprArID"}, conditions.get());
  CConditions::Remove(conditions);
}

CKXDeprAreasPCol::~CKXDeprAreasPCol() = default;

namespace {

using AreaRow = CKXDeprAreasCntr;
using AreaFields = KXFields<AreaRow>;
// The three text columns are read only, as the text-row collection writes them. The first entry
// must stay the area id, because kAreaTextFields is built from kAreaFields[0].
constexpr AreaFields::Field kAreaFields[] = {
    AreaFields::Column<KXInt, &AreaRow::GetDprArID, &AreaRow::SetDprArID>("U_DprArID"),
    AreaFields::Column<KXText, &AreaRow::GetDefName, &AreaRow::SetDefName>("U_DefName"),
    AreaFields::Column<KXReadConverted<KXInt, AreaTypeFromInt>, &AreaRow::GetAreaType,
                       &AreaRow::SetAreaType>("U_AreaType"),
    AreaFields::Column<KXYesNo, &AreaRow::GetPostGL, &AreaRow::SetPostGL>("U_PostGL"),
    AreaFields::Column<KXYesNo, &AreaRow::GetDirectDp, &AreaRow::SetDirectDp>("U_DirectDp"),
    AreaFields::Column<KXReadConverted<KXInt, RetMethFromInt>, &AreaRow::GetRetMeth,
                       &AreaRow::SetRetMeth>("U_RetMeth"),
    AreaFields::Column<KXReadConverted<KXInt, PostModeFromInt>, &AreaRow::GetPostMode,
                       &AreaRow::SetPostMode>("U_PostMode"),
    AreaFields::Column<KXInt, &AreaRow::GetDrvdArea, &AreaRow::SetDrvdArea>("U_DrvdArea"),
    AreaFields::ReadOnly<KXText, &AreaRow::SetLang>("T.U_Lang"),
    AreaFields::ReadOnly<KXText, &AreaRow::SetCountry>("T.U_Country"),
    AreaFields::ReadOnly<KXText, &AreaRow::SetDesc>("T.U_Desc"),
};

}  // namespace

KXFieldList<CKXDeprAreasCntr> CKXDeprAreasPCol::Fields() const { return kAreaFields; }

void CKXDeprAreasPCol::AfterRead(CKXDeprAreasCntr& area,
                                 const Persistence::TyFieldValues& /*values*/) const {
  // Only the description is filled in; the stored name is left as it was read.
  if (area.GetDesc().empty()) area.SetDesc(area.GetDefName());
}

bool CKXDeprAreasPCol::Find(int id, CKXDeprAreasCntr& area) {
  // Cleared first, so that a search without a hit leaves no values of the area held before.
  area.Clear();
  return Find({{"U_DprArID", _variant_t(id)}}, area);
}

// The braced key list selects the overload that takes key fields, so the function does not call
// itself. The same holds for Find, Update and Remove.
bool CKXDeprAreasPCol::Exists(int id) { return Exists({{"U_DprArID", _variant_t(id)}}); }

void CKXDeprAreasPCol::Update(const CKXDeprAreasCntr& area) {
  // The row is chosen by the id in the record, so a changed id would address another area.
  Update({{"U_DprArID", _variant_t(area.GetDprArID())}}, area);
}

void CKXDeprAreasPCol::Remove(int id) { Remove({{"U_DprArID", _variant_t(id)}}); }

// ---------------------------------------------------------------------------------------------
// CKXDeprAreasDescPCol

namespace {

// The text rows name the record by the id column of its own list.
constexpr auto kAreaTextFields = KXTextRowFields<AreaRow>(kAreaFields[0]);

}  // namespace

CKXDeprAreasDescPCol::CKXDeprAreasDescPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                           int id)
    : TKXTextRowsPCol(company, "@KX_CDPA1", kAreaTextFields, _variant_t(id)) {}

// ---------------------------------------------------------------------------------------------
// CKXDeprAreas

CKXDeprAreas::CKXDeprAreas(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                           const CKXLanguage& language, const CKXCountry& country, bool derivedOnly)
    : CNQBusinessObjectBrowser(company), language_(language), country_(country) {
  CLogBase<CReturnValue<void>> scope("CKXDeprAreas::CKXDeprAreas", GetLogContext(), false);
  // An unknown error is set as the last error before the parts are made, so the object has a
  // number and a text to show from the start.
  CNQBSTR unknown;
  unknown.Format(nq::kLanguageUser, kxmsg::kUnknownError);
  SetLastError(kxmsg::kUnknownError, unknown.str());
  // The collection and the record are made inside lambdas, which lets the helper deal with one
  // that cannot be made.
  KXAttachCollectionAndContainer(
      *this, scope,
      [&] { return std::make_unique<CKXDeprAreasPCol>(company, language, country, derivedOnly); },
      [] { return std::make_unique<CKXDeprAreasCntr>(); });
}

CKXDeprAreas::~CKXDeprAreas() = default;

// Needs an attached record, since the pointer is dereferenced without a test.
CKXDeprAreasCntr& CKXDeprAreas::Cntr() const { return *getCntr(); }

CKXDeprAreasCntr* CKXDeprAreas::getCntr() const {
  // The cast is valid because the constructor attaches a CKXDeprAreasCntr; the collection's cast
  // below rests on the same condition.
  return static_cast<CKXDeprAreasCntr*>(CNQBusinessObjectBrowser::getCntr());
}

CKXDeprAreasPCol& CKXDeprAreas::PCol() const { return *static_cast<CKXDeprAreasPCol*>(getPCol()); }

void CKXDeprAreas::GetData(CKXDeprAreasCntr& area) const { area.Assign(Cntr()); }

HRESULT CKXDeprAreas::SetData(const CKXDeprAreasCntr& area) {
  // Changes the record in memory only; nothing is stored before Add or Update.
  Cntr().Assign(area);
  return S_OK;
}

void CKXDeprAreas::GetDisplayName(std::string& name) const {
  // An area without a description is shown by its number. KXAreaNumberAndName relies on this to
  // avoid printing the number twice.
  name = Cntr().GetDesc().empty() ? std::to_string(Cntr().GetDprArID()) : Cntr().GetDesc();
}

int CKXDeprAreas::GetDprArID() const { return Cntr().GetDprArID(); }
bool CKXDeprAreas::IsPostGL() const { return Cntr().GetPostGL(); }
int CKXDeprAreas::GetDrvdArea() const { return Cntr().GetDrvdArea(); }

HRESULT CKXDeprAreas::Goto(long id) {
  CLogBase<CReturnValue<long>> scope("CKXDeprAreas::Goto", GetLogContext(), false, S_OK);
  bool found = false;
  const HRESULT thrown =
      KXCatchDataErrors(scope, [&] { found = PCol().Find(static_cast<int>(id), Cntr()); });
  // A data error keeps its own code, and an id that is not found gives E_FAIL. The record is
  // cleared in both cases, as an exception may have left it partly filled.
  if (FAILED(thrown) || !found) {
    Cntr().Clear();
    return scope.SetReturnValue(FAILED(thrown) ? thrown : E_FAIL);
  }
  return scope.SetReturnValue(S_OK);
}

bool CKXDeprAreas::FindStoredArea(
    const std::function<bool(const CKXDeprAreasCntr&)>& visitor) const {
  // Works on its own collection of all areas. The scan therefore sees areas that a browser opened
  // with derivedOnly does not list, and it moves neither the browser's position nor its current
  // record.
  CKXDeprAreasPCol areas(GetCompany(), language_, country_, false);
  CKXDeprAreasCntr area;
  // An empty table or a result other than S_OK ends the loop, and the answer is then false. A
  // visitor that returns true stops the scan at its row.
  for (HRESULT moved = areas.First(area); moved == S_OK && !areas.Eof(); moved = areas.Next(area)) {
    if (visitor(area)) return true;
  }
  return false;
}

HRESULT CKXDeprAreas::GotoMainArea() {
  CLogBase<CReturnValue<long>> scope("CKXDeprAreas::GotoMainArea", GetLogContext(), false, S_OK);
  int main = 0;
  bool found = false;
  const HRESULT thrown = KXCatchDataErrors(scope, [&] {
    found = FindStoredArea([&](const CKXDeprAreasCntr& area) {
      // Noted for each row before the test, so the value counts only when the scan reports a hit.
      main = area.GetDprArID();
      return area.GetPostGL();
    });
  });
  if (FAILED(thrown)) return scope.SetReturnValue(thrown);
  // When no area posts to the ledger the result is still S_OK and the current record stays as it
  // was. A caller has to look at the record to tell the two cases apart.
  return scope.SetReturnValue(found ? Goto(main) : S_OK);
}

HRESULT CKXDeprAreas::Refresh() {
  CLogBase<CReturnValue<long>> scope("CKXDeprAreas::Refresh", GetLogContext(), false, S_OK);
  return scope.SetReturnValue(CNQBusinessObjectBrowser::Refresh());
}

bool CKXDeprAreas::Exists(long id) { return PCol().Exists(static_cast<int>(id)); }

// --- the checks of Add and Update ------------------------------------------------------------

bool CKXDeprAreas::FindOtherArea(const std::function<bool(const CKXDeprAreasCntr&)>& matches,
                                 int& other) {
  // The area's own stored row is passed over, otherwise an update would collide with itself. With
  // areas 1 and 2 both matching and 1 being current, row 1 is skipped and `other` becomes 2. It is
  // set only when the answer is true.
  const int id = Cntr().GetDprArID();
  return FindStoredArea([&](const CKXDeprAreasCntr& area) {
    if (area.GetDprArID() == id || !matches(area)) return false;
    other = area.GetDprArID();
    return true;
  });
}

void CKXDeprAreas::SetLastErrorText(long number, int other) {
  CNQBSTR text;
  // The number serves both as the message to format and as the error code; the other area's id is
  // put into the text.
  text.Format(nq::kLanguageUser, number, other);
  SetLastError(number, text.str());
}

bool CKXDeprAreas::CheckPostingArea() {
  int other = 0;
  // The current record is tested first, so the table is scanned only for an area that posts
  // itself.
  if (!Cntr().GetPostGL() ||
      !FindOtherArea([](const CKXDeprAreasCntr& area) { return area.GetPostGL(); }, other)) {
    return true;
  }
  SetLastErrorText(kxmsg::kOtherAreaPostsToLedger, other);
  return false;
}

bool CKXDeprAreas::CheckBookArea() {
  int other = 0;
  const auto isBook = [](const CKXDeprAreasCntr& area) { return area.GetAreaType() == kxAreaBook; };
  // An area of another type passes without a scan; a book area passes when no other stored area is
  // one.
  if (!isBook(Cntr()) || !FindOtherArea(isBook, other)) return true;
  SetLastErrorText(kxmsg::kOtherAreaPostsToLedger, other);
  return false;
}

bool CKXDeprAreas::CheckDerivedArea() {
  int other = 0;
  const auto isDerived = [](const CKXDeprAreasCntr& area) {
    return area.GetAreaType() == kxAreaDerived;
  };
  // The same test for derived areas: one may exist, and saving that one again is allowed because
  // its own row is skipped.
  if (!isDerived(Cntr()) || !FindOtherArea(isDerived, other)) return true;
  SetLastErrorText(kxmsg::kOtherAreaIsDerived, other);
  return false;
}

HRESULT CKXDeprAreas::CheckUniqueAreas() {
  // The checks stop at the first conflict, so the last error names that one and is not overwritten
  // by a later check.
  if (!CheckPostingArea() || !CheckBookArea() || !CheckDerivedArea()) return E_FAIL;
  return S_OK;
}

// --- writes -----------------------------------------------------------------------------------

namespace {

// Runs a step with an auxiliary object; one that cannot be made ends the write with
// E_OUTOFMEMORY instead of leaving a half-written area behind.
HRESULT WithAuxiliary(const CLogScope& scope, const std::function<HRESULT()>& step) {
  // Two outcomes are kept apart: whether the object could be made and what the step returned. When
  // making it fails, `result` is still S_OK, so `made` has to be looked at first.
  HRESULT result = S_OK;
  const HRESULT made = KXTryAllocate(scope, "pCol", [&] { result = step(); });
  return FAILED(made) ? made : result;
}

}  // namespace

HRESULT CKXDeprAreas::Add() {
  CLogBase<CReturnValue<long>> scope("CKXDeprAreas::Add", GetLogContext(), false, S_OK);
  // Copied up front because Refresh and Goto work on the same current record after the write.
  const int id = Cntr().GetDprArID();
  const HRESULT result = KXWriteInTransaction(*this, scope, [&] {
    // The checks run inside the transaction but ahead of the first write, so a refused area has
    // changed nothing.
    HRESULT step = CheckUniqueAreas();
    if (FAILED(step)) return step;
    PCol().Add(Cntr());
    step = WithAuxiliary(scope, [&] {
      // The text row is added for the id just written, with the language, country and description
      // of the current record.
      CKXDeprAreasDescPCol(GetCompany(), id).AddText(Cntr());
      return S_OK;
    });
    if (FAILED(step)) return step;
    return WithAuxiliary(scope, [&] {
      CKXAssetClasses classes(GetCompany(), language_, CKXCountry(""));
      // The result of this step becomes the result of the transaction, so an area that cannot be
      // added to the classes is not reported as saved.
      return classes.AddDeprAreaForClass(id);
    });
  });
  KXNoteCompanyRefusal(*this, result);
  if (SUCCEEDED(result)) {
    // The collection is refreshed before Goto so that the new area can be found in it. The results
    // of both calls are dropped: what the caller gets is the outcome of the write.
    Refresh();
    Goto(id);
  }
  return scope.SetReturnValue(result);
}

HRESULT CKXDeprAreas::Update() {
  CLogBase<CReturnValue<long>> scope("CKXDeprAreas::Update", GetLogContext(), false, S_OK);
  const int id = Cntr().GetDprArID();
  const HRESULT result = KXWriteInTransaction(*this, scope, [&] {
    // The same checks as for Add, since an update can also turn an area into a posting, book or
    // derived one. The asset classes are not touched here.
    HRESULT step = CheckUniqueAreas();
    if (FAILED(step)) return step;
    PCol().Update(Cntr());
    return WithAuxiliary(scope, [&] {
      CKXDeprAreasDescPCol texts(GetCompany(), id);
      // The browser's language and country decide between changing a text and adding the first one
      // for them; texts in other languages stay as they are.
      if (texts.ExistsText(language_.str(), country_.str())) {
        texts.UpdateText(Cntr());
      } else {
        texts.AddText(Cntr());
      }
      return S_OK;
    });
  });
  KXNoteCompanyRefusal(*this, result);
  if (SUCCEEDED(result)) {
    Refresh();
    Goto(id);
  }
  return scope.SetReturnValue(result);
}

HRESULT CKXDeprAreas::Delete() {
  CLogBase<CReturnValue<long>> scope("CKXDeprAreas::Delete", GetLogContext(), false, S_OK);
  const int id = Cntr().GetDprArID();
  const HRESULT result = KXWriteInTransaction(*this, scope, [&] {
    // The texts go first, then the area, then its rows in the asset classes. A step that fails
    // ends the sequence, and no later one is run.
    HRESULT step = WithAuxiliary(scope, [&] {
      CKXDeprAreasDescPCol(GetCompany(), id).RemoveAllTexts();
      return S_OK;
    });
    if (FAILED(step)) return step;
    PCol().Remove(id);
    return WithAuxiliary(scope, [&] {
      CKXAssetClasses classes(GetCompany(), language_, CKXCountry(""));
      return classes.RemoveDeprAreaForClass(id);
    });
  });
  KXNoteCompanyRefusal(*this, result);
  // There is no Goto here, because the area that was current no longer exists.
  if (SUCCEEDED(result)) Refresh();
  return scope.SetReturnValue(result);
}

// --- questions --------------------------------------------------------------------------------

bool CKXDeprAreas::hasActiveAssigntmentClasses() {
  CLogBase<CReturnValue<void>> scope("CKXDeprAreas::hasActiveAssigntmentClasses", GetLogContext(),
                                     false);
  try {
    CKXAssetClassesPColEvalParams rows(GetCompany(), 1, Cntr().GetDprArID(), std::string(), -1);
    return rows.GetRecordCount() > 0;
  } catch (const std::bad_alloc&) {
    // Running out of memory counts as "assigned", so the question is never answered with no just
    // because it could not be asked.
    return true;
  }
}

bool CKXDeprAreas::FindAreaByDerivedArea(int derived, int& area) {
  CLogBase<CReturnValue<void>> scope("CKXDeprAreas::FindAreaByDerivedArea", GetLogContext(), false);
  int found = 0;
  if (!FindStoredArea([&](const CKXDeprAreasCntr& row) {
        // Holds the row visited last, which is the match only when the scan returns true. The
        // caller's `area` is therefore set after that test and left alone otherwise.
        found = row.GetDprArID();
        return row.GetDrvdArea() == derived;
      })) {
    return false;
  }
  area = found;
  return true;
}

bool CKXDeprAreas::FindPostingAreaWithDerived(int& posting, int& derived) {
  CLogBase<CReturnValue<void>> scope("CKXDeprAreas::FindPostingAreaWithDerived", GetLogContext(),
                                     false);
  CKXDeprAreasCntr main;
  if (!FindStoredArea([&](const CKXDeprAreasCntr& row) {
        // The whole record is copied because both its id and its derived area are needed after the
        // scan.
        main = row;
        return row.GetPostGL();
      })) {
    return false;
  }
  // A derived area of 0 stands for none, so the answer is false and neither output is written. A
  // posting area 1 with derived area 5 gives 1 and 5.
  if (main.GetDrvdArea() == 0) return false;
  posting = main.GetDprArID();
  derived = main.GetDrvdArea();
  return true;
}

std::string DprAreaForGLQuery(int serverType) {
  // The three forms ask the same question and differ in quoting only. The default form puts the
  // table name in brackets because SQL Server would read a bare name starting with @ as a
  // variable.
  switch (serverType) {
    case 5:
      return "SELECT \"U_DprArID\" FROM @KX_CDPA WHERE \"U_PostGL\" = 'Y'";
    case 2:
      return "SELECT U_DprArID FROM @KX_CDPA WHERE U_PostGL = 'Y'";
    default:
      return "SELECT U_DprArID FROM [@KX_CDPA] WHERE U_PostGL = 'Y'";
  }
}

long KXGetDprAreaIDForGL(NQLogContext context,
                         const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssets::GetDprAreaIDForGL", context, false, -1);
  auto recordset = company->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  // A missing recordset is raised as a COM error instead of being reported as "no posting area".
  if (!recordset) throw _com_error(E_FAIL, "GetBusinessObject(oRecordset) failed");
  const std::string sql = DprAreaForGLQuery(company->DbServerType());
  scope.LogDbg0("SQL: \"%s\"\n", sql);
  recordset->DoQuery(sql);
  // Without a row the -1 given to the scope above remains the result. Of several rows only the
  // first counts; the checks in Add and Update keep it to one.
  if (recordset->RecordCount() > 0)
    scope.SetReturnValue(static_cast<short>(recordset->FieldValue(0).ToLong()));
  return scope.GetReturnValue();
}

std::string KXAreaNumberAndName(CKXDeprAreas& areas, long area) {
  std::string name = std::to_string(area);
  // Moves the browser to the area, or clears its record when the area is not found, so the
  // caller's current record is lost either way.
  if (areas.Goto(area) == S_OK) {
    std::string description;
    areas.GetDisplayName(description);
    // Area 1 with the description "Book" gives "1 (Book)". Without a description the display name
    // is the number itself, and the result stays "1".
    if (description != name) name += " (" + description + ")";
  }
  return name;
}
