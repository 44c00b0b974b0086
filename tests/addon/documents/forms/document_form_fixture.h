// The document forms under test: the configuration forms' company and host client, the forms
// of one family opened in turn, and what a test reads of a document form's items, columns and
// menus.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "addon/documents/forms/document_form.h"
#include "addon/config/forms/config_form_fixture.h"
#include "host/ui/form.h"
#include "host/ui/item.h"
#include "host/ui/matrix.h"
#include "host/ui/ui_enums.h"

namespace document_form_test {

// What a document form enables in each mode: a found document is read-only but for its number,
// without row menus in OK mode and with the cancel menu there only.
struct ModeCase {
  long mode;
  bool header, docNo, columns, cancelMenu, rowMenus;
};
inline constexpr ModeCase kModeCases[] = {
    {QELtvuiCOM::fm_FIND_MODE, false, true, false, false, true},
    {QELtvuiCOM::fm_OK_MODE, false, true, false, true, false},
    {QELtvuiCOM::fm_ADD_MODE, true, false, true, false, true},
};

// `Base` is the frame the family's forms derive from.
template <class Base>
class DocumentFormFixture : public config_form_test::ConfigFormTest {
 protected:
  // Opens each form in turn, runs the check on it and closes it.
  template <class... Forms>
  void EachForm(const std::function<void(Base&)>& check) {
    (OpenAndCheck<Forms>(check), ...);
  }
  static bool Enabled(const Base& form, long item) { return form.GetFormItem(item)->Enabled(); }
  static bool Editable(const Base& form, long column) {
    return form.GetFormItem(form.Items().matrix)
        ->AsMatrix()
        ->Columns()
        .Find(std::to_string(column))
        ->Editable();
  }
  static bool MenuEnabled(const Base& form, const char* menu) {
    return form.GetForm()->IsMenuEnabled(menu);
  }

 private:
  template <class Form>
  void OpenAndCheck(const std::function<void(Base&)>& check) {
    std::shared_ptr<Base> form = this->template Open<Form>();
    ASSERT_TRUE(form && form->IsFormOpen()) << Log();
    SCOPED_TRACE(form->GetFormCode());
    check(*form);
    form->GetForm()->Close();
  }
};

// The acquisition family's forms (acquisition, credit memo, retirement).
using DocumentFormTest = DocumentFormFixture<CKXDocumentForm>;

}  // namespace document_form_test
