// CNQAddOnForm: the base of every add-on form. A form class names its XML resource
// (InitFormResource), fills its placeholder map (InitXMLMap) and answers the form's events.
//
// Ownership: create form objects with std::make_shared. CreateForm (or InitForm) hands the
// object to the framework, which keeps it until the host form unloads and then lets go of
// it; the opener may drop its own pointer right away or keep it (a shared_ptr keeps the
// object, a weak_ptr tells whether the form is still open). When CreateForm fails, the
// framework keeps nothing: the opener's pointer decides the object's life.
//
// CreateForm (application, company), in this order:
//   1. InitFormResource, then InitXMLMap (the map is emptied first);
//   2. CreateXMLForm: the resource's XML with its placeholders replaced in the user's
//      language (CNQResourceLoader::LoadXML), the form's uid set to "<form code>_<n>" with
//      the smallest n >= 1 that no open form uses, and FormType "QEL_" + form code when the
//      XML names none;
//   3. the object is registered for the form's events and the host opens the form (its load
//      and activate events already reach the object);
//   4. IncInstanceCount, OnCreateForm, OnInitForm. A negative result of either (or a host
//      error they throw) closes the form again and is CreateForm's result.
// InitForm (application, host form) attaches the object to a form the host opened: the
// resource and map are initialised, the object is registered, IncInstanceCount and
// OnInitForm run; a negative result unregisters the object (the host's form stays open).
// When the host form unloads: the unload event reaches OnItemEvent, then OnUnloadForm and
// DecInstanceCount run and the framework lets go of the object.
//
// Event handlers get the host's event and a pointer to the bubble flag (true on entry;
// false in a before event stops the host's action). They return a result (0 success); the
// framework logs a negative one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/date_time.h"
#include "framework/resource_loader.h"
#include "framework/xml_map.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"

class CNQAddOn;

// The XML a form is built from: the document after placeholder replacement and its uid.
class CNQAddOnXMLForm {
 public:
  CNQXMLDocument& Document() { return doc_; }
  const CNQXMLDocument& Document() const { return doc_; }
  const std::string& GetFormUID() const { return uid_; }
  void SetFormUID(std::string uid) { uid_ = std::move(uid); }
  std::string GetXML() const { return doc_.xml(); }

 private:
  CNQXMLDocument doc_;
  std::string uid_;
};

class CNQAddOnForm : public std::enable_shared_from_this<CNQAddOnForm> {
 public:
  using IApplicationPtr = std::shared_ptr<QELtvuiCOM::IApplication>;
  using ICompanyPtr = std::shared_ptr<QELtvbsCOM::ICompany>;
  using IFormPtr = std::shared_ptr<QELtvuiCOM::IForm>;
  using IItemPtr = std::shared_ptr<QELtvuiCOM::IItem>;

  // The add-on object (may be null) and an id the form class chooses (-1 for the add-on's).
  CNQAddOnForm(CNQAddOn* pAddOn, long id);
  virtual ~CNQAddOnForm();
  CNQAddOnForm(const CNQAddOnForm&) = delete;
  CNQAddOnForm& operator=(const CNQAddOnForm&) = delete;

  // --- overridables, in the order of the form classes' tables ---------------------------
  // Appends the form's entries to m_XMLMap (ending with XmlMapEnd()).
  virtual long InitXMLMap();
  // Sets the form code, the XML resource id and the prefix (SetFormResource).
  virtual long InitFormResource();
  // The number of open forms of the class, +1 / -1, returned. The default counts per form
  // code in the framework.
  virtual long IncInstanceCount();
  virtual long DecInstanceCount();
  // The key chosen in a choose list of this form (or handed back by a form it opened). The
  // framework clears the child-form flag before it calls put_Key; the default does nothing.
  virtual long put_Key(const std::string& key);
  virtual long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent);
  virtual long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent);
  virtual long OnFormDataEvent(const QELtvuiCOM::IFormDataEvent& pVal, bool* BubbleEvent);
  virtual long OnRightClickEvent(const QELtvuiCOM::IContextMenuInfo& pVal, bool* BubbleEvent);
  // Builds the form's XML (step 2 of CreateForm).
  virtual long CreateXMLForm(CNQAddOnXMLForm& xmlForm);
  // The host form, its items and data sources exist when OnInitForm runs.
  virtual long OnInitForm();
  virtual long OnCreateForm(CNQAddOnXMLForm* pXMLForm);
  // After the host's form-load event of the form.
  virtual long OnFormLoaded();
  // When the host form unloads, before the framework lets go of the object.
  virtual long OnUnloadForm();

  // --- opening ----------------------------------------------------------------------------
  long CreateForm(const IApplicationPtr& application, const ICompanyPtr& company);
  long InitForm(const IApplicationPtr& application, const IFormPtr& form);

  // How an opener wants the form shown (the form class gives the values their meaning).
  void PutInitialFormMode(long mode) { m_nInitialFormMode = mode; }
  long GetInitialFormMode() const { return m_nInitialFormMode; }
  void PutCopyKey(const std::string& key) { m_strCopyKey = key; }
  const std::string& GetCopyKey() const { return m_strCopyKey; }

  // --- items --------------------------------------------------------------------------------
  // The item whose uid is the decimal text of the number; throws _com_error when the form
  // has none (or is not open).
  IItemPtr GetFormItem(long number) const;
  // The item as its specific kind: S_OK; S_FALSE (null) when it is of another kind;
  // HRESULT_ERROR_NOT_FOUND (null) when the form has no such item.
  HRESULT GetFormItemSpecific(long uid, std::shared_ptr<QELtvuiCOM::IComboBox>& item) const;
  HRESULT GetFormItemSpecific(long uid, std::shared_ptr<QELtvuiCOM::IEditText>& item) const;
  HRESULT GetFormItemSpecific(long uid, std::shared_ptr<QELtvuiCOM::IMatrix>& item) const;
  HRESULT GetFormItemSpecific(long uid, std::shared_ptr<QELtvuiCOM::IStaticText>& item) const;
  HRESULT GetFormItemSpecific(long uid, std::shared_ptr<QELtvuiCOM::IButton>& item) const;
  HRESULT GetFormItemSpecific(long uid, std::shared_ptr<QELtvuiCOM::IFolder>& item) const;
  HRESULT GetFormItemSpecific(long uid, std::shared_ptr<QELtvuiCOM::ICheckBox>& item) const;
  HRESULT GetFormItemSpecific(long uid, std::shared_ptr<QELtvuiCOM::IOptionButton>& item) const;
  HRESULT GetFormItemSpecific(long uid, std::shared_ptr<QELtvuiCOM::ILinkedButton>& item) const;
  // Puts the cursor into an item, or into a matrix cell (rows from 1); a host error's code.
  HRESULT SetItemFocus(long item);
  HRESULT SetItemFocus(long matrix, long column, long row);
  // The selected value of a combo box ("" when nothing is selected).
  HRESULT GetSelectedInComboBox(long uid, std::string& value) const;
  // The placeholder symbol of an item number; the number's decimal text when the map has
  // none (log lines).
  std::string HMXItemUIDToResourceSymbol(long number) const;
  // The date in the company's display format ("" for a null date).
  std::string StringFromDate(const CNQDateTime& date) const;

  // --- child forms --------------------------------------------------------------------------
  // Set by the framework while a choose list (or a form it opened for this form) is open.
  bool IsChildFormActive() const { return m_bChildFormActive; }
  void SetChildFormActive(bool active) { m_bChildFormActive = active; }
  // The form that opened this one to receive a key (choose list "New"/"Copy"); the form
  // calls the caller's put_Key with its key to hand back when it closes.
  void SetCallerForm(const std::shared_ptr<CNQAddOnForm>& caller) { m_pCallerForm = caller; }
  std::shared_ptr<CNQAddOnForm> GetCallerForm() const { return m_pCallerForm.lock(); }
  void SetKeyToReturn(const std::string& key) { m_strKeyToReturn = key; }
  const std::string& GetKeyToReturn() const { return m_strKeyToReturn; }

  // --- state ----------------------------------------------------------------------------------
  const IFormPtr& GetForm() const { return m_pForm; }
  // The uid of the host form ("" before it is open).
  std::string GetFormUID() const;
  bool IsFormOpen() const;
  const IApplicationPtr& GetApplication() const { return m_pApplication; }
  const ICompanyPtr& GetCompany() const { return m_pCompany; }
  void SetCompany(const ICompanyPtr& company) { m_pCompany = company; }
  CNQAddOn* GetAddOn() const { return m_pAddOn; }
  long GetID() const { return m_nID; }
  const XMLMAPVECTOR& GetXMLMap() const { return m_XMLMap; }
  const std::string& GetFormCode() const { return m_strFormCode; }
  long GetResourceID() const { return m_nResourceID; }
  const std::string& GetPrefix() const { return m_strPrefix; }

  // Framework use: the sink sets the host form when its first event arrives, and releases
  // the caller form when the host form unloads (a caller still waiting for a key gets an
  // empty one, so that its child-form flag is cleared).
  void AttachHostForm(const IFormPtr& form);
  void ReleaseCaller();

 protected:
  void SetFormResource(const std::string& formCode, long resourceID, const std::string& prefix);
  // The logging context of the add-on (0 without one).
  NQLogContext GetFrameworkLogContext() const;

  IFormPtr m_pForm;
  IApplicationPtr m_pApplication;
  ICompanyPtr m_pCompany;
  CNQAddOn* m_pAddOn;
  XMLMAPVECTOR m_XMLMap;
  std::string m_strFormCode;
  long m_nResourceID = -1;
  std::string m_strPrefix;
  bool m_bChildFormActive = false;

 private:
  long OpenFromXML(CNQAddOnXMLForm& xmlForm);
  long FinishOpening(CNQAddOnXMLForm& xmlForm);
  std::string NewFormUID() const;
  const CNQResourceLoader& ResourceLoader() const;
  template <class T>
  HRESULT SpecificItem(long uid, std::shared_ptr<T>& item) const;

  long m_nID;
  long m_nInitialFormMode = 0;  // an opener that says nothing gives 0
  std::string m_strCopyKey;
  std::weak_ptr<CNQAddOnForm> m_pCallerForm;
  std::string m_strKeyToReturn;
};
