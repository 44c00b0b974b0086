/*
 * Builds the host's own forms and opens them on request. OpenHostForm picks a builder by form
 * type; the builder creates the form through the application's form collection, fills it and hands
 * it back. Opening comes last, so the form already has its items and settings by then. The company
 * details are laid out from a constant table whose row order becomes the item index order, while
 * the main menu gets no items here.
 */
#include "host/ui/host_forms.h"

#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "platform/com_error.h"

namespace QELtvuiCOM {

namespace {

// One table row. The rows initialise it by position, so the order of the fields must match them.
struct ItemLine {
  const char* uid;
  BoFormItemTypes type;
  int left, top, width, height;
  // Sets both ends of the pane range: 0 shows the item on every pane, 2 only at pane level 2.
  int pane;  // from and to pane
  // Rectangles become plain items, for which the casts in AddCompanyDetailsItem give null, so
  // their caption goes unused.
  const char* caption;
};

// The company-details form: buttons first, then the header, folders and panes; the last three
// are the closing label of pane 2 and the two frames (the add-on's extension relies on those
// positions: 0, 1, 36, 37, 38).
constexpr ItemLine kCompanyDetailsItems[] = {
    {"1", it_BUTTON, 5, 370, 65, 19, 0, "OK"},
    {"2", it_BUTTON, 75, 370, 65, 19, 0, "Cancel"},
    {"5", it_STATIC, 10, 10, 120, 14, 0, "Company Name"},
    {"6", it_EDIT, 135, 10, 200, 14, 0, ""},
    {"7", it_STATIC, 10, 25, 120, 14, 0, "Alternative Name"},
    {"8", it_EDIT, 135, 25, 200, 14, 0, ""},
    {"9", it_FOLDER, 10, 60, 120, 19, 0, "General"},
    {"10", it_FOLDER, 130, 60, 120, 19, 0, "Accounting Data"},
    {"11", it_FOLDER, 250, 60, 120, 19, 0, "Basic Initialization"},
    {"12", it_STATIC, 15, 90, 120, 14, 1, "Address"},
    {"13", it_EDIT, 140, 90, 200, 14, 1, ""},
    {"14", it_STATIC, 15, 105, 120, 14, 1, "Country"},
    {"15", it_EDIT, 140, 105, 200, 14, 1, ""},
    {"16", it_STATIC, 15, 120, 120, 14, 1, "Telephone"},
    {"17", it_EDIT, 140, 120, 200, 14, 1, ""},
    {"18", it_STATIC, 15, 135, 120, 14, 1, "E-Mail"},
    {"19", it_EDIT, 140, 135, 200, 14, 1, ""},
    {"20", it_STATIC, 15, 90, 120, 14, 2, "Federal Tax ID"},
    {"21", it_EDIT, 140, 90, 200, 14, 2, ""},
    {"22", it_STATIC, 15, 105, 120, 14, 2, "Tax Office"},
    {"23", it_EDIT, 140, 105, 200, 14, 2, ""},
    {"24", it_STATIC, 15, 120, 120, 14, 2, "Additional ID"},
    {"25", it_EDIT, 140, 120, 200, 14, 2, ""},
    {"26", it_STATIC, 15, 135, 120, 14, 2, "Local Currency"},
    {"27", it_EDIT, 140, 135, 200, 14, 2, ""},
    {"28", it_STATIC, 15, 150, 120, 14, 2, "System Currency"},
    {"29", it_EDIT, 140, 150, 200, 14, 2, ""},
    {"30", it_STATIC, 15, 90, 120, 14, 3, "Default Warehouse"},
    {"31", it_EDIT, 140, 90, 200, 14, 3, ""},
    {"32", it_STATIC, 15, 105, 120, 14, 3, "Item Groups"},
    {"33", it_EDIT, 140, 105, 200, 14, 3, ""},
    {"34", it_STATIC, 15, 120, 120, 14, 3, "Price List"},
    {"35", it_EDIT, 140, 120, 200, 14, 3, ""},
    {"36", it_STATIC, 15, 165, 120, 14, 2, "Decimal Places"},
    {"37", it_EDIT, 140, 165, 200, 14, 2, ""},
    {"38", it_CHECK_BOX, 15, 320, 300, 14, 2, "Use Segmented Accounts"},
    {"39", it_STATIC, 15, 340, 300, 14, 2, "Chart of Accounts Template"},
    {"40", it_RECTANGLE, 5, 80, 550, 280, 0, ""},
    {"41", it_RECTANGLE, 10, 85, 540, 270, 2, ""},
};

// Add throws on a repeated uid, so the uids in the table must be unique.
void AddCompanyDetailsItem(IForm& form, const ItemLine& line) {
  auto item = form.Items().Add(line.uid, line.type);
  item->SetLeft(line.left);
  item->SetTop(line.top);
  item->SetWidth(line.width);
  item->SetHeight(line.height);
  item->SetFromPane(line.pane);
  item->SetToPane(line.pane);
  if (auto text = item->AsStaticText()) text->SetCaption(line.caption);
  if (auto button = item->AsButton()) button->SetCaption(line.caption);
  if (auto check = item->AsCheckBox()) check->SetCaption(line.caption);
  if (auto folder = item->AsFolder()) {
    folder->SetCaption(line.caption);
    // The pane follows from the folder's position: by integer division, left 10, 130 and 250 give
    // panes 1, 2 and 3. SetLeft must have run before this, and moving a folder in the table can
    // change its pane.
    folder->SetPane(folder->Left() / 120 + 1);
  }
}

std::shared_ptr<IForm> BuildCompanyDetails(IApplication& app) {
  FormCreationParams p;
  p.form_type = kCompanyDetailsFormType;
  p.title = "Company Details";
  p.left = 150;
  p.top = 60;
  p.width = 565;
  p.height = 420;
  p.default_button = "1";
  // Matches folder 9, whose pane works out as 1 and which is selected below.
  p.pane_level = 1;
  auto form = app.Forms().Create(p);
  for (const ItemLine& line : kCompanyDetailsItems) AddCompanyDetailsItem(*form, line);
  // Runs after the loop because Item throws for a uid not yet added. Folders 10 and 11 join the
  // group of 9 before 9 is selected in it.
  for (const char* uid : {"10", "11"}) form->Items().Item(uid)->AsFolder()->GroupWith("9");
  form->Items().Item("9")->AsFolder()->SelectInGroup();
  return form;
}

std::shared_ptr<IForm> BuildMainMenu(IApplication& app) {
  FormCreationParams p;
  // This form gets a fixed uid, whereas the company details leave theirs unset.
  p.uid = "169";
  p.form_type = kMainMenuFormType;
  p.border_type = 0;
  p.title = "Main Menu";
  p.width = 250;
  p.height = 500;
  auto form = app.Forms().Create(p);
  form->EnableMenu("1281", false);
  form->EnableMenu("1282", false);
  return form;
}

}  // namespace

std::shared_ptr<IForm> OpenHostForm(IApplication& app, const std::string& form_type) {
  std::shared_ptr<IForm> form;
  if (form_type == kMainMenuFormType)
    form = BuildMainMenu(app);
  else if (form_type == kCompanyDetailsFormType)
    form = BuildCompanyDetails(app);
  else
    throw _com_error(E_INVALIDARG, "The host has no form of type " + form_type);
  app.Forms().Open(form);
  return form;
}

}  // namespace QELtvuiCOM
