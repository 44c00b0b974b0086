// Choose lists: a modal host form that lists the rows of an SQL text, lets the user narrow
// them and pick one, and hands the key (the row's first column) to the owner form's put_Key.
//
// CNQChooseListHelper::GetSQL builds the list's SELECT in the company's dialect:
//   SELECT <field> AS <caption>, ... FROM <table> [WHERE <condition>]
// - a field that is a plain name is quoted on server type 5 ("U_AsstNum"); an expression
//   (a segmented account code) stays as it is;
//   captions are quoted names ("Document No." works; inner quotes are doubled); an empty
//   caption gives no alias;
// - the add-on's own tables (ownTable true) are written [@KX_...] on the bracket dialects,
//   bare on server types 2 and 5; host tables stay as given;
// - the condition (already SQL, the caller's) follows WHERE when it is not blank.
// Typed text reaches the condition only through the caller, which must quote it with
// host::data::EscapeSqlText / QuoteSqlText; the list's own narrowing never builds SQL.
//
// CNQChooseList::GetKey (title, initial text, SQL, new flag, copy flag, owner form,
// application, company, all-rows flag, multi-select flag, form object):
// - runs the SQL (a host error is the result; nothing opens);
// - without the all-rows flag, an SQL that gives exactly one row needs no list: the owner's
//   put_Key gets that row's key at once;
// - otherwise a modal list opens over the owner (form type "QEL_NQ_CFL", uid "NQ_CFL_<n>"),
//   and the owner's child-form flag stays set until the key comes back:
//     item "5"  Find field, showing the initial text; typing narrows the list to the rows
//               of which a column contains the text (ASCII case ignored; "*" and "%" are
//               ignored); Enter picks the selected row;
//     item "3"  matrix: columns "1".."n" the SQL's columns under their names; the first
//               row whose first column begins with the initial text (else the first row) is
//               selected; a double click picks a row;
//     item "1"  Choose: picks the selected row (the host then closes the list); without a
//               selected row the status bar says so and the list stays;
//     item "2"  Cancel (and any other close): the owner's put_Key gets "";
//     item "6"  New (new flag and a form object): the list closes and the form object opens
//               with initial form mode 1, the owner as its caller form;
//     item "7"  Copy (copy flag and a form object): the same with initial form mode 2 and
//               the selected row's key as copy key;
//     the host's form menus are refused while the list is active;
// - with the multi-select flag the matrix allows several selected rows and put_Key is called
//   once per selected row, in row order;
// - the owner's child-form flag is cleared before put_Key is called. A form object that is
//   not opened is released with the list.
// GetKey returns S_OK when the list opened or the key was delivered (a negative put_Key
// result is returned), E_INVALIDARG for a missing owner, application or company (or an owner
// not made with std::make_shared), or the host's code when the SQL or the form fails.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/addon_form.h"

namespace pugi {
class xml_node;
}

// Field (or expression) and its caption, in display order.
using CNQChooseListColumns = std::vector<std::pair<std::string, std::string>>;

class CNQChooseListHelper {
 public:
  static HRESULT GetSQL(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                        const CNQChooseListColumns& columns, const std::string& table,
                        bool ownTable, const std::string& condition, std::string& sql);
};

class CNQChooseList : public CNQAddOnForm {
 public:
  static HRESULT GetKey(const std::string& title, const std::string& initialText,
                        const std::string& sql, bool newButton, bool copyButton,
                        CNQAddOnForm* owner, const IApplicationPtr& application,
                        const ICompanyPtr& company, bool allRows, bool multiSelect,
                        std::shared_ptr<CNQAddOnForm> formObject);

  static constexpr const char* kFormCode = "NQ_CFL";

  // Use GetKey; public for std::make_shared.
  struct Options {
    std::string title;
    std::string initial_text;
    bool new_button = false;
    bool copy_button = false;
    bool multi_select = false;
  };
  CNQChooseList(CNQAddOn* addOn, Options options, std::weak_ptr<CNQAddOnForm> owner,
                std::shared_ptr<CNQAddOnForm> formObject);
  ~CNQChooseList() override;

  long InitFormResource() override;
  long CreateXMLForm(CNQAddOnXMLForm& xmlForm) override;
  long OnInitForm() override;
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnUnloadForm() override;

 private:
  std::string NewListUID() const;
  pugi::xml_node AddFormElement(pugi::xml_node action, const std::string& uid,
                                const std::string& owner_uid) const;
  void AddMatrix(pugi::xml_node items) const;
  HRESULT ReadRows(NQLogContext context, const ICompanyPtr& company, const std::string& sql);
  void Narrow(const std::string& text);
  void FillMatrix();
  void SelectInitialRow();
  // The keys of the selected rows; false (and a status-bar message) when none is selected.
  bool Pick();
  long OpenFormObject(bool copy);
  void DeliverKeys();

  Options options_;
  std::weak_ptr<CNQAddOnForm> owner_;
  std::shared_ptr<CNQAddOnForm> form_object_;
  std::vector<std::string> columns_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<std::size_t> shown_;  // rows_ indices in matrix order
  std::vector<std::string> picked_;
  bool opened_ = false;
  bool handed_over_ = false;
};
