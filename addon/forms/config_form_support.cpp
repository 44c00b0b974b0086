/*
 * Stateless helpers that form classes call from their handlers: they load texts, ask questions,
 * move a browser by menu command, parse amounts and reach a form's data sources and edits. The
 * close question ties several together: it first lets the form note each event, and at the close
 * weighs those notes and the form's mode before it asks the user.
 */
#include "addon/forms/config_form_support.h"

#include "addon/base/messages.h"
#include "addon/base/status_bar.h"
#include "addon/forms/form_base.h"
#include "framework/addon_form.h"
#include "framework/business_object.h"
#include "framework/currency.h"
#include "framework/nq_bstr.h"
#include "host/ui/application.h"
#include "host/ui/data_sources.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "platform/com_error.h"

void KXAppendXmlMap(XMLMAPVECTOR& map,
                    std::initializer_list<std::pair<const char*, long>> entries) {
  for (const auto& [symbol, number] : entries)
    map.push_back({symbol, static_cast<std::uint32_t>(number), ""});
  // The closing entry goes in with each call, so one call has to carry a map's whole list; entries
  // of a second call would land behind the end mark.
  map.push_back(XmlMapEnd());
}

std::string KXFormText(long id, long language) {
  CNQBSTR text(language);
  text.LoadStringW(id, language);
  return text;
}

bool KXConfirmOkCancel(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                       long questionId) {
  // The answer is the number of the pressed button, and OK is the first, so an answer other than 1
  // counts as a no.
  const long language = application->Language();
  return application->MessageBox(KXFormText(questionId, language), 1,
                                 KXFormText(kxmsg::kOk, language),
                                 KXFormText(kxmsg::kCancel, language)) == 1;
}

// True says that the menu was a navigation command, not that a record was found; a handler can use
// it to tell whether the event is dealt with.
bool KXBrowseMenu(Persistence::CNQBusinessObjectBrowser& browser, long menu) {
  using Move = Persistence::CNQPersistentCollection::SeekMove;
  switch (menu) {
    case 1290:
      browser.Seek(Move::kFirst);
      return true;
    case 1289:
      // S_FALSE means no row lies in that direction; seeking the end itself leaves the browser on
      // the first or last record instead of past it.
      if (browser.Seek(Move::kPrevious) == S_FALSE) browser.Seek(Move::kFirst);
      return true;
    case 1288:
      if (browser.Seek(Move::kNext) == S_FALSE) browser.Seek(Move::kLast);
      return true;
    case 1291:
      browser.Seek(Move::kLast);
      return true;
    default:
      return false;
  }
}

bool KXParseTypedAmount(const QELtvbsCOM::ICompany& company, const std::string& text,
                        int precisionType, CNQCurrency& value) {
  // The company's format is tried first, so a text that both formats can read takes the company's
  // meaning; the plain format only sees what the first one rejected.
  return CNQCurrency::TryParse(text, CNQMoneyFormat::OfCompany(company, precisionType), value) ||
         CNQCurrency::TryParse(text, value);
}

bool KXKeepTypedChanges(CKXForm& form, const QELtvuiCOM::IItemEvent& event, bool* BubbleEvent) {
  // Only the event before the close can still stop it, so every other event, the one after the
  // close included, is just noted and goes on to the form's handler.
  if (event.EventType() != QELtvuiCOM::et_FORM_CLOSE || !event.BeforeAction()) {
    form.NoteAddModeEntry(event);
    // A refusal of an earlier entry no longer stands once one is taken; the form's handler,
    // which runs next, says what it makes of this one.
    if (CKXForm::EntryTaken(event)) form.Services().ForgetShownError(form.GetApplication());
    return false;
  }
  if (!form.GetForm()) return false;
  // Update mode alone is enough to ask, whereas add mode needs an entry that the form still shows,
  // so an untouched new record closes silently.
  const bool asks =
      form.GetForm()->Mode() == QELtvuiCOM::fm_UPDATE_MODE || form.HasAddModeEntries();
  if (!asks) return false;
  // The client's shutdown closes every form; that close cannot be stopped.
  if (!form.GetApplication() || form.GetApplication()->IsShutDown()) return false;
  if (KXConfirmOkCancel(form.GetApplication(), kxmsg::kChangesWillDeleteTheData)) return false;
  // Reached only when the user declined to lose the changes; a null `BubbleEvent` still gives
  // true, but then the close is not stopped here.
  if (BubbleEvent) *BubbleEvent = false;
  return true;
}

std::shared_ptr<QELtvuiCOM::IUserDataSource> KXFormSource(const CNQAddOnForm& form, long item) {
  return form.GetForm()->DataSources().UserDataSources().Item(std::to_string(item));
}

std::string KXFormEditText(const CNQAddOnForm& form, long item) {
  std::shared_ptr<QELtvuiCOM::IEditText> edit;
  // The failed call and the null pointer are both checked, so an item of another kind gives an
  // empty text, the same as an empty edit.
  if (FAILED(form.GetFormItemSpecific(item, edit)) || !edit) return {};
  return edit->Value();
}
