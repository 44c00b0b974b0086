/*
 * Connects the manual depreciation form to its document: the step form frame calls these overrides
 * to fill the combo boxes, show a line and take what the user types. MakeDocument has to run
 * first, because it sets the document_ pointer that the combo, type and line methods dereference.
 * Item events enter through DispatchFormEvent, which passes matrix edits and combo choices to the
 * frame's validation and the header fields to ValidateHeaderAfter. Line changes are written to the
 * document's current line and from there back to the form. The two summarize boxes stay on the
 * form until ConfirmAdd copies them to the lines.
 */
#include "addon/documents/forms/man_depreciation_form.h"

#include "addon/base/common.h"
#include "addon/config/depr_types.h"
#include "addon/config/depreciation_areas.h"
#include "addon/config/language_country.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/forms/document_form_support.h"
#include "addon/documents/manual_depreciation.h"
#include "addon/forms/form_sources.h"
#include "framework/currency.h"
#include "framework/languages.h"
#include "framework/util.h"
#include "host/data/company.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "host/ui/ui_enums.h"

namespace {

// The matrix edit columns kCode to kRemark are consecutive numbers (18311 to 18314), and
// DispatchFormEvent tests them as a range. A new edit column numbered outside that range gets no
// validation there.
constexpr long kMatrix = 18327, kCode = 18311, kName = 18312, kPrice = 18313, kRemark = 18314,
               kArea = 18330, kDocType = 18319, kDocNo = 18322, kDocDate = 18321,
               kPostDate = 18332, kDesc = 18320, kByProject = 18333, kByDistrRule = 18334;
// The codes of the depreciation kinds (neutral texts).
constexpr long kValueOrdinary = 18305, kValueUnplanned = 18306;
// Depreciation types of this method are posted by hand as special depreciation.
constexpr int kManualMethod = 7;

constexpr KXStepFormItems kItems = {
    {.matrix = kMatrix, .seq = 18301, .code = kCode, .name = kName, .remark = kRemark,
     .docNo = kDocNo, .docDate = kDocDate, .postDate = kPostDate, .period = 18324,
     .currency = 18318, .desc = kDesc, .journal = 18323, .total = 18325, .listAssets = 18329,
     .listDocuments = 18328, .successMessage = kxmsg::kManualDepreciationPosted,
     .missingDateMessage = kxmsg::kManualDepreciationEnterDocumentDate},
    kDocType,
};

}  // namespace

CFrmManDepreciation::CFrmManDepreciation(IKXFormServices* services)
    : TKXFormLife(services, "CFrmManDepreciation", kItems) {}

CFrmManDepreciation::~CFrmManDepreciation() = default;

long CFrmManDepreciation::InitXMLMap() {
  // The numbers repeat those in the constants and in kItems, so an item that is renumbered must be
  // changed in both places; the price column, for instance, is 18313 here and in kPrice.
  static const XMLMAP kEntries[] = {
      {"KX_FDM", 18300, ""},
      {"KX_FDM_MX_POST", 18327, ""},
      {"KX_FDM_MXC_SEQ", 18301, ""},
      {"KX_FDM_MXC_CODE", 18311, ""},
      {"KX_FDM_MXC_NAME", 18312, ""},
      {"KX_FDM_MXC_PRICE", 18313, ""},
      {"KX_FDM_CH_PRJ", 18333, ""},
      {"KX_FDM_CH_DISTR", 18334, ""},
      {"KX_FDM_MXC_REMARK", 18314, ""},
      {"KX_FDM_MXC_AREA", 18330, ""},
      {"KX_FDM_ST_DPRTYPE", 18302, ""},
      {"KX_FDM_CO_DPRTYPE", 18319, ""},
      {"KX_FDM_CO_DPRTYPE_VAL_UPL", 18306, ""},
      {"KX_FDM_CO_DPRTYPE_VAL_PLN", 18305, ""},
      {"KX_FDM_CO_DPRTYPE_DSC_UPL", 18304, ""},
      {"KX_FDM_CO_DPRTYPE_DSC_PLN", 18303, ""},
      {"KX_FDM_ST_DESC", 18315, ""},
      {"KX_FDM_ET_DESC", 18320, ""},
      {"KX_FDM_ST_JOURNAL", 18316, ""},
      {"KX_FDM_LB_JOURNAL", 18326, ""},
      {"KX_FDM_ET_JOURNAL", 18323, ""},
      {"KX_FDM_ST_TOTAL", 18317, ""},
      {"KX_FDM_ET_TOTAL", 18325, ""},
      {"KX_FDM_ST_DOCNO", 18307, ""},
      {"KX_FDM_ET_DOCNO", 18322, ""},
      {"KX_FDM_ST_DOCDATE", 18308, ""},
      {"KX_FDM_ET_DOCDATE", 18321, ""},
      {"KX_FDM_ET_POSTDATE", 18332, ""},
      {"KX_FDM_ST_CURR", 18310, ""},
      {"KX_FDM_CO_CURR", 18318, ""},
      {"KX_FDM_ST_POST", 18309, ""},
      {"KX_FDM_ET_POST", 18324, ""},
      {"KX_FDM_ST_ALLAREAS", 18331, ""},
  };
  AppendXMLMap(kEntries);
  return 0;
}

// Ownership goes to the caller with the returned pointer, and document_ only keeps a typed view of
// the same object. It is valid for as long as the caller keeps that document.
std::unique_ptr<CKXDocument> CFrmManDepreciation::MakeDocument() {
  auto document = std::make_unique<CKXManDepreciation>(GetApplication(), GetCompany());
  document_ = document.get();
  return document;
}

std::vector<long> CFrmManDepreciation::EditableColumns() const {
  return {kCode, kName, kPrice, kRemark, kArea};
}

std::vector<long> CFrmManDepreciation::ExtraHeaderItems() const {
  return {kByProject, kByDistrRule};
}

void CFrmManDepreciation::InitCombos() {
  AreaCOAddValidValues();
  DprTypeCOAddValidValues();
}

// Both summarize boxes are off in a new document.
void CFrmManDepreciation::ResetChoices() {
  Put(kByProject, "N");
  Put(kByDistrRule, "N");
}

// Rebuilds the type combo from two fixed kinds followed by the depreciation types of method 7.
// Types of another method are left out, so a type with method 1 is not offered.
long CFrmManDepreciation::DprTypeCOAddValidValues() {
  CLogBase<CReturnValue<long>> scope("CFrmManDepreciation::DprTypeCOAddValidValues",
                                     GetLogContext(), false, 0);
  CKXDeprTypes types(GetCompany(),
                     CKXLanguage(nq::IsoFromHostLanguage(GetApplication()->Language())),
                     CKXCountry(GetCompany()->Country()));
  auto& values = GetFormItem(kDocType)->AsComboBox()->ValidValues();
  // Old values go first, so that a second call does not add the same entries again.
  CNQUtil::ValidValuesRemoveAll(values);
  values.Add(KXFormText(kValueOrdinary), KXFormText(kxmsg::kOrdinaryDepreciation));
  values.Add(KXFormText(kValueUnplanned), KXFormText(kxmsg::kUnplannedDepreciation));
  for (HRESULT at = types.First(); at == S_OK && !types.EoF(); at = types.Next())
    if (types.GetDpMethID() == kManualMethod) values.Add(types.GetDprTypID(), types.GetDesc());
  return 0;
}

// Fills the area column of the matrix with the all-areas entry and then one entry per depreciation
// area. The areas come from the document's lines, so the document must exist by now.
long CFrmManDepreciation::AreaCOAddValidValues() {
  CLogBase<CReturnValue<long>> scope("CFrmManDepreciation::AreaCOAddValidValues",
                                     GetLogContext(), false, 0);
  CKXDeprAreas& areas = *document_->ManLines().GetDprAreas();
  auto& values = GetFormItem(kMatrix)->AsMatrix()->Columns().Find(std::to_string(kArea))->ValidValues();
  CNQUtil::ValidValuesRemoveAll(values);
  values.Add(kxAllAreas, KXFormText(kxmsg::kAllAreas));
  // Stops at the end of the areas or at the first step that returns something other than S_OK; the
  // entries added up to then stay in the list.
  for (HRESULT at = areas.First(); at == S_OK && !areas.EoF(); at = areas.Next()) {
    std::string name;
    areas.GetDisplayName(name);
    // The value is the area number as text, so area 2 is stored as "2" and shown by its display
    // name. ValidateLineCombo compares this value, not the name, with the area of the line.
    values.Add(std::to_string(areas.GetDprArID()), name);
  }
  return 0;
}

std::string CFrmManDepreciation::GetDocType() const { return document_->GetDocType(); }

void CFrmManDepreciation::SetDocType(const std::string& docType) {
  document_->SetDocType(docType);
}

void CFrmManDepreciation::PutLine() {
  CKXManDepreciation_Lines& lines = document_->ManLines();
  Put(kArea, lines.GetDprArea());
  Put(kPrice, StringFromMoney(lines.GetPrice(), 1));
}

bool CFrmManDepreciation::IsLineKeyColumn(long column) const {
  return column == kCode || column == kName;
}

// Any column other than the code yields the name, so callers should ask IsLineKeyColumn first.
std::string CFrmManDepreciation::LineValue(long column) const {
  return column == kCode ? Lines().GetCode() : Lines().GetName();
}

// The code identifies the asset for both key columns, so the column number is ignored.
void CFrmManDepreciation::ClearLineValue(long) { Lines().SetCode(""); }

// The lines take the asset's accounts for the type chosen in the form.
long CFrmManDepreciation::SetLineKey(long, const std::string& key) {
  document_->SetDocType(SourceValue(kDocType));
  return Lines().SetCode(key);
}

std::string CFrmManDepreciation::LinkedAsset(long column) const {
  return column == kCode ? Lines().GetCode() : std::string();
}

long CFrmManDepreciation::ListSQL(long kind, long item, const std::string& text,
                                  std::string& sql) {
  // Works on a copy, so the caller's text stays as it was whatever CreateObjectSQL does with its
  // argument.
  std::string filter = text;
  return document_->CreateObjectSQL(static_cast<int>(kind), static_cast<int>(item), filter, sql);
}

// Only the price needs a check here; the other columns return 0, which counts as accepted.
long CFrmManDepreciation::ValidateLineEdit(long column, long row, const std::string& text) {
  if (column != kPrice) return 0;
  CNQCurrency amount;
  if (!ReadTypedAmount(column, row, text, Lines().GetPrice(), amount)) return E_FAIL;
  // An unchanged amount skips the store and the refresh of the total.
  if (amount != Lines().GetPrice()) {
    Lines().SetPrice(amount, true);
    Put(Items().total, StringFromMoney(Lines().GetTotalGross(), 1));
    FormPutData(1);
  }
  // Takes the price from the line again, so the cell shows what the line holds after SetPrice and
  // not the typed text.
  KXShowTakenAmount(*this, kMatrix, column, row, Lines().GetPrice());
  return 0;
}

long CFrmManDepreciation::ValidateLineCombo(long column, long, const std::string& value) {
  if (column != kArea) return 0;
  CKXManDepreciation_Lines& lines = document_->ManLines();
  if (value == lines.GetDprArea()) return 0;
  // The check sees the new area before the line takes it. The line takes it whatever the outcome,
  // and the caller learns of a duplicate from the returned code.
  const HRESULT checked = lines.CheckDuplicate(value);
  lines.SetDprArea(value);
  return checked;
}

// Only an exact "Y" counts as ticked. The result is true in each case, so this step does not stop
// the add.
bool CFrmManDepreciation::ConfirmAdd() {
  Lines().SetSummarizeFlags(SourceValue(kByProject) == "Y", SourceValue(kByDistrRule) == "Y");
  return true;
}

long CFrmManDepreciation::DispatchFormEvent(const QELtvuiCOM::IItemEvent& pVal, long item,
                                            long column, bool* BubbleEvent) {
  const auto type = pVal.EventType();
  if (item == kMatrix) {
    // Runs both before and after the action. A result other than 0 clears BubbleEvent, which keeps
    // the event from going on.
    if (type == QELtvuiCOM::et_VALIDATE && column >= kCode && column <= kRemark) {
      const long result = OnValidateEditText(column, pVal.Row());
      if (result != 0) *BubbleEvent = false;
      return result;
    }
    // The area combo is handled only after the action, when the new choice is in place.
    if (type == QELtvuiCOM::et_COMBO_SELECT && !pVal.BeforeAction())
      return OnValidateComboBox(column, pVal.Row());
    return 0;
  }
  if (type == QELtvuiCOM::et_VALIDATE && !pVal.BeforeAction())
    return ValidateHeaderAfter(pVal, item, {kDesc, kDocDate, kPostDate}, BubbleEvent);
  return 0;
}
