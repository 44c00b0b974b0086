// What the configuration forms share: their placeholder maps, texts and questions in the
// user's language, and their status-bar errors.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "framework/log.h"
#include "framework/xml_map.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"

namespace Persistence {
class CNQBusinessObjectBrowser;
}

class CNQCurrency;
class CNQAddOnForm;
class CKXForm;

// A typed amount: in the company's format of the host precision type, or with a decimal point
// as the forms write it themselves; false (value untouched) for any other text.
bool KXParseTypedAmount(const QELtvbsCOM::ICompany& company, const std::string& text,
                        int precisionType, CNQCurrency& value);
// Appends the entries (symbol, number; no default text) and the closing entry.
void KXAppendXmlMap(XMLMAPVECTOR& map, std::initializer_list<std::pair<const char*, long>> entries);
// The string of the id in the language.
std::string KXFormText(long id, long language);
// Asks the question of the string id with the buttons "OK" and "Cancel" (OK the default);
// true when the user chose OK.
bool KXConfirmOkCancel(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                       long questionId);
// Every form asks before typed changes are dropped: at the close of the form in update mode, or
// in add mode once the user entered anything (its Cancel button or its window's close), the
// question 780; true when the user keeps the form open, and the close is stopped (bubble
// false). Not at the client's shutdown, whose closes cannot be stopped. Called first by the
// forms' item-event handlers with every event: it notes the entries of add mode
// (CKXForm::NoteAddModeEntry), and an entry the host took empties an error the bar still shows
// (IKXFormServices::ForgetShownError).
bool KXKeepTypedChanges(CKXForm& form, const QELtvuiCOM::IItemEvent& event, bool* BubbleEvent);
// Moves the browser by key from the record in its container for a navigation menu (1288 next,
// 1289 previous, 1290 first, 1291 last; next and previous stay at the ends): one row read per
// move. False for any other menu.
bool KXBrowseMenu(Persistence::CNQBusinessObjectBrowser& browser, long menu);
// The user data source of the item (the source's uid is the item's number); throws when the
// form has none.
std::shared_ptr<QELtvuiCOM::IUserDataSource> KXFormSource(const CNQAddOnForm& form, long item);
// The text of an edit text as typed; empty when the item is no edit text.
std::string KXFormEditText(const CNQAddOnForm& form, long item);
