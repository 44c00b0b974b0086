/*
 * Ties the parts of the UI together: it owns the forms, menus and event rules, and passes key,
 * menu and lifecycle actions on to them. Objects are built in two steps, construction and then
 * Init, which Create runs in that order. Changes to the status bar, progress bar and message box
 * are reported through Notify to an optional observer. Shutdown closes the forms before it sends
 * the last event.
 */
#include "host/ui/application.h"

#include <unistd.h>

#include <ctime>

#include "host/ui/event_rules.h"
#include "host/ui/form.h"
#include "host/ui/form_xml.h"
#include "host/ui/host_forms.h"
#include "host/ui/menus.h"
#include "host/ui/user_input.h"
#include "platform/com_error.h"

namespace QELtvuiCOM {

namespace {

std::string LocalClock(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  // Room for 15 characters and the terminator; the formats used here need 8 and 4. A longer result
  // would leave the buffer's content undefined.
  char text[16];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

}  // namespace

std::string IUICompany::GetServerDate() const {
  // A ServerDate that was set wins over the local clock, which gives 5 March 2024 as 20240305.
  return ServerDate.empty() ? LocalClock("%Y%m%d") : ServerDate;
}

std::string IUICompany::GetServerTime() const {
  return ServerTime.empty() ? LocalClock("%H%M") : ServerTime;
}

IApplication::IApplication() : log_context_(static_cast<long>(::getpid())) {}
IApplication::~IApplication() = default;

std::shared_ptr<IApplication> IApplication::Create() {
  std::shared_ptr<IApplication> app(new IApplication());
  // Init must wait until the shared_ptr owns the object, because weak_from_this yields an empty
  // pointer before that.
  app->Init();
  return app;
}

void IApplication::Init() {
  forms_ = std::make_unique<IForms>(weak_from_this());
  menus_ = std::make_unique<IMenus>();
  rules_ = std::make_unique<EventRules>(*this);
  // Comes last, since opening a form hands out this application, whose forms, menus and rules must
  // exist by then.
  OpenHostForm(*this, kMainMenuFormType);
}

void IApplication::SetLanguage(int language) {
  if (language == language_) return;
  language_ = language;
  rules_->SendAppEvent(aet_LanguageChanged);
}

void IApplication::SetCompany(IUICompany company, bool raise_event) {
  // Stored before the event goes out, so that its handlers see the new company.
  company_ = std::move(company);
  if (raise_event) rules_->SendAppEvent(aet_CompanyChanged);
}

void IApplication::SetStatusBarText(const std::string& text, BoStatusBarMessageType type) {
  // An enum parameter can still carry a cast number outside its range.
  if (type < smt_None || type > smt_Success)
    throw _com_error(E_INVALIDARG, "Invalid status bar message type " + std::to_string(type));
  status_bar_.SetText(text, type);
  Notify({UiChangeKind::StatusBarText, "", ""});
}

void IApplication::SetStatusBarMessage(const std::string& text, int /*seconds*/, bool is_error) {
  // Text that is no error is shown as a warning, not as a neutral message.
  SetStatusBarText(text, is_error ? smt_Error : smt_Warning);
}

std::shared_ptr<IProgressBar> IApplication::CreateProgressBar(const std::string& text, int maximum,
                                                              bool stoppable) {
  // One bar runs at a time; a stopped one is simply replaced.
  if (progress_bar_ && !progress_bar_->Stopped())
    throw _com_error(E_FAIL, "A progress bar is already running");
  // The application owns the bar and the bar owns this callback, so a strong pointer here would
  // form a cycle that keeps both alive.
  std::weak_ptr<IApplication> self = weak_from_this();
  progress_bar_ = std::make_shared<IProgressBar>(text, maximum, stoppable, [self] {
    if (auto app = self.lock()) app->Notify({UiChangeKind::ProgressBar, "", ""});
  });
  Notify({UiChangeKind::ProgressBar, "", ""});
  return progress_bar_;
}

std::shared_ptr<IProgressBar> IApplication::ActiveProgressBar() const {
  return progress_bar_ && !progress_bar_->Stopped() ? progress_bar_ : nullptr;
}

int IApplication::MessageBox(const std::string& text, int default_button,
                             const std::string& button1, const std::string& button2,
                             const std::string& button3) {
  MessageBoxRequest request;
  request.text = text;
  request.default_button = default_button;
  const std::string* captions[] = {&button1, &button2, &button3};
  // Numbers follow the argument position, not the count of buttons: with button2 empty, the others
  // keep 1 and 3.
  for (int i = 0; i < 3; ++i)
    if (!captions[i]->empty()) request.buttons.push_back({i + 1, *captions[i]});
  // With no captions the single button is number 1, so default_button must then be 1 as well.
  if (request.buttons.empty()) request.buttons.push_back({1, "OK"});
  bool default_known = false;
  for (const auto& button : request.buttons) default_known |= button.number == default_button;
  if (!default_known)
    throw _com_error(E_INVALIDARG, "Message box default button " + std::to_string(default_button) +
                                       " is not one of its buttons");
  // Without a handler the call doesn't wait for a user and answers with the default button.
  int answer = message_box_handler_ ? message_box_handler_(request) : default_button;
  Notify({UiChangeKind::MessageBox, "", ""});
  return answer;
}

IFormPtr IApplication::ActiveFormOrNull() const { return forms_->Active(); }

IFormPtr IApplication::ActiveForm() const {
  auto form = forms_->Active();
  if (!form) throw _com_error(E_FAIL, "No active form");
  return form;
}

void IApplication::LoadBatchActions(const std::string& xml) { RunXmlActions(*this, xml); }

void IApplication::SendKeys(const std::string& keys) {
  int character = keys == "{TAB}" ? 9 : keys == "{ENTER}" ? 13 : 0;
  if (character == 0) throw _com_error(E_INVALIDARG, "Unknown keys: " + keys);
  auto form = ActiveForm();
  // No focused item means the key is dropped silently, whereas a missing active form has already
  // thrown in ActiveForm.
  if (form->FocusedItem().empty()) return;
  Place place{form->Items().Item(form->FocusedItem()), form->FocusedColumn(), form->FocusedRow()};
  rules_->PressKey(*form, place, character);
}

void IApplication::ActivateMenuItem(const std::string& menu_uid) { rules_->ActivateMenu(menu_uid); }

void IApplication::RaiseApplicationLoad() { rules_->SendAppEvent(aet_ApplicationLoad); }

void IApplication::Shutdown() {
  if (shut_down_) return;
  // Set before any form closes, so a nested call from a close event returns at once.
  shut_down_ = true;
  // The newest first; a form whose close is under way (the shutdown came from its close
  // events) finishes that close itself.
  while (true) {
    // The search starts afresh after each close, as event handlers may have changed the list
    // meanwhile; the pointer keeps the chosen form alive during its close.
    IFormPtr next;
    for (int i = forms_->Count() - 1; !next && i >= 0; --i)
      if (!forms_->ItemAt(i)->IsClosing()) next = forms_->ItemAt(i);
    if (!next) break;
    rules_->CloseForm(*next, false);
  }
  rules_->SendAppEvent(aet_ShutDown);
}

void IApplication::Notify(const UiChange& change) const {
  if (observer_) observer_(change);
}

}  // namespace QELtvuiCOM
