/*
 * Opens host forms from XML resources, or attaches objects to forms the host already opened, and
 * binds them to events through the application's sink. CreateForm builds the XML, OpenFromXML
 * registers the object and has the host create the form, and FinishOpening counts it and runs the
 * handlers; InitForm is the shorter path for an existing form. These steps share m_pForm,
 * m_pApplication and the form code, so InitFormResource must run before a uid is made or an
 * instance counted. The item helpers then look controls up in m_pForm by decimal uid.
 */
#include "framework/addon_form.h"

#include <cctype>
#include <map>
#include <pugixml.hpp>

#include "framework/addon.h"
#include "framework/event_sink.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"

namespace ui = QELtvuiCOM;

namespace {

using Scope = CLogBase<CReturnValue<long>>;

// Open forms per form code, for the default instance counters.
std::map<std::string, long>& InstanceCounts() {
  static std::map<std::string, long> counts;
  return counts;
}

// Ignores case. The loop stops at the end of the shorter name, and the last comparison demands
// that both ended there: "Form" equals "form", while "form" against "forms" fails.
bool NameIs(const char* name, const char* wanted) {
  for (; *name && *wanted; ++name, ++wanted) {
    if (std::tolower(static_cast<unsigned char>(*name)) !=
        std::tolower(static_cast<unsigned char>(*wanted)))
      return false;
  }
  return *name == *wanted;
}

// Searches depth first, testing a child before its descendants, so the first match in document
// order wins. The node passed in is not tested itself; an empty node means no match.
pugi::xml_node FindFormElement(pugi::xml_node node) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (NameIs(child.name(), "form")) return child;
    if (pugi::xml_node found = FindFormElement(child)) return found;
  }
  return {};
}

// Adds the attribute with an empty value when no spelling of the name is present, so an existing
// "UID" is changed rather than doubled.
pugi::xml_attribute Attribute(pugi::xml_node element, const char* name) {
  for (pugi::xml_attribute attribute : element.attributes())
    if (NameIs(attribute.name(), name)) return attribute;
  return element.append_attribute(name);
}

// The code of a host error thrown from a handler; E_FAIL for other exceptions.
template <class Call>
long Guarded(const Scope& scope, Call&& call) {
  // A negative code returned by the call passes through unchanged, so callers test one result for
  // both returned and thrown failures.
  try {
    return call();
  } catch (const _com_error& e) {
    scope.LogError("Exception caught: %s %s", xstrerror(e.Error()), e.Description());
    return e.Error();
  } catch (const std::exception& e) {
    scope.LogError("Exception caught: %s", e.what());
    return E_FAIL;
  }
}

}  // namespace

CNQAddOnForm::CNQAddOnForm(CNQAddOn* pAddOn, long id) : m_pAddOn(pAddOn), m_nID(id) {}

CNQAddOnForm::~CNQAddOnForm() = default;

// --- default overridables ---------------------------------------------------------------------

long CNQAddOnForm::InitXMLMap() { return 0; }
long CNQAddOnForm::InitFormResource() { return 0; }
// An unseen code starts at 0, so its first form gives 1. The form code must not change while the
// form is open, or the decrement would hit another entry.
long CNQAddOnForm::IncInstanceCount() { return ++InstanceCounts()[m_strFormCode]; }
long CNQAddOnForm::DecInstanceCount() {
  long& count = InstanceCounts()[m_strFormCode];
  if (count > 0) --count;
  return count;
}
long CNQAddOnForm::put_Key(const std::string&) { return 0; }
long CNQAddOnForm::OnItemEvent(const ui::IItemEvent&, bool*) { return 0; }
long CNQAddOnForm::OnMenuEvent(const ui::IMenuEvent&, bool*) { return 0; }
long CNQAddOnForm::OnFormDataEvent(const ui::IFormDataEvent&, bool*) { return 0; }
long CNQAddOnForm::OnRightClickEvent(const ui::IContextMenuInfo&, bool*) { return 0; }
long CNQAddOnForm::OnInitForm() { return 0; }
long CNQAddOnForm::OnCreateForm(CNQAddOnXMLForm*) { return 0; }
long CNQAddOnForm::OnFormLoaded() { return 0; }
long CNQAddOnForm::OnUnloadForm() { return 0; }

long CNQAddOnForm::CreateXMLForm(CNQAddOnXMLForm& xmlForm) {
  Scope scope("CNQAddOnForm::CreateXMLForm", GetFrameworkLogContext(), false, S_OK);
  if (m_nResourceID < 0) {
    scope.LogError("Form %s names no XML resource", m_strFormCode);
    return scope.SetReturnValue(E_INVALIDARG);
  }
  std::string text;
  HRESULT hr = ResourceLoader().GetResourceFileContents(scope.GetContext(), m_nResourceID, text);
  if (SUCCEEDED(hr)) {
    const long language = m_pApplication ? m_pApplication->Language() : 3;
    hr = ResourceLoader().LoadXML(scope.GetContext(), text, xmlForm.Document(), m_XMLMap, language);
  }
  if (FAILED(hr)) return scope.SetReturnValue(hr);
  pugi::xml_node form = FindFormElement(xmlForm.Document().Document());
  if (!form) {
    scope.LogError("Resource %d holds no form", m_nResourceID);
    return scope.SetReturnValue(E_INVALIDARG);
  }
  // The same uid goes into the XML for the host and into xmlForm, under which OpenFromXML
  // registers the object; if they differed, the form's first events would not find it.
  const std::string uid = NewFormUID();
  Attribute(form, "uid").set_value(uid.c_str());
  pugi::xml_attribute type = Attribute(form, "FormType");
  // A missing type was just added empty, so it gets the same default as a blank one; form code
  // "ABC" gives "QEL_ABC".
  if (!*type.value()) type.set_value(("QEL_" + m_strFormCode).c_str());
  xmlForm.SetFormUID(uid);
  return scope.GetReturnValue();
}

// --- opening ----------------------------------------------------------------------------------

long CNQAddOnForm::CreateForm(const IApplicationPtr& application, const ICompanyPtr& company) {
  Scope scope("CNQAddOnForm::CreateForm", GetFrameworkLogContext(), false, S_OK);
  if (!application || !CNQEventSink::Of(*application)) {
    scope.LogError("No host application with a framework event sink");
    return scope.SetReturnValue(E_INVALIDARG);
  }
  if (IsFormOpen()) {
    scope.LogError("Form %s is open already", GetFormUID());
    return scope.SetReturnValue(E_UNEXPECTED);
  }
  // An object on the stack or in a unique_ptr has no owning shared_ptr, and shared_from_this in
  // OpenFromXML would throw std::bad_weak_ptr outside Guarded.
  if (weak_from_this().expired()) {
    scope.LogError("Form objects are made with std::make_shared");
    return scope.SetReturnValue(E_UNEXPECTED);
  }
  m_pApplication = application;
  m_pCompany = company;
  // AttachHostForm fills only an empty pointer, so a closed form left from an earlier opening
  // would otherwise stay in place during the new form's first events.
  m_pForm.reset();
  CNQAddOnXMLForm xmlForm;
  long hr = Guarded(scope, [&]() -> long {
    InitFormResource();
    m_XMLMap.clear();
    InitXMLMap();
    return CreateXMLForm(xmlForm);
  });
  if (SUCCEEDED(hr)) hr = OpenFromXML(xmlForm);
  if (SUCCEEDED(hr)) hr = FinishOpening(xmlForm);
  return scope.SetReturnValue(hr);
}

long CNQAddOnForm::OpenFromXML(CNQAddOnXMLForm& xmlForm) {
  Scope scope("CNQAddOnForm::OpenFromXML", GetFrameworkLogContext(), false, S_OK);
  CNQEventSink* sink = CNQEventSink::Of(*m_pApplication);
  // Held for the whole call: if a handler closes the form while the host is still loading it, the
  // framework lets go of the object, which could then be destroyed under this method.
  std::shared_ptr<CNQAddOnForm> self = shared_from_this();
  const std::string uid = xmlForm.GetFormUID();
  sink->RegisterForm(uid, self);
  try {
    IFormPtr form = m_pApplication->Forms().AddFromXml(xmlForm.GetXML());
    // A handler may close the form during loading, so a returned pointer alone does not prove
    // success.
    if (!form || !form->IsOpen()) {
      sink->UnregisterForm(uid);
      scope.LogError("The host did not open form %s", uid);
      return scope.SetReturnValue(E_ABORT);
    }
    // If the host settled on another uid, the entry moves to it, or later events would miss the
    // object.
    if (form->UniqueID() != uid) {
      sink->UnregisterForm(uid);
      sink->RegisterForm(form->UniqueID(), self);
    }
    m_pForm = form;
  } catch (const _com_error& e) {
    // By the time the error arrives the entry may be gone or belong to another object; only this
    // object's own is removed.
    if (sink->FindForm(uid) == self) sink->UnregisterForm(uid);
    scope.LogError("The host refused form %s: %s", uid, e.Description());
    return scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

long CNQAddOnForm::FinishOpening(CNQAddOnXMLForm& xmlForm) {
  Scope scope("CNQAddOnForm::FinishOpening", GetFrameworkLogContext(), false, S_OK);
  std::shared_ptr<CNQAddOnForm> self = shared_from_this();
  // Counted before the handlers, because closing the form after a failure runs the unload, which
  // counts down again.
  IncInstanceCount();
  long hr = Guarded(scope, [&] { return OnCreateForm(&xmlForm); });
  if (SUCCEEDED(hr)) hr = Guarded(scope, [&] { return OnInitForm(); });
  if (FAILED(hr)) {
    scope.LogError("Opening form %s failed (%s); it is closed", GetFormUID(),
                   xstrerror(static_cast<HRESULT>(hr)));
    // A failing handler may have closed the form itself. An error from Close is logged by Guarded
    // and its code dropped, so hr keeps the original cause.
    if (m_pForm && m_pForm->IsOpen())
      Guarded(scope, [&] {
        m_pForm->Close();
        return 0L;
      });
  }
  return scope.SetReturnValue(hr);
}

long CNQAddOnForm::InitForm(const IApplicationPtr& application, const IFormPtr& form) {
  Scope scope("CNQAddOnForm::InitForm", GetFrameworkLogContext(), false, S_OK);
  CNQEventSink* sink = application ? CNQEventSink::Of(*application) : nullptr;
  if (!sink || !form || !form->IsOpen()) {
    scope.LogError("No open host form or no framework event sink");
    return scope.SetReturnValue(E_INVALIDARG);
  }
  if (weak_from_this().expired() || sink->FindForm(form->UniqueID())) {
    scope.LogError("Form %s cannot take this object", form->UniqueID());
    return scope.SetReturnValue(E_UNEXPECTED);
  }
  std::shared_ptr<CNQAddOnForm> self = shared_from_this();
  m_pApplication = application;
  m_pForm = form;
  long hr = Guarded(scope, [&]() -> long {
    InitFormResource();
    m_XMLMap.clear();
    return InitXMLMap();
  });
  if (FAILED(hr)) return scope.SetReturnValue(hr);
  const std::string uid = form->UniqueID();
  sink->RegisterForm(uid, self);
  IncInstanceCount();
  hr = Guarded(scope, [&] { return OnInitForm(); });
  // If OnInitForm closed the form, the unload has already unregistered the object and counted
  // down; checking the entry keeps the count from dropping twice.
  if (FAILED(hr) && sink->FindForm(uid) == self) {
    DecInstanceCount();
    sink->UnregisterForm(uid);
  }
  return scope.SetReturnValue(hr);
}

void CNQAddOnForm::AttachHostForm(const IFormPtr& form) {
  // The first event can arrive while AddFromXml is still running, before OpenFromXML stores its
  // own pointer.
  if (!m_pForm) m_pForm = form;
}

void CNQAddOnForm::ReleaseCaller() {
  std::shared_ptr<CNQAddOnForm> caller = m_pCallerForm.lock();
  // Cleared before put_Key runs, so a nested or repeated call finds no caller. A caller whose flag
  // is already clear is no longer waiting and gets no second key.
  m_pCallerForm.reset();
  if (!caller || !caller->IsChildFormActive()) return;
  caller->SetChildFormActive(false);
  caller->put_Key(std::string());
}

std::string CNQAddOnForm::NewFormUID() const {
  const std::string base = m_strFormCode.empty() ? m_strPrefix + "_FORM" : m_strFormCode;
  CNQEventSink* sink = CNQEventSink::Of(*m_pApplication);
  // Both places are asked because an object is registered before its form exists in the host. With
  // "ABC_1" open and "ABC_2" only registered, the result is "ABC_3".
  for (int n = 1;; ++n) {
    std::string uid = base + "_" + std::to_string(n);
    if (!m_pApplication->Forms().Find(uid) && !(sink && sink->FindForm(uid))) return uid;
  }
}

const CNQResourceLoader& CNQAddOnForm::ResourceLoader() const {
  static const CNQResourceLoader program_loader;
  CNQResourceLoader* loader = m_pAddOn ? m_pAddOn->GetResourceLoader() : nullptr;
  return loader ? *loader : program_loader;
}

void CNQAddOnForm::SetFormResource(const std::string& formCode, long resourceID,
                                   const std::string& prefix) {
  m_strFormCode = formCode;
  m_nResourceID = resourceID;
  m_strPrefix = prefix;
}

NQLogContext CNQAddOnForm::GetFrameworkLogContext() const {
  // The application is unset until CreateForm or InitForm stores it, so earlier messages use the
  // add-on's sink.
  CNQEventSink* sink = m_pApplication ? CNQEventSink::Of(*m_pApplication) : nullptr;
  if (!sink && m_pAddOn) sink = m_pAddOn->GetEventSink();
  return sink ? sink->GetLogContext() : 0;
}

std::string CNQAddOnForm::GetFormUID() const {
  return m_pForm ? m_pForm->UniqueID() : std::string();
}

bool CNQAddOnForm::IsFormOpen() const { return m_pForm && m_pForm->IsOpen(); }

// --- items --------------------------------------------------------------------------------------

CNQAddOnForm::IItemPtr CNQAddOnForm::GetFormItem(long number) const {
  if (!m_pForm) throw _com_error(E_UNEXPECTED, "The form is not open");
  return m_pForm->Items().Item(std::to_string(number));
}

template <class T>
HRESULT CNQAddOnForm::SpecificItem(long uid, std::shared_ptr<T>& item) const {
  // Cleared first so that a failed lookup cannot leave a caller with the item of an earlier one.
  item.reset();
  IItemPtr found = m_pForm ? m_pForm->Items().Find(std::to_string(uid)) : nullptr;
  if (!found) return HRESULT_ERROR_NOT_FOUND;
  item = std::dynamic_pointer_cast<T>(found);
  // S_FALSE is a success code, so SUCCEEDED would accept an item of the wrong kind with a null
  // pointer; callers must compare with S_OK.
  return item ? S_OK : S_FALSE;
}

HRESULT CNQAddOnForm::GetFormItemSpecific(long uid, std::shared_ptr<ui::IComboBox>& item) const {
  return SpecificItem(uid, item);
}
HRESULT CNQAddOnForm::GetFormItemSpecific(long uid, std::shared_ptr<ui::IEditText>& item) const {
  return SpecificItem(uid, item);
}
HRESULT CNQAddOnForm::GetFormItemSpecific(long uid, std::shared_ptr<ui::IMatrix>& item) const {
  return SpecificItem(uid, item);
}
HRESULT CNQAddOnForm::GetFormItemSpecific(long uid, std::shared_ptr<ui::IStaticText>& item) const {
  return SpecificItem(uid, item);
}
HRESULT CNQAddOnForm::GetFormItemSpecific(long uid, std::shared_ptr<ui::IButton>& item) const {
  return SpecificItem(uid, item);
}
HRESULT CNQAddOnForm::GetFormItemSpecific(long uid, std::shared_ptr<ui::IFolder>& item) const {
  return SpecificItem(uid, item);
}
HRESULT CNQAddOnForm::GetFormItemSpecific(long uid, std::shared_ptr<ui::ICheckBox>& item) const {
  return SpecificItem(uid, item);
}
HRESULT CNQAddOnForm::GetFormItemSpecific(long uid,
                                          std::shared_ptr<ui::IOptionButton>& item) const {
  return SpecificItem(uid, item);
}
HRESULT CNQAddOnForm::GetFormItemSpecific(long uid,
                                          std::shared_ptr<ui::ILinkedButton>& item) const {
  return SpecificItem(uid, item);
}

HRESULT CNQAddOnForm::SetItemFocus(long item) {
  try {
    if (!m_pForm) return E_UNEXPECTED;
    m_pForm->SetActiveItem(std::to_string(item));
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

HRESULT CNQAddOnForm::SetItemFocus(long matrix, long column, long row) {
  std::shared_ptr<ui::IMatrix> grid;
  HRESULT hr = SpecificItem(matrix, grid);
  if (hr != S_OK) return FAILED(hr) ? hr : E_INVALIDARG;
  try {
    // The host takes the row first and the column as text: column 2, row 3 becomes SetCellFocus(3,
    // "2").
    grid->SetCellFocus(static_cast<int>(row), std::to_string(column));
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

HRESULT CNQAddOnForm::GetSelectedInComboBox(long uid, std::string& value) const {
  value.clear();
  std::shared_ptr<ui::IComboBox> combo;
  HRESULT hr = SpecificItem(uid, combo);
  if (hr != S_OK) return FAILED(hr) ? hr : E_INVALIDARG;
  // No selection leaves the cleared value and still returns S_OK.
  if (ui::IValidValuePtr selected = combo->Selected()) value = selected->Value;
  return S_OK;
}

std::string CNQAddOnForm::HMXItemUIDToResourceSymbol(long number) const {
  const XMLMAP* entry = FindXmlMapId(m_XMLMap, static_cast<std::uint32_t>(number));
  return entry ? entry->symbol : std::to_string(number);
}

std::string CNQAddOnForm::StringFromDate(const CNQDateTime& date) const {
  // An invalid date gives the same empty text as a null one.
  if (date.IsNull() || !date.IsValid()) return {};
  // A form without a company (not created yet) shows the host's default format.
  return m_pCompany ? date.StringFromDate(m_pCompany) : date.StringFromDate(CNQDateFormat());
}
