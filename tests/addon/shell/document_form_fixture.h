// The document forms under test: the configuration forms' company and host client, and what a
// test reads of a document form's items, columns and menus.
#pragma once

#include <string>

#include "addon/shell/document_form.h"
#include "config_form_fixture.h"
#include "host/ui/form.h"
#include "host/ui/item.h"
#include "host/ui/matrix.h"

namespace document_form_test {

class DocumentFormTest : public config_form_test::ConfigFormTest {
 protected:
  static bool Enabled(const CKXDocumentForm& form, long item) {
    return form.GetFormItem(item)->Enabled();
  }
  static bool Editable(const CKXDocumentForm& form, long column) {
    return form.GetFormItem(form.Items().matrix)
        ->AsMatrix()
        ->Columns()
        .Find(std::to_string(column))
        ->Editable();
  }
  static bool MenuEnabled(const CKXDocumentForm& form, const char* menu) {
    return form.GetForm()->IsMenuEnabled(menu);
  }
};

}  // namespace document_form_test
