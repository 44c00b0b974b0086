// The asset master data form's "Cost Accounting" tab: the project and distribution-rule
// assignments with their validity periods. Matrix rows 1 to n - 1 are stored at positions 1 to
// n - 1; the last row is the entry row and is never stored.
#include <string>
#include <vector>

#include "addon/assets/cost_accounting_assignments.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/forms/asset_master_data_form.h"
#include "addon/assets/forms/asset_master_data_form_items.h"
#include "addon/assets/forms/asset_master_data_sql.h"
#include "addon/base/business_object_frame.h"
#include "addon/base/messages.h"
#include "addon/config/company_settings.h"
#include "framework/choose_list.h"
#include "framework/log.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/ui/data_sources.h"
#include "host/ui/form.h"
#include "host/ui/item.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"

using namespace kx_fmd;

namespace {

// The item number of one cost-accounting matrix with its from, to and code columns. A column
// number does double duty: as text it is the column's uid in the matrix, and as a number it names
// the data source that feeds new rows, so the two must stay equal.
struct CostColumns {
  long matrix;
  long from;
  long to;
  long code;
};

// The single place where the flag becomes screen numbers: true gives the project matrix, false the
// distribution-rule matrix. The other methods loop over both values and share one body.
CostColumns ColumnsOf(bool projects) {
  return projects ? CostColumns{kMxProjects, kColPrjFrom, kColPrjTo, kColPrjCode}
                  : CostColumns{kMxDistrRules, kColDistrFrom, kColDistrTo, kColDistrCode};
}

// The cast is unchecked, so the flag must match the object's real type: true only for what
// projects_ holds, false only for what distr_rules_ holds.
std::string CodeOf(const CKXFixedAssetAssignments& rows, bool projects) {
  return projects ? static_cast<const CKXFixedAssetProject&>(rows).GetPrjCode()
                  : static_cast<const CKXFixedAssetDistrRule&>(rows).GetOCRCode();
}

// As in CodeOf, the cast relies on the flag. UpdateCostData creates the container by the same flag
// just before calling this.
void SetCode(CKXFixedAssetAssignmentCntr& row, bool projects, const std::string& code) {
  if (projects)
    static_cast<CKXFixedAssetProjectCntr&>(row).SetPrjCode(code);
  else
    static_cast<CKXFixedAssetDistrRuleCntr&>(row).SetOCRCode(code);
}

}  // namespace

// Decides once for both matrices whether codes are picked from combo boxes. It can only turn
// combobox_for_ca_ off, and it must run before FormInitComboBoxMxCodes, which reads the flag.
void CFrmFixedAssetMasterData::setbComboboxForCA() {
  CLogBase<CReturnValue<void>> scope("CFrmFixedAssetMasterData::setbComboboxForCA", LogContext(),
                                     false);
  const int serverType = GetCompany()->DbServerType();
  auto recordset =
      GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  // A failed query or an empty result counts as 0. With a threshold of 0, a single project or
  // distribution rule is enough to turn the combo boxes off.
  auto count = [&](const std::string& sql) {
    if (FAILED(recordset->DoQuery(sql)) || recordset->RecordCount() == 0) return 0L;
    return static_cast<long>(recordset->FieldValue(0).ToLong());
  };
  const long threshold = count(AssetFormThresholdQuery(serverType));
  // Projects and rules are added up before the comparison. With a threshold of 500, 300 projects
  // and 250 rules make 550 and both columns become free entry; exactly 500 entries keep the combo
  // boxes.
  const long entries = count("SELECT COUNT(*) FROM OPRJ") + count("SELECT COUNT(*) FROM OOCR");
  if (entries > threshold) combobox_for_ca_ = false;
}

// Column 825 or 830: a combo box of every entry (the first empty), or a free-entry column.
void CFrmFixedAssetMasterData::FormInitComboBoxMxCodes(long matrix, long column, bool projects) {
  CLogBase<CReturnValue<void>> scope(projects ? "CFrmFixedAssetMasterData::FormInitComboBoxMxPrj"
                                              : "CFrmFixedAssetMasterData::FormInitComboBoxMxDistr",
                                     LogContext(), false);
  try {
    auto host = GetFormItem(matrix)->AsMatrix();
    const std::string uid = std::to_string(column);
    if (!combobox_for_ca_) {
      // The column is replaced by an edit column under the same uid and bound to the data source
      // of that name, so code that reads cells or fills rows by column number works with either
      // kind.
      host->RemoveColumn(uid);
      auto edit = host->AddColumn(uid, QELtvuiCOM::it_EDIT, Text(column), 100);
      edit->DataBind().SetBound(true, "", uid);
      return;
    }
    auto& values = host->Columns().Item(uid)->ValidValues();
    // The blank choice comes first because the entry row carries an empty code, and it lets a user
    // clear a code again.
    values.Add("", "");
    auto recordset =
        GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
    const HRESULT hr =
        recordset->DoQuery(AssetFormCodeListQuery(projects, GetCompany()->DbServerType()));
    // A failed query is turned into an exception so that it ends in the log entry below; the
    // column then offers just the blank choice.
    if (FAILED(hr)) throw _com_error(hr);
    for (; !recordset->EoF(); recordset->MoveNext())
      values.Add(recordset->FieldValue(0).ToString(), recordset->FieldValue(1).ToString());
  } catch (const _com_error& e) {
    scope.LogError("Exception: %d - %s\n", static_cast<long>(e.Error()), e.Description());
  }
}

// Replaces both objects together, so projects_ and distr_rules_ refer to the same asset and are
// either both set or both null. References taken from the old objects are invalid after this call.
void CFrmFixedAssetMasterData::MakeAssignments(const std::string& asset) {
  projects_ = std::make_unique<CKXFixedAssetProject>(GetCompany(), asset);
  distr_rules_ = std::make_unique<CKXFixedAssetDistrRule>(GetCompany(), asset);
}

// Sets the columns' editability, empties both matrices and refills them from the stored
// assignments. Errors are logged and the result stays 0, so a caller cannot tell from it that the
// tab failed to load.
long CFrmFixedAssetMasterData::FormPutCostActData() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::FormPutCostActData", LogContext(),
                                     false, 0);
  try {
    const bool editable = ParamsEditable();
    // This has its own handler so that a column refusing the setting is logged and the rows are
    // still shown.
    try {
      for (bool projects : {true, false}) {
        const CostColumns c = ColumnsOf(projects);
        auto& columns = GetFormItem(c.matrix)->AsMatrix()->Columns();
        for (long column : {c.from, c.to, c.code})
          columns.Item(std::to_string(column))->SetEditable(editable);
      }
    } catch (const _com_error&) {
      scope.LogError("Failed to set matrix column status.\n");
    }
    GetFormItem(kMxProjects)->AsMatrix()->Clear();
    GetFormItem(kMxDistrRules)->AsMatrix()->Clear();
    const std::string asset = asset_->GetAsstNum();
    // In initial mode 2 the rows come from the asset named by the copy key, even when the new
    // asset already has a number. Copying A1 to A2 shows A1's assignments here, and UpdateCostData
    // later stores them under A2.
    if (!asset.empty())
      MakeAssignments(GetInitialFormMode() == 2 ? GetCopyKey() : asset);
    else if (GetInitialFormMode() == 2 && !GetCopyKey().empty())
      MakeAssignments(GetCopyKey());
    if (projects_) PutAssignments(kMxProjects, *projects_, true, true);
    if (distr_rules_) PutAssignments(kMxDistrRules, *distr_rules_, false, false);
  } catch (const _com_error& e) {
    scope.LogError("Failed to put Project or Distribution Rule Assignments into the matrix: %s\n",
                   e.Description());
  }
  return scope.GetReturnValue();
}

// Each row passes through the data sources: they are filled, then AddRow takes their values into
// the matrix. Rows are appended in reading order, followed by one blank entry row, so three stored
// assignments give four matrix rows.
void CFrmFixedAssetMasterData::PutAssignments(long matrix, CKXFixedAssetAssignments& rows,
                                              bool projects, bool select) {
  const CostColumns c = ColumnsOf(projects);
  auto host = GetFormItem(matrix)->AsMatrix();
  for (HRESULT hr = rows.First(); SUCCEEDED(hr) && !rows.EoF(); hr = rows.Next()) {
    const CNQDateTime from = rows.GetFrmDate();
    const CNQDateTime to = rows.GetToDate();
    if (from.IsValid()) SetSource(c.from, StringFromDate(from));
    if (to.IsValid()) SetSource(c.to, StringFromDate(to));
    SetSource(c.code, CodeOf(rows, projects));
    host->AddRow();
  }
  // Without blanking the sources first, the entry row would repeat the last assignment and look
  // like a filled row.
  for (long column : {c.from, c.to, c.code}) SetSource(column, "");
  host->AddRow();
  if (select) host->SelectRow(host->RowCount());
}

// Keeps a blank entry row at the end of each matrix. Since the last row is never stored, a row the
// user has just filled there is saved only once another row follows it.
void CFrmFixedAssetMasterData::AppendEmptyRowToCostMatrix() {
  CLogBase<CReturnValue<void>> scope("CFrmFixedAssetMasterData::AppendEmptyRowToCostMatrix",
                                     LogContext(), false);
  try {
    for (bool projects : {true, false}) {
      const CostColumns c = ColumnsOf(projects);
      auto matrix = GetFormItem(c.matrix)->AsMatrix();
      const int n = matrix->RowCount();
      // An empty matrix counts as filled, which gives it its first row; the short circuit below
      // then also avoids reading cells of row 0.
      bool filled = n == 0;
      for (long column : {c.from, c.to, c.code})
        filled = filled || !matrix->CellValue(std::to_string(column), n).empty();
      // All three cells blank means the entry row is still unused, and a second one would turn the
      // first into a storable blank row.
      if (!filled) continue;
      for (long column : {c.from, c.to, c.code}) SetSource(column, "");
      matrix->AddRow();
    }
  } catch (const _com_error& e) {
    scope.LogError("COM Error when appending the new empty row to Cost Matrix: %s",
                   e.Description());
  }
}

// Inserts a blank row at the selection of each matrix that has one. Nothing is stored here:
// UpdateCostData numbers positions by matrix row, so rows moved down get their new positions when
// the asset is saved.
void CFrmFixedAssetMasterData::AddRowToMatrix() {
  CLogBase<CReturnValue<void>> scope("CFrmFixedAssetMasterData::AddRowToMatrix", LogContext(),
                                     false);
  try {
    for (bool projects : {true, false}) {
      const CostColumns c = ColumnsOf(projects);
      auto matrix = GetFormItem(c.matrix)->AsMatrix();
      const int selected = matrix->GetNextSelectedRow();
      if (selected < 1) continue;
      for (long column : {c.from, c.to, c.code}) SetSource(column, "");
      matrix->AddRow(1, selected);
      GetForm()->SetMode(fm_UPDATE_MODE);
    }
  } catch (const _com_error& e) {
    scope.LogError("COM Error when adding the new row to Cost Matrix: %s", e.Description());
  }
}

void CFrmFixedAssetMasterData::DeleteMatrixSelectedRow(bool projects) {
  CLogBase<CReturnValue<void>> scope("CFrmFixedAssetMasterData::DeleteMatrixSelectedRow",
                                     LogContext(), false);
  try {
    auto matrix = GetFormItem(ColumnsOf(projects).matrix)->AsMatrix();
    const int n = matrix->RowCount();
    // The objects may not exist yet if the tab was never filled; both are then made for the shown
    // asset, because MakeAssignments sets them as a pair.
    if (!projects_ || !distr_rules_) MakeAssignments(asset_->GetAsstNum());
    CKXFixedAssetAssignments& rows = projects ? *projects_ : *distr_rules_;
    bool deleted = false;
    for (int s = matrix->GetNextSelectedRow(); s >= 1 && s < n; s = matrix->GetNextSelectedRow()) {
      matrix->DeleteRow(s);
      if (SUCCEEDED(rows.Goto(asset_->GetAsstNum(), s)) && SUCCEEDED(rows.Delete())) deleted = true;
      if (matrix->RowCount() < s) break;
    }
    if (deleted) {
      ValidateCostData(projects);
      GetForm()->SetMode(fm_UPDATE_MODE);
    }
  } catch (const _com_error& e) {
    scope.LogError("COM Error when deleting rows from the Project Matrix: %s", e.Description());
  }
}

// Writes rows 1 to n - 1 of both matrices at their positions and removes the stored positions
// from n on, all in one transaction: a failure leaves the stored rows as they were.
long CFrmFixedAssetMasterData::UpdateCostData() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::UpdateCostData", LogContext(),
                                     false, 0);
  const std::string asset = asset_->GetAsstNum();
  // In initial mode 2 the objects still point at the copied asset, whose rows were shown. They are
  // rebuilt for the new number so that the lookups and the removal of surplus positions below
  // touch the new asset's rows.
  if (!projects_ || !distr_rules_ || GetInitialFormMode() == 2) MakeAssignments(asset);
  auto writeMatrix = [&](bool projects) -> HRESULT {
    const CostColumns c = ColumnsOf(projects);
    CKXFixedAssetAssignments& rows = projects ? *projects_ : *distr_rules_;
    auto matrix = GetFormItem(c.matrix)->AsMatrix();
    const int n = matrix->RowCount();
    // Row n is the entry row and is left out. With n = 4, rows 1 to 3 are written; with n = 1,
    // none are, and the stored positions from 1 on are removed below.
    for (int r = 1; r < n; ++r) {
      CNQDateTime from;
      CNQDateTime to;
      from.SetDate(matrix->CellValue(std::to_string(c.from), r), GetCompany());
      to.SetDate(matrix->CellValue(std::to_string(c.to), r), GetCompany());
      const std::string code = matrix->CellValue(std::to_string(c.code), r);
      // Whether position r is already stored decides between Update and Add further down, so it is
      // noted before the row is changed.
      const bool exists = SUCCEEDED(rows.Goto(asset, r));
      std::unique_ptr<CKXFixedAssetAssignmentCntr> made;
      if (projects)
        made = std::make_unique<CKXFixedAssetProjectCntr>();
      else
        made = std::make_unique<CKXFixedAssetDistrRuleCntr>();
      // Starts from the stored record, so that fields the matrix does not show keep their values;
      // the fields set below then overwrite the rest.
      if (exists) rows.GetData(*made);
      made->SetAsstNum(asset);
      made->SetPosNum(r);
      made->SetFrmDate(from);
      made->SetToDate(to);
      SetCode(*made, projects, code);
      HRESULT hr = rows.SetData(*made);
      if (SUCCEEDED(hr)) hr = exists ? rows.Update(false) : rows.Add(false);
      if (FAILED(hr)) return hr;
    }
    // Surplus positions are collected first and deleted afterwards, because Goto and Delete act on
    // the same object the loop is stepping through. With n = 3 and stored positions 1 to 5, rows 1
    // and 2 are written and 3, 4 and 5 removed.
    std::vector<long> stale;
    for (HRESULT hr = rows.First(); SUCCEEDED(hr) && !rows.EoF(); hr = rows.Next()) {
      CKXFixedAssetAssignmentCntr row;
      rows.GetData(row);
      if (row.GetPosNum() >= n) stale.push_back(row.GetPosNum());
    }
    for (long position : stale) {
      HRESULT hr = rows.Goto(asset, position);
      if (SUCCEEDED(hr)) hr = rows.Delete();
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  };
  try {
    // Both matrices share one transaction, opened through projects_. If the projects fail, the
    // distribution rules are not attempted and the failure code becomes the result.
    const HRESULT hr = KXWriteInTransaction(*projects_, scope, [&] {
      HRESULT result = writeMatrix(true);
      if (SUCCEEDED(result)) result = writeMatrix(false);
      return result;
    });
    scope.SetReturnValue(hr);
  } catch (const std::exception& e) {
    scope.LogError("Error when updating the Cost Accounting data to their Biz Object: %s",
                   e.what());
    scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

// Checks a typed code or opens the selection list for it. Any column other than the project code
// column is treated as a distribution rule.
long CFrmFixedAssetMasterData::OnChooseFromList(long column, long row, bool forceList,
                                                const std::string& value) {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::OnChooseFromList", LogContext(),
                                     false, 0);
  const bool projects = column == kColPrjCode;
  const int serverType = GetCompany()->DbServerType();
  try {
    // A code that matches exactly one entry is accepted without a list. An empty value, a forced
    // list, a failed query or any other number of matches goes on to the list.
    if (!value.empty() && !forceList) {
      auto recordset =
          GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
      if (SUCCEEDED(recordset->DoQuery(AssetFormCodeExactQuery(projects, serverType, value))) &&
          recordset->RecordCount() == 1)
        return scope.GetReturnValue();
    }
    const std::string sql = AssetFormCodeSearchQuery(projects, serverType, Text(kxmsg::kCode),
                                                     Text(kxmsg::kCodeDescription), value);
    // The target cell is noted before the list opens, since GetKey is given this form and the
    // chosen key has to find its way back to that cell.
    pending_column_ = column;
    pending_row_ = row;
    auto formObject = std::make_shared<CFrmFixedAssetMasterData>(&Services());
    // The second form shares these settings; without them it would make its own.
    formObject->SetCompanySettings(settings_);
    scope.SetReturnValue(CNQChooseList::GetKey(Text(column), "", sql, false, false, this,
                                               GetApplication(), GetCompany(), value.empty(), false,
                                               formObject));
  } catch (const _com_error& e) {
    scope.LogError("%s", e.Description());
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}
