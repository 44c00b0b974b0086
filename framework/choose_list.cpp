/*
 * Builds a SELECT text and shows its rows in a modal list form whose choice goes back to an owner
 * form. GetKey reads the whole result into memory first, then delivers a lone row at once or opens
 * the form, after which host events drive the list. rows_ keeps what the SQL gave and shown_ holds
 * indices into it, so matrix row n stands for rows_[shown_[n - 1]]. Pick copies the keys of the
 * selected rows to picked_, and the unload event passes them to the owner unless a form object was
 * opened instead.
 */
#include "framework/choose_list.h"

#include <algorithm>
#include <cctype>
#include <pugixml.hpp>

#include "framework/event_sink.h"
#include "framework/util.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "host/ui/application.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"

namespace ui = QELtvuiCOM;

namespace {

using Scope = CLogBase<CReturnValue<long>>;

// The XML and the events use these uids as text, while GetFormItem takes the number: kMatrix is
// GetFormItem(3) and kFindField is GetFormItem(5). Change both forms together.
constexpr const char* kChooseButton = "1";
constexpr const char* kMatrix = "3";
constexpr const char* kFindField = "5";
constexpr const char* kNewButton = "6";
constexpr const char* kCopyButton = "7";
constexpr int kFormWidth = 520;
constexpr int kMatrixTop = 30;
constexpr int kMatrixHeight = 260;

// "U_AsstNum" passes; "T0.Code", "SUM(Qty)" and "1st" do not. The cast matters because the ctype
// functions are undefined for negative char values.
bool IsPlainName(const std::string& field) {
  if (field.empty() || std::isdigit(static_cast<unsigned char>(field[0]))) return false;
  return std::all_of(field.begin(), field.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// Quoting an expression such as SUM(Qty) would turn it into the name of a column, so only plain
// names are quoted.
std::string FieldSql(const std::string& field, int server_type) {
  if (server_type == QELtvbsCOM::kServerTypeQuoted && IsPlainName(field))
    return host::data::QuoteSqlIdentifier(field);
  return field;
}

// A name that already starts with a bracket or a quote is left alone, so "@KX_A" becomes "[@KX_A]"
// but "[@KX_A]" is not wrapped twice.
std::string TableSql(const std::string& table, bool own_table, int server_type) {
  const bool quoted = !table.empty() && (table.front() == '[' || table.front() == '"');
  if (!own_table || quoted || server_type == QELtvbsCOM::kServerTypeFetchFirst ||
      server_type == QELtvbsCOM::kServerTypeQuoted)
    return table;
  return "[" + table + "]";
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The search text without the wildcards a user may type, in lower case.
std::string SearchKey(const std::string& text) {
  // "AB*" gives "ab", and "*" alone gives an empty key, which Narrow takes as a match for every
  // row and SelectInitialRow as no search at all.
  std::string key;
  for (char c : text)
    if (c != '*' && c != '%') key += c;
  return Lower(key);
}

pugi::xml_node AddItem(pugi::xml_node items, const char* uid, int type, int left, int top,
                       int width, int height) {
  pugi::xml_node item = items.append_child("item");
  item.append_attribute("uid") = uid;
  item.append_attribute("type") = type;
  item.append_attribute("left") = left;
  item.append_attribute("top") = top;
  item.append_attribute("width") = width;
  item.append_attribute("height") = height;
  return item;
}

// The buttons stand in one line at top 30 + 260 + 10 = 300. They are 65 wide, so callers step the
// left edge by 70 (8, 78, 148, 218).
pugi::xml_node AddButton(pugi::xml_node items, const char* uid, const char* caption, int left) {
  pugi::xml_node button =
      AddItem(items, uid, ui::it_BUTTON, left, kMatrixTop + kMatrixHeight + 10, 65, 19);
  button.append_attribute("caption") = caption;
  return button;
}

// Accepts a null application and then gives context 0, because GetKey opens its log scope before
// it checks its arguments.
NQLogContext ContextOf(const ui::IApplication* application) {
  CNQEventSink* sink = application ? CNQEventSink::Of(*application) : nullptr;
  return sink ? sink->GetLogContext() : 0;
}

}  // namespace

// --- CNQChooseListHelper -------------------------------------------------------------------

HRESULT CNQChooseListHelper::GetSQL(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                    const CNQChooseListColumns& columns, const std::string& table,
                                    bool ownTable, const std::string& condition, std::string& sql) {
  // Cleared before the checks, so a failed call leaves an empty text and not the caller's earlier
  // statement.
  sql.clear();
  if (!company || columns.empty() || table.empty()) return E_INVALIDARG;
  const int server_type = company->DbServerType();
  std::string text = "SELECT ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) text += ", ";
    text += FieldSql(columns[i].first, server_type);
    if (!columns[i].second.empty())
      text += " AS " + host::data::QuoteSqlIdentifier(columns[i].second);
  }
  text += " FROM " + TableSql(table, ownTable, server_type);
  // all_of is true for an empty range, so an empty condition counts as blank just like one made of
  // spaces, and no dangling WHERE is written.
  const bool blank = std::all_of(condition.begin(), condition.end(),
                                 [](unsigned char c) { return std::isspace(c); });
  if (!blank) text += " WHERE " + condition;
  sql = std::move(text);
  return S_OK;
}

// --- CNQChooseList ---------------------------------------------------------------------------

CNQChooseList::CNQChooseList(CNQAddOn* addOn, Options options, std::weak_ptr<CNQAddOnForm> owner,
                             std::shared_ptr<CNQAddOnForm> formObject)
    : CNQAddOnForm(addOn, -1),
      options_(std::move(options)),
      owner_(std::move(owner)),
      form_object_(std::move(formObject)) {}

CNQChooseList::~CNQChooseList() = default;

HRESULT CNQChooseList::GetKey(const std::string& title, const std::string& initialText,
                              const std::string& sql, bool newButton, bool copyButton,
                              CNQAddOnForm* owner, const IApplicationPtr& application,
                              const ICompanyPtr& company, bool allRows, bool multiSelect,
                              std::shared_ptr<CNQAddOnForm> formObject) {
  // lock() gives null when no shared_ptr holds the owner, which the check below refuses. The local
  // pointer also keeps the owner alive during this call, while the list itself holds it only
  // weakly.
  std::shared_ptr<CNQAddOnForm> owner_ptr = owner ? owner->weak_from_this().lock() : nullptr;
  Scope scope("CNQChooseList::GetKey", ContextOf(application.get()), false, S_OK);
  if (!owner_ptr || !application || !company) {
    scope.LogError(
        "A choose list needs an owner form (made with std::make_shared), the "
        "application and the company");
    return scope.SetReturnValue(E_INVALIDARG);
  }
  Options options{title, initialText, newButton, copyButton, multiSelect};
  auto list = std::make_shared<CNQChooseList>(owner->GetAddOn(), std::move(options), owner_ptr,
                                              std::move(formObject));
  HRESULT hr = list->ReadRows(ContextOf(application.get()), company, sql);
  if (FAILED(hr)) return scope.SetReturnValue(hr);
  // The list object exists by now but has no form yet, so the key goes straight to the owner. Each
  // row has a first value because ReadRows refuses a statement without columns. A put_Key result
  // of zero or more is returned as S_OK.
  if (!allRows && list->rows_.size() == 1) {
    owner->SetChildFormActive(false);
    const long result = owner->put_Key(list->rows_.front().front());
    return scope.SetReturnValue(result < 0 ? result : S_OK);
  }
  // Set before the form is created and taken back on failure, since no open list would then be
  // left to clear it.
  owner->SetChildFormActive(true);
  hr = list->CreateForm(application, company);
  if (FAILED(hr)) owner->SetChildFormActive(false);
  return scope.SetReturnValue(hr);
}

// Copies the column names and all values as text, so the form never goes back to the recordset. It
// must run before CreateForm, as AddMatrix and FillMatrix work from these members.
HRESULT CNQChooseList::ReadRows(NQLogContext context, const ICompanyPtr& company,
                                const std::string& sql) {
  Scope scope("CNQChooseList::ReadRows", context, false, S_OK);
  try {
    auto recordset = company->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
    if (!recordset) return scope.SetReturnValue(E_UNEXPECTED);
    recordset->DoQuery(sql);
    columns_.clear();
    rows_.clear();
    for (int i = 0; i < recordset->ColumnCount(); ++i) columns_.push_back(recordset->ColumnName(i));
    // GetKey, Pick and SelectInitialRow call front() on a row without a check and rely on this
    // refusal.
    if (columns_.empty()) {
      scope.LogError("The list's statement gives no columns");
      return scope.SetReturnValue(E_INVALIDARG);
    }
    for (recordset->MoveFirst(); !recordset->EoF(); recordset->MoveNext()) {
      std::vector<std::string> row;
      for (int i = 0; i < recordset->ColumnCount(); ++i)
        row.push_back(recordset->FieldValue(i).ToString());
      rows_.push_back(std::move(row));
    }
  } catch (const _com_error& e) {
    scope.LogError("The list's statement failed: %s", e.Description());
    return scope.SetReturnValue(e.Error());
  }
  // At first every row is shown in the order of the SQL: three rows give shown_ = {0, 1, 2}.
  shown_.resize(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) shown_[i] = i;
  return scope.GetReturnValue();
}

long CNQChooseList::InitFormResource() {
  SetFormResource(kFormCode, -1, "NQ");
  return 0;
}

// Fails when the owner is gone or has no form, because the list names the owner's form uid as its
// modal owner. The uid written to the XML and the one given to xmlForm must be the same.
long CNQChooseList::CreateXMLForm(CNQAddOnXMLForm& xmlForm) {
  std::shared_ptr<CNQAddOnForm> owner = owner_.lock();
  if (!owner || !owner->GetForm()) return E_INVALIDARG;
  pugi::xml_document& doc = xmlForm.Document().Document();
  doc.reset();
  pugi::xml_node action =
      doc.append_child("Application").append_child("forms").append_child("action");
  action.append_attribute("type") = "add";
  const std::string uid = NewListUID();
  pugi::xml_node form = AddFormElement(action, uid, owner->GetFormUID());
  pugi::xml_node items = form.append_child("items").append_child("action");
  items.append_attribute("type") = "add";
  AddItem(items, "4", ui::it_STATIC, 8, 8, 80, 14).append_attribute("caption") = "Find";
  AddItem(items, kFindField, ui::it_EDIT, 90, 8, 200, 14).append_attribute("AffectsFormMode") = 0;
  AddMatrix(items);
  AddButton(items, kChooseButton, "Choose", 8);
  AddButton(items, "2", "Cancel", 78);
  // Both buttons need a form object as well as their flag, since OpenFormObject does nothing
  // without one.
  if (form_object_ && options_.new_button) AddButton(items, kNewButton, "New", 148);
  if (form_object_ && options_.copy_button) AddButton(items, kCopyButton, "Copy", 218);
  xmlForm.SetFormUID(uid);
  return S_OK;
}

// Takes the lowest free number: with NQ_CFL_1 and NQ_CFL_3 open the result is NQ_CFL_2. Several
// lists can thus be open at once, and the uid of a closed one is used again.
std::string CNQChooseList::NewListUID() const {
  for (int n = 1;; ++n) {
    std::string candidate = std::string(kFormCode) + "_" + std::to_string(n);
    if (!m_pApplication->Forms().Find(candidate)) return candidate;
  }
}

// pugixml copies attribute values, so the pointers from temporary strings need to last only for
// the call. The height is 30 + 260 + 60 = 350, which leaves room for the buttons below the matrix.
pugi::xml_node CNQChooseList::AddFormElement(pugi::xml_node action, const std::string& uid,
                                             const std::string& owner_uid) const {
  pugi::xml_node form = action.append_child("form");
  form.append_attribute("FormType") = (std::string("QEL_") + kFormCode).c_str();
  form.append_attribute("type") = 0;
  form.append_attribute("uid") = uid.c_str();
  form.append_attribute("title") =
      options_.title.empty() ? "Choose from List" : options_.title.c_str();
  form.append_attribute("left") = 150;
  form.append_attribute("top") = 80;
  form.append_attribute("width") = kFormWidth;
  form.append_attribute("height") = kMatrixTop + kMatrixHeight + 60;
  form.append_attribute("default_button") = kChooseButton;
  form.append_attribute("modal_owner") = owner_uid.c_str();
  form.append_attribute("mode") = ui::fm_OK_MODE;
  return form;
}

// Column uids count from 1, whereas FillMatrix reaches the same columns by an index from 0. Both
// follow the order of columns_, so the first column is the key.
void CNQChooseList::AddMatrix(pugi::xml_node items) const {
  pugi::xml_node matrix =
      AddItem(items, kMatrix, ui::it_MATRIX, 8, kMatrixTop, kFormWidth - 16, kMatrixHeight);
  matrix.append_attribute("SelectionMode") = options_.multi_select ? ui::ms_Auto : ui::ms_Single;
  pugi::xml_node columns =
      matrix.append_child("specific").append_child("columns").append_child("action");
  columns.append_attribute("type") = "add";
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    pugi::xml_node column = columns.append_child("column");
    column.append_attribute("uid") = std::to_string(i + 1).c_str();
    column.append_attribute("type") = ui::it_EDIT;
    column.append_attribute("title") = columns_[i].c_str();
    column.append_attribute("width") = 150;
    column.append_attribute("editable") = 0;
  }
}

long CNQChooseList::OnInitForm() {
  // The initial text is only displayed here and does not narrow the list; it merely decides which
  // row SelectInitialRow selects.
  if (auto find = GetFormItem(5)->AsEditText()) find->SetValue(options_.initial_text);
  FillMatrix();
  SelectInitialRow();
  // Set last, so that a form unloaded before it was fully set up delivers no key from
  // OnUnloadForm.
  opened_ = true;
  return S_OK;
}

// Rebuilds the matrix from shown_, adding all rows in one call before any cell is set. Matrix rows
// count from 1 and shown_ from 0. Any return added between the two Freeze calls has to unfreeze
// the form first.
void CNQChooseList::FillMatrix() {
  std::shared_ptr<ui::IMatrix> matrix = GetFormItem(3)->AsMatrix();
  m_pForm->Freeze(true);
  matrix->Clear();
  if (!shown_.empty()) matrix->AddRow(static_cast<int>(shown_.size()));
  const auto& columns = matrix->Columns();
  for (std::size_t r = 0; r < shown_.size(); ++r) {
    const int row = static_cast<int>(r) + 1;
    const std::vector<std::string>& values = rows_[shown_[r]];
    for (std::size_t c = 0; c < values.size(); ++c)
      columns.ItemAt(static_cast<int>(c))->SetCellValue(row, values[c]);
  }
  m_pForm->Freeze(false);
  m_pForm->Update();
}

// Row 1 is the fallback for an empty key or no match. rfind with position 0 tests only the
// beginning, so "ab" finds "ABC" but not "CAB".
void CNQChooseList::SelectInitialRow() {
  if (shown_.empty()) return;
  const std::string key = SearchKey(options_.initial_text);
  int row = 1;
  for (std::size_t r = 0; !key.empty() && r < shown_.size(); ++r) {
    if (Lower(rows_[shown_[r]].front()).rfind(key, 0) == 0) {
      row = static_cast<int>(r) + 1;
      break;
    }
  }
  GetFormItem(3)->AsMatrix()->SelectRow(row);
}

// Searches rows_ and not the rows now shown, so deleting a character brings rows back. With rows
// (A1, Red), (B2, Blue), (C3, Dark red), the text "RED" gives shown_ = {0, 2}. Row 1 is then
// selected so that Enter has something to pick.
void CNQChooseList::Narrow(const std::string& text) {
  const std::string key = SearchKey(text);
  shown_.clear();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const bool match =
        key.empty() || std::any_of(rows_[i].begin(), rows_[i].end(), [&](const std::string& v) {
          return Lower(v).find(key) != std::string::npos;
        });
    if (match) shown_.push_back(i);
  }
  FillMatrix();
  if (!shown_.empty()) GetFormItem(3)->AsMatrix()->SelectRow(1);
}

bool CNQChooseList::Pick() {
  picked_.clear();
  for (int row : GetFormItem(3)->AsMatrix()->SelectedRows()) {
    // Matrix rows outside the shown range are skipped. With shown_ = {0, 2}, matrix row 2 reads
    // rows_[2] and not rows_[1].
    if (row >= 1 && static_cast<std::size_t>(row) <= shown_.size())
      picked_.push_back(rows_[shown_[static_cast<std::size_t>(row) - 1]].front());
  }
  if (picked_.empty()) CNQUtil::SetStatusBarMessage(m_pApplication, 2, "Select a row of the list");
  return !picked_.empty();
}

long CNQChooseList::OnItemEvent(const ui::IItemEvent& pVal, bool* BubbleEvent) {
  const std::string& item = pVal.ItemUID();
  const bool before = pVal.BeforeAction();
  switch (pVal.EventType()) {
    case ui::et_ITEM_PRESSED:
      // Picking happens before the host acts on the button: a failed Pick cancels the press and
      // the list stays, a good one lets the host close it and OnUnloadForm delivers the keys.
      if (item == kChooseButton && before && !Pick()) *BubbleEvent = false;
      if (item == kNewButton && !before) return OpenFormObject(false);
      if (item == kCopyButton && !before) return OpenFormObject(true);
      break;
    case ui::et_DOUBLE_CLICK:
      if (item == kMatrix && !before && pVal.Row() >= 1) {
        // Pick reads the matrix selection and not the event's row, so the clicked row has to be
        // selected first.
        GetFormItem(3)->AsMatrix()->SelectRow(pVal.Row());
        if (Pick()) m_pForm->Close();
      }
      break;
    case ui::et_KEY_DOWN:
      if (item != kFindField || before) break;
      // 13 is the Enter key. Other keys narrow by the field's whole value, which is why the event
      // before the key takes effect is ignored above.
      if (pVal.CharPressed() == 13) {
        if (Pick()) m_pForm->Close();
      } else {
        Narrow(GetFormItem(5)->AsEditText()->Value());
      }
      break;
    default:
      break;
  }
  return S_OK;
}

long CNQChooseList::OnMenuEvent(const ui::IMenuEvent& pVal, bool* BubbleEvent) {
  if (pVal.BeforeAction()) *BubbleEvent = false;
  return S_OK;
}

long CNQChooseList::OpenFormObject(bool copy) {
  std::shared_ptr<CNQAddOnForm> owner = owner_.lock();
  if (!form_object_ || !owner) return S_OK;
  // Checked before form_object_ is moved away, so a Copy without a selected row leaves the object
  // in place for another try.
  if (copy && !Pick()) return S_OK;
  std::shared_ptr<CNQAddOnForm> object = std::move(form_object_);
  object->PutInitialFormMode(copy ? 2 : 1);
  // A copy has one source, so with several selected rows only the first key is used.
  if (copy) object->PutCopyKey(picked_.front());
  object->SetCallerForm(owner);
  // Must be set before Close, or OnUnloadForm would deliver keys to the owner although the form
  // object is about to open.
  handed_over_ = true;
  m_pForm->Close();
  const long hr = object->CreateForm(m_pApplication, m_pCompany);
  // The list no longer delivers anything, so this branch does it: the owner gets its flag cleared
  // and an empty key, as after a cancel.
  if (FAILED(hr)) {
    owner->SetChildFormActive(false);
    owner->put_Key(std::string());
  }
  return hr;
}

long CNQChooseList::OnUnloadForm() {
  // When the form never finished opening, GetKey reports the failure by its result and the owner
  // gets no key.
  if (opened_ && !handed_over_) DeliverKeys();
  form_object_.reset();
  return S_OK;
}

void CNQChooseList::DeliverKeys() {
  std::shared_ptr<CNQAddOnForm> owner = owner_.lock();
  if (!owner) return;
  // Nothing picked still means one call: the list of keys is then a single empty string, which
  // tells the owner of the cancel.
  std::vector<std::string> keys =
      picked_.empty() ? std::vector<std::string>{std::string()} : picked_;
  picked_.clear();
  for (const std::string& key : keys) {
    // Cleared again for each key, so that every put_Key starts with the flag off even if handling
    // the key before it set the flag.
    owner->SetChildFormActive(false);
    owner->put_Key(key);
  }
}
