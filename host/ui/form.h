// A host form (model only; front ends render it) and the forms collection.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/ui/data_sources.h"
#include "host/ui/item.h"
#include "host/ui/ui_enums.h"

namespace QELtvuiCOM {

class IApplication;

// What a form is made of before its items: the `form` element's attributes.
struct FormCreationParams {
  std::string uid;        // empty: the host makes one ("F_<n>")
  std::string form_type;  // FormType text ("136", "QEL_KX_FMD")
  int border_type = 4;    // XML `type` (0 fixed, 4 sizable, 6 progress ...)
  std::string title;
  int left = 0, top = 0, width = 400, height = 300;
  std::string default_button;
  int pane_level = 0;
  bool visible = true;
  int app_form_number = -1;
  int color = 0;
  int mode = fm_OK_MODE;
  std::string modal_owner;  // uid of the owner when this form is a modal child (a list)
};

class IForm : public std::enable_shared_from_this<IForm> {
 public:
  IForm(std::weak_ptr<IApplication> app, const FormCreationParams& params);
  ~IForm();

  const std::string& UniqueID() const { return uid_; }
  const std::string& TypeEx() const { return form_type_; }
  int Type() const;       // the FormType as a number; 0 when it is not one
  int TypeCount() const;  // 1-based place among open forms of its type
  int BorderType() const { return border_type_; }
  int AppFormNumber() const { return app_form_number_; }
  int Color() const { return color_; }
  // The application; throws when it is gone.
  std::shared_ptr<IApplication> Application() const;
  std::shared_ptr<IApplication> ApplicationOrNull() const { return app_.lock(); }
  bool IsOpen() const { return open_; }

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);
  // Mode 0 find, 1 OK, 2 update, 3 add, 4 view, 5 print; put by code raises no event.
  int Mode() const { return mode_; }
  void SetMode(int mode);  // throws E_INVALIDARG outside 0-5
  int PaneLevel() const { return pane_level_; }
  void SetPaneLevel(int pane);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  const std::string& DefaultButton() const { return default_button_; }
  void SetDefaultButton(const std::string& uid) { default_button_ = uid; }

  // Freeze suppresses redraws; Update redraws.
  void Freeze(bool freeze);
  bool Frozen() const { return frozen_ > 0; }
  void Update();
  // Activates the form (deactivate / activate events).
  void Select();
  // Closes the form by code: close and unload events; a listener cannot stop it.
  void Close();

  // Host menus on this form: 1280-1299, 772, 519, 520. 1281 find and 1282 add are enabled
  // unless disabled; the others are disabled unless enabled.
  void EnableMenu(const std::string& menu_uid, bool enable);
  bool IsMenuEnabled(const std::string& menu_uid) const;

  IItems& Items() { return items_; }
  const IItems& Items() const { return items_; }
  IDataSources& DataSources() { return data_sources_; }
  const IDataSources& DataSources() const { return data_sources_; }

  // Where the cursor is: an item, and for a matrix a column and row. Empty when nowhere.
  const std::string& FocusedItem() const { return focus_item_; }
  const std::string& FocusedColumn() const { return focus_col_; }
  int FocusedRow() const { return focus_row_; }
  // Puts the cursor into an item by code (focus events as a user's move). Throws when the
  // item is absent, invisible or disabled.
  void SetActiveItem(const std::string& item_uid);

  const std::string& ModalOwner() const { return modal_owner_; }
  // True while a modal child form of this form is open.
  bool HasModalChild() const;

  // Engine internals used by the event rules.
  void SetFocusState(std::string item, std::string col, int row);
  void MarkClosed() { open_ = false; }
  // The close can no longer be stopped; its after events are under way.
  void MarkClosing() { closing_ = true; }
  bool IsClosing() const { return closing_; }
  void NotifyChanged() const;
  void Init();  // creates the collections that need a pointer to this form

 private:
  std::weak_ptr<IApplication> app_;
  std::string uid_;
  std::string form_type_;
  int border_type_;
  std::string title_;
  int mode_;
  int pane_level_;
  int left_, top_, width_, height_;
  bool visible_;
  std::string default_button_;
  int app_form_number_;
  int color_;
  int frozen_ = 0;
  bool open_ = true;
  bool closing_ = false;
  std::map<std::string, bool> menu_states_;
  IItems items_{std::weak_ptr<IForm>()};
  IDataSources data_sources_{app_};
  std::string focus_item_;
  std::string focus_col_;
  int focus_row_ = 0;
  std::string modal_owner_;
};

class IForms {
 public:
  explicit IForms(std::weak_ptr<IApplication> app) : app_(std::move(app)) {}

  int Count() const { return static_cast<int>(forms_.size()); }
  // By uid; throws when absent.
  std::shared_ptr<IForm> Item(const std::string& uid) const;
  // By 0-based index in the order of opening.
  std::shared_ptr<IForm> ItemAt(int index) const;
  std::shared_ptr<IForm> Find(const std::string& uid) const;  // null when absent
  // The `count`-th open form (from 1) of a FormType; throws when there is none.
  std::shared_ptr<IForm> GetForm(const std::string& form_type, int count) const;
  std::shared_ptr<IForm> GetForm(int form_type, int count) const;
  // Instance number of a form among the open forms of its type (from 1).
  int InstanceOf(const IForm& form) const;
  const std::vector<std::shared_ptr<IForm>>& All() const { return forms_; }

  // Opens an empty form (load events; it becomes active). Throws when the uid is in use.
  std::shared_ptr<IForm> Add(const FormCreationParams& params);
  // Opens the form of a form XML text (a `form` element, or an `Application` document with
  // forms actions); returns the first form opened. See form_xml.h.
  std::shared_ptr<IForm> AddFromXml(const std::string& xml);

  // The active form; null when none is open.
  std::shared_ptr<IForm> Active() const;

  // Engine internals.
  std::shared_ptr<IForm> Create(const FormCreationParams& params);  // builds, not opened
  void Open(const std::shared_ptr<IForm>& form);                    // load events, activation
  void Remove(const std::string& uid);
  void SetActive(const std::string& uid) { active_ = uid; }
  const std::string& ActiveUid() const { return active_; }
  std::string NewUid();

 private:
  std::weak_ptr<IApplication> app_;
  std::vector<std::shared_ptr<IForm>> forms_;
  std::string active_;
  int next_uid_ = 1;
};

using IFormPtr = std::shared_ptr<IForm>;

}  // namespace QELtvuiCOM
