// What the document forms' frame (CKXDocumentFrame) and its variants call: amounts as text, the
// currency list, matrix cells, the cancelled title, the mode's items and menus, paging, the
// choose list and the asset master data form of a line.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addon/base/common.h"
#include "addon/documents/document_messages.h"
#include "addon/forms/form_base.h"
#include "framework/addon_form.h"
#include "framework/log.h"
#include "host/ui/fwd.h"
#include "platform/com_error.h"

class CKXDocument;
class CNQCurrency;
class CNQDateTime;
namespace HmxUtilities {
class CHMXboCurrency;
}

// The menus and keys the frame handles.
inline constexpr long kKXMenuFind = 1281, kKXMenuAdd = 1282, kKXMenuCancel = 1284,
                      kKXMenuNext = 1288, kKXMenuPrevious = 1289, kKXMenuFirst = 1290,
                      kKXMenuLast = 1291, kKXMenuInsertRow = 1292, kKXMenuDeleteRow = 1293;
inline constexpr int kKXKeyTab = 9, kKXKeyEnter = 13;

// The item or column number of an event's uid; -1 for none.
long KXItemNumber(const std::string& uid);
// True when the key pressed is TAB or Enter.
bool KXIsTabOrEnter(const QELtvuiCOM::IItemEvent& event);
// Appends the paging and row menus (1288 to 1293) to the form's XML map.
void KXAppendDocumentMenus(XMLMAPVECTOR& map);

// The amount's text in the company's number format; a host error of the conversion is logged
// in the scope and raised again.
std::string KXMoneyText(const CNQAddOnForm& form, const CNQCurrency& amount, int precision,
                        const std::string& scopeName);
// Reads an amount typed into a document form: in the company's format, then with a decimal
// point (KXParseTypedAmount, as the configuration forms read it). A text that is no number
// (21640, quoting its start), a negative amount unless `negative` (21660) or an amount beyond
// the largest one the ledger takes (21641, naming it) is refused with a message that names the
// field: the column's title of a matrix cell (`matrix` not -1), else the caption of the header
// item's label. False when refused (amount untouched).
bool KXReadTypedAmount(const CKXForm& form, long matrix, long item, const std::string& text,
                       CNQCurrency& amount, bool negative);
// Shows the amount a typed entry of a matrix cell (rows from 1) left in the line in the
// company's format, also when the entry did not change it (typed "500" reads 500,00).
void KXShowTakenAmount(const CNQAddOnForm& form, long matrix, long column, long row,
                       const CNQCurrency& amount);
// One entry per currency (code, name) in the combo.
void KXAddCurrencies(const CNQAddOnForm& form, long combo,
                     HmxUtilities::CHMXboCurrency* currencies);
// The text of a matrix cell (rows from 1).
std::string KXCellText(const CNQAddOnForm& form, long matrix, long column, long row);
// The value of the selected entry of a combo cell; false when none is selected.
bool KXSelectedInCell(const CNQAddOnForm& form, long matrix, long column, long row,
                      std::string& value);
// The title, with " [Cancelled]" for a cancelled document, whose cancel menu is disabled; an
// uncancelled one shown in OK mode has it enabled.
void KXShowCancelledState(const CNQAddOnForm& form, bool cancelled, const std::string& title);

// The date fields of the document forms. An emptied document date is refused with `missingMessage`
// while the document holds a date (the field would show none while the document kept the old
// one); true when refused.
bool KXRefuseEmptiedDocumentDate(const CKXForm& form, const CKXDocument& document,
                                 long missingMessage);
// A typed posting date: an emptied field lets the posting date follow the document date again;
// a typed date is the user's own from then on (CKXDocument::SetTypedPostingDate, which refuses
// one in another fiscal year than the document date). 0 when taken (`changed` when the
// document's posting date changed), else the refusal.
long KXTakeTypedPostingDate(const CNQAddOnForm& form, CKXDocument& document,
                            const std::string& text, bool& changed);

// The items a document form switches with its mode.
struct KXDocumentFormModeItems {
  long docNo;
  // Where the cursor goes in add mode.
  long addFocus;
  long matrix;
  // Header items enabled in add mode only, and the columns editable in add mode only; -1
  // entries are skipped.
  std::vector<long> header;
  std::vector<long> columns;
};
// Sets the host form's mode and, for find, OK and add mode, its items, columns and menus: a
// found document is read-only with the document number enabled; add mode the reverse.
void KXApplyDocumentFormMode(CNQAddOnForm& form, long mode, const KXDocumentFormModeItems& items);
// The document of a paging menu (1288 next, 1289 previous, 1290 first, 1291 last).
void KXMoveDocument(CKXDocument& document, long menu);
// Opens the selection list over the SQL with the caption's text; the pick comes back through
// the form's put_Key. New and Copy open an asset master data form when `buttons`.
long KXOpenChooseList(CKXForm& form, long caption, const std::string& sql, bool buttons,
                      const std::string& text);
// Opens the asset master data form on the asset in OK mode; a failure is logged in the scope
// and raised as a host error.
void KXOpenAssetMasterData(CKXForm& form, const std::string& asset, const CLogScope& scope);

// The opening of a document form's menu handler: logs the event and drops it (bubble false)
// while a child form of the form is open. The menu's id, or -1 when the event is dropped.
long KXOpenMenuEvent(const CNQAddOnForm& form, const CLogScope& scope,
                     const QELtvuiCOM::IMenuEvent& event, bool* BubbleEvent);

// Makes the form's document: a database that fails meanwhile is shown with its reason (21122)
// and its code is the scope's result; any other host error is logged as kKXDocumentErrorLog says.
void KXMakeFormDocument(const CNQAddOnForm& form, CLogBase<CReturnValue<long>>& scope,
                        const std::function<void()>& make);

// Runs the lines' Calculate of the current line at the document's date and fiscal year, as an
// entry of the user needs the line's values: a read the database fails meanwhile is logged,
// shown with its reason (21122, the lines' ReportDataErrors) and its code is the result, so that
// the entry is refused. Any other result is the calculation's own.
template <class Lines>
HRESULT KXCalculateForEntry(Lines& lines, const CNQDateTime& date, const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("KXCalculateForEntry", GetLogContext(), false, S_OK);
  return scope.SetReturnValue(
      lines.ReportDataErrors(scope, [&] { return lines.Calculate(date, fisYear); }));
}

// The log line of a host error that a document form's handler caught (CKXForm::Guarded).
inline constexpr KXHostErrorLog kKXDocumentErrorLog{"Exception caught: %s\n", true};
