/*
 * Holds the state of a form and the list of registered forms. Plain setters store a value and
 * notify the application, while selecting, closing and moving the cursor go through EventRules so
 * that listeners get their events. A new form passes through Create, which builds it, and then
 * Open, which lists it and raises its load events. Forms refer to the application weakly, so each
 * use has to cope with its being gone.
 */
#include "host/ui/form.h"

#include "host/ui/application.h"
#include "host/ui/event_rules.h"
#include "host/ui/form_xml.h"
#include "host/ui/menus.h"
#include "platform/com_error.h"
#include "platform/variant.h"

namespace QELtvuiCOM {

IForm::IForm(std::weak_ptr<IApplication> app, const FormCreationParams& params)
    : app_(std::move(app)),
      uid_(params.uid),
      form_type_(params.form_type),
      border_type_(params.border_type),
      title_(params.title),
      mode_(params.mode),
      pane_level_(params.pane_level),
      left_(params.left),
      top_(params.top),
      width_(params.width),
      height_(params.height),
      visible_(params.visible),
      default_button_(params.default_button),
      app_form_number_(params.app_form_number),
      color_(params.color),
      modal_owner_(params.modal_owner) {
  if (mode_ < fm_FIND_MODE || mode_ > fm_PRINT_MODE)
    throw _com_error(E_INVALIDARG, "Invalid form mode " + std::to_string(mode_));
}

IForm::~IForm() = default;

// Cannot be done in the constructor: weak_from_this() is empty until a shared_ptr owns the form.
// Create calls this right after make_shared.
void IForm::Init() { items_ = IItems(weak_from_this()); }

int IForm::Type() const { return TextToLong(form_type_); }

// 0 when the application is gone or the form is not in its list.
int IForm::TypeCount() const {
  auto app = app_.lock();
  return app ? app->Forms().InstanceOf(*this) : 0;
}

std::shared_ptr<IApplication> IForm::Application() const {
  auto app = app_.lock();
  if (!app) throw _com_error(E_FAIL, "The host application is gone");
  return app;
}

// Skips silently when the application is gone, so setters still work then, whereas Application()
// throws.
void IForm::NotifyChanged() const {
  if (auto app = app_.lock()) app->Notify({UiChangeKind::FormChanged, uid_, ""});
}

void IForm::SetTitle(const std::string& title) {
  title_ = title;
  NotifyChanged();
}

void IForm::SetMode(int mode) {
  // Checked before the store, so a refused value leaves the old mode in place.
  if (mode < fm_FIND_MODE || mode > fm_PRINT_MODE)
    throw _com_error(E_INVALIDARG, "Invalid form mode " + std::to_string(mode));
  mode_ = mode;
  NotifyChanged();
}

void IForm::SetPaneLevel(int pane) {
  pane_level_ = pane;
  NotifyChanged();
}
void IForm::SetLeft(int v) {
  left_ = v;
  NotifyChanged();
}
void IForm::SetTop(int v) {
  top_ = v;
  NotifyChanged();
}
void IForm::SetWidth(int v) {
  width_ = v;
  NotifyChanged();
}
void IForm::SetHeight(int v) {
  height_ = v;
  NotifyChanged();
}
void IForm::SetVisible(bool v) {
  visible_ = v;
  NotifyChanged();
}

// Freezes nest: two calls with true need two with false. A surplus false is ignored at 0; a
// negative count would swallow the next freeze.
void IForm::Freeze(bool freeze) {
  if (freeze)
    ++frozen_;
  else if (frozen_ > 0)
    --frozen_;
  NotifyChanged();
}

void IForm::Update() { NotifyChanged(); }

void IForm::Select() {
  // A caller may still hold a pointer to a form that has been closed.
  if (!open_) throw _com_error(E_FAIL, "Form is closed: " + uid_);
  Application()->Rules().ActivateForm(*this, false);
}

void IForm::Close() {
  if (!open_) throw _com_error(E_FAIL, "Form is closed: " + uid_);
  Application()->Rules().CloseForm(*this, false);
}

void IForm::EnableMenu(const std::string& menu_uid, bool enable) {
  menu_states_[menu_uid] = enable;
  if (auto app = app_.lock()) app->Notify({UiChangeKind::MenusChanged, uid_, ""});
}

// The form's own setting wins. Without one, 1281, 1282 and menus that are not form menus are
// enabled, and other form menus are disabled.
bool IForm::IsMenuEnabled(const std::string& menu_uid) const {
  auto it = menu_states_.find(menu_uid);
  if (it != menu_states_.end()) return it->second;
  return menu_uid == "1281" || menu_uid == "1282" || !IMenus::IsFormMenu(menu_uid);
}

// Checks the item first, then lets the rules validate and raise the focus events. A refused
// validation throws nothing here.
void IForm::SetActiveItem(const std::string& item_uid) {
  auto item = items_.Item(item_uid);
  if (!item->IsShown() || !item->Enabled() || !item->TakesFocus())
    throw _com_error(E_FAIL, "Item cannot take the focus: " + item_uid);
  Application()->Rules().MoveFocus(*this, Place{item, "", -1});
}

// Only records the position; it raises no events and sends no notification.
void IForm::SetFocusState(std::string item, std::string col, int row) {
  focus_item_ = std::move(item);
  focus_col_ = std::move(col);
  focus_row_ = row;
}

// The link is the owner's uid stored in the child. Closed forms still in the list do not count.
bool IForm::HasModalChild() const {
  auto app = app_.lock();
  if (!app) return false;
  for (const auto& form : app->Forms().All())
    if (form->IsOpen() && form->ModalOwner() == uid_) return true;
  return false;
}

// --- IForms ------------------------------------------------------------------------------

std::shared_ptr<IForm> IForms::Find(const std::string& uid) const {
  for (const auto& form : forms_)
    if (form->UniqueID() == uid) return form;
  return nullptr;
}

std::shared_ptr<IForm> IForms::Item(const std::string& uid) const {
  auto form = Find(uid);
  if (!form) throw _com_error(E_INVALIDARG, "Form not found: " + uid);
  return form;
}

std::shared_ptr<IForm> IForms::ItemAt(int index) const {
  if (index < 0 || index >= Count())
    throw _com_error(E_INVALIDARG, "Form index out of range: " + std::to_string(index));
  return forms_[static_cast<std::size_t>(index)];
}

// Counts matching forms from 1 in list order: with types A, B, A, instance 2 of A is the third
// form. A count below 1 matches nothing and throws.
std::shared_ptr<IForm> IForms::GetForm(const std::string& form_type, int count) const {
  int seen = 0;
  for (const auto& form : forms_)
    if (form->TypeEx() == form_type && ++seen == count) return form;
  throw _com_error(E_INVALIDARG,
                   "No form of type " + form_type + " instance " + std::to_string(count));
}

std::shared_ptr<IForm> IForms::GetForm(int form_type, int count) const {
  return GetForm(std::to_string(form_type), count);
}

// The number is worked out from the list on each call, so removing an earlier form of the same
// type lowers it.
int IForms::InstanceOf(const IForm& form) const {
  int seen = 0;
  for (const auto& other : forms_) {
    if (other->TypeEx() != form.TypeEx()) continue;
    ++seen;
    if (other.get() == &form) return seen;
  }
  return 0;
}

std::string IForms::NewUid() {
  std::string uid;
  // Skips uids that callers chose themselves: if F_5 is taken, F_6 is tried next.
  do uid = "F_" + std::to_string(next_uid_++);
  while (Find(uid));
  return uid;
}

std::shared_ptr<IForm> IForms::Create(const FormCreationParams& params) {
  FormCreationParams p = params;
  if (p.uid.empty()) p.uid = NewUid();
  if (Find(p.uid)) throw _com_error(E_INVALIDARG, "Form already exists: " + p.uid);
  // Called just for its exception when the modal owner is not registered.
  if (!p.modal_owner.empty()) Item(p.modal_owner);
  auto form = std::make_shared<IForm>(app_, p);
  form->Init();
  return form;
}

void IForms::Open(const std::shared_ptr<IForm>& form) {
  auto app = app_.lock();
  if (!app) throw _com_error(E_FAIL, "The host application is gone");
  // Checked again because another form may have taken the uid since Create.
  if (Find(form->UniqueID()))
    throw _com_error(E_INVALIDARG, "Form already exists: " + form->UniqueID());
  // Listed before the load events, so that handlers can already find the form by its uid.
  forms_.push_back(form);
  if (!app->Rules().OpenForm(form))
    throw _com_error(E_ABORT, "Form load refused: " + form->UniqueID());
}

std::shared_ptr<IForm> IForms::Add(const FormCreationParams& params) {
  auto form = Create(params);
  Open(form);
  return form;
}

std::shared_ptr<IForm> IForms::AddFromXml(const std::string& xml) {
  auto app = app_.lock();
  if (!app) throw _com_error(E_FAIL, "The host application is gone");
  auto forms = RunXmlActions(*app, xml);
  // An empty result means no form was opened; otherwise the first one is returned, even if the XML
  // made several.
  if (forms.empty()) throw _com_error(E_ABORT, "The form load was refused");
  return forms.front();
}

void IForms::Remove(const std::string& uid) {
  for (auto it = forms_.begin(); it != forms_.end(); ++it) {
    if ((*it)->UniqueID() != uid) continue;
    forms_.erase(it);
    // erase() invalidates the iterator, and uids are unique, so the search ends here.
    break;
  }
  if (active_ == uid) active_.clear();
}

// The active form is kept as a uid and looked up on each call; null when none is active.
std::shared_ptr<IForm> IForms::Active() const { return active_.empty() ? nullptr : Find(active_); }

}  // namespace QELtvuiCOM
