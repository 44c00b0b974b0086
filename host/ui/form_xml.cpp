/*
 * Turns a form XML text into opened forms, updated forms and menu changes, in two phases.
 * RunDocument parses the text, reads it into lists of FormStep and MenuStep, and tries them out:
 * menu steps on a deep copy, new forms as unopened objects, updates on scratch forms. Only then
 * does it apply the menu steps and open or update the forms in document order. Faults travel as
 * XmlFault; AtNode gives them a place in the text, and OpenXmlDocument turns them into a
 * _com_error with source and line. The steps hold pugixml node handles, so the parsed document
 * must outlive them.
 */
#include "host/ui/form_xml.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <pugixml.hpp>
#include <set>

#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "host/ui/menus.h"
#include "platform/com_error.h"

namespace QELtvuiCOM {

namespace {

using Node = pugi::xml_node;

// A fault found at a place of the document; RunXmlActions adds the source and line.
struct XmlFault {
  std::ptrdiff_t offset;  // -1: no place
  std::string what;
};

// Used where the element at fault is not at hand, as in Int and Bool; an enclosing AtNode fills in
// the place. XmlFault has no base class, so a catch of std::exception does not see it.
[[noreturn]] void Fault(const std::string& what) { throw XmlFault{-1, what}; }
// offset_debug gives -1 for a null node, so a fault on an absent element stays without a place.
[[noreturn]] void Fault(const pugi::xml_node& node, const std::string& what) {
  throw XmlFault{node.offset_debug(), what};
}

// The attributes each element may have (names without regard to case).
using Names = std::initializer_list<const char*>;
// Names is a view that does not own its strings; the lists stand at namespace scope so that their
// arrays last for the whole run and CheckAttributes can take them by value.
constexpr Names kFormAttributes = {
    "FormType",       "type", "uid",     "title",         "left",  "top",  "width",      "height",
    "default_button", "pane", "visible", "appformnumber", "color", "mode", "modal_owner"};
// One list serves both the `item` element and its `specific` child, and all item kinds. So
// `picture` on a button passes the check, although it is read only for a picture box.
constexpr Names kItemAttributes = {"uid",        "type",       "left",         "top",
                                   "width",      "height",     "visible",      "enabled",
                                   "from_pane",  "to_pane",    "description",  "linkto",
                                   "right_just", "disp_desc",  "tab_order",    "AffectsFormMode",
                                   "caption",    "forecolor",  "backcolor",    "text_style",
                                   "font_size",  "supp_zeros", "linkedobject", "SelectionMode",
                                   "layout",     "val_on",     "val_off",      "pane",
                                   "picture"};
constexpr Names kColumnAttributes = {
    "uid",      "type",    "title",          "description", "width",
    "editable", "visible", "right_just",     "disp_desc",   "linkedobject",
    "val_on",   "val_off", "AffectsFormMode"};
constexpr Names kUserSourceAttributes = {"uid", "type", "size"};
constexpr Names kDbSourceAttributes = {"tablename"};
constexpr Names kBindAttributes = {"databound", "table", "alias"};
constexpr Names kValidValueAttributes = {"value", "description"};
constexpr Names kMenuAttributes = {"Type",    "UniqueID",  "String", "Checked",
                                   "Enabled", "FatherUID", "Image",  "Position"};
// Either name may carry the menu uid; ApplyFormMenus looks at `uid` first.
constexpr Names kFormMenuAttributes = {"uid", "UniqueID"};
constexpr Names kActionAttributes = {"type"};
constexpr Names kUidOnly = {"uid"};

// Without this check a misspelt attribute would silently leave the default in force. A null node
// has no attributes and passes.
void CheckAttributes(const pugi::xml_node& node, Names known) {
  for (pugi::xml_attribute attribute : node.attributes()) {
    bool found = false;
    for (const char* name : known) found = found || strcasecmp(attribute.name(), name) == 0;
    if (!found)
      Fault(node, std::string("unknown attribute ") + attribute.name() + " of " + node.name());
  }
}

// Run before the cast to BoFormItemTypes, so that a number outside the known kinds becomes a
// placed fault and not an enum value without a meaning.
bool IsItemType(int type) {
  for (int known :
       {it_BUTTON, it_STATIC, it_EDIT, it_FOLDER, it_RECTANGLE, it_PANE_COMBO_BOX, it_COMBO_BOX,
        it_LINKED_BUTTON, it_PICTURE, it_EXTEDIT, it_CHECK_BOX, it_OPTION_BUTTON, it_MATRIX})
    if (type == known) return true;
  return false;
}

// The kinds a matrix cell can have, a subset of those IsItemType accepts; a button or folder is
// refused as a column.
bool IsColumnType(int type) {
  return type == it_EDIT || type == it_COMBO_BOX || type == it_LINKED_BUTTON ||
         type == it_EXTEDIT || type == it_CHECK_BOX;
}

// Runs a step of reading an element; a fault without a place (a bad number, a host refusal)
// is placed at the element.
void AtNode(const pugi::xml_node& node, const std::function<void()>& step) {
  try {
    step();
  } catch (XmlFault& fault) {
    // Calls nest, and the innermost place wins: an offset already set is kept. The fault is caught
    // by reference, so the bare throw below passes on the changed object.
    if (fault.offset < 0) fault.offset = node.offset_debug();
    throw;
  } catch (const _com_error& error) {
    // The new XmlFault leaves this whole try block; the handler above does not catch it again, but
    // an enclosing AtNode may.
    Fault(node, error.Description());
  }
}

// The 1-based line of a place in the text.
int LineAt(const std::string& text, std::ptrdiff_t offset) {
  int line = 1;
  for (std::ptrdiff_t i = 0; i < offset && i < static_cast<std::ptrdiff_t>(text.size()); ++i)
    if (text[static_cast<std::size_t>(i)] == '\n') ++line;
  return line;
}

bool NameIs(const Node& node, const char* name) { return strcasecmp(node.name(), name) == 0; }

// Gives the first match only, or a null node. A null node has no children, so calls such as
// Actions(Child(Child(...))) need no checks on the way: an absent section just yields nothing.
Node Child(const Node& node, const char* name) {
  for (Node child : node.children())
    if (NameIs(child, name)) return child;
  return {};
}

std::vector<Node> Children(const Node& node, const char* name) {
  std::vector<Node> found;
  for (Node child : node.children())
    if (NameIs(child, name)) found.push_back(child);
  return found;
}

// The `action` elements of a section with their type.
std::vector<Node> Actions(const Node& section, const char* type) {
  std::vector<Node> found;
  for (Node action : Children(section, "action")) {
    // Checked before the type is compared, so an unknown attribute is a fault even on an action
    // that this call does not want.
    CheckAttributes(action, kActionAttributes);
    if (strcasecmp(action.attribute("type").value(), type) == 0) found.push_back(action);
  }
  return found;
}

// An element's attribute, found without regard to case; null when absent.
const char* Attr(const Node& node, const char* name) {
  // Null means absent; an attribute that is present but empty gives "". Text keeps that empty
  // value, while Int and Bool treat it like an absent one. The pointer leads into the document's
  // own text and is valid only as long as the document.
  if (!node) return nullptr;
  for (pugi::xml_attribute attribute : node.attributes())
    if (strcasecmp(attribute.name(), name) == 0) return attribute.value();
  return nullptr;
}

// Attributes of an item: the `specific` element first, then the `item` element.
struct ItemNodes {
  Node item;
  Node specific;
  // Presence decides, not content: width="" on `specific` hides width="50" on `item`, and Int then
  // falls back to the default of 80.
  const char* Get(const char* name) const {
    const char* value = Attr(specific, name);
    return value ? value : Attr(item, name);
  }
};

std::string Text(const char* value, const std::string& fallback = "") {
  return value ? std::string(value) : fallback;
}

int Int(const char* value, int fallback, const char* name) {
  if (!value || !*value) return fallback;
  // strtol sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would look like a fault here.
  errno = 0;
  char* end = nullptr;
  // Base 10 is fixed, so "010" is ten and not octal eight. Spaces after the number are skipped:
  // "12 " gives 12, but "12px" stops at the p and is a fault.
  long number = std::strtol(value, &end, 10);
  while (end && *end == ' ') ++end;
  // Where long has 64 bits, 3000000000 parses without an errno; the range test keeps the cast to
  // int from changing it.
  if (errno != 0 || !end || *end != '\0' || number < -2147483648L || number > 2147483647L)
    Fault(std::string("attribute ") + name + " is not a number: '" + value + "'");
  return static_cast<int>(number);
}

// Only true and false are matched in any case; Y and N must be capitals, so "y" is a fault. Like
// 1, -1 counts as true.
bool Bool(const char* value, bool fallback, const char* name) {
  if (!value || !*value) return fallback;
  std::string v = value;
  if (v == "1" || strcasecmp(value, "true") == 0 || v == "Y" || v == "-1") return true;
  if (v == "0" || strcasecmp(value, "false") == 0 || v == "N") return false;
  Fault(std::string("attribute ") + name + " is no yes/no value: '" + value + "'");
}

// --- forms -------------------------------------------------------------------------------

FormCreationParams ReadFormParams(const Node& form) {
  CheckAttributes(form, kFormAttributes);
  FormCreationParams p;
  p.uid = Text(Attr(form, "uid"));
  // A form without FormType takes its uid as its type. If both are absent the type stays empty,
  // even when the host makes up a uid later.
  p.form_type = Text(Attr(form, "FormType"), p.uid);
  p.border_type = Int(Attr(form, "type"), 4, "type");
  p.title = Text(Attr(form, "title"));
  p.left = Int(Attr(form, "left"), 0, "left");
  p.top = Int(Attr(form, "top"), 0, "top");
  p.width = Int(Attr(form, "width"), 400, "width");
  p.height = Int(Attr(form, "height"), 300, "height");
  p.default_button = Text(Attr(form, "default_button"));
  p.pane_level = Int(Attr(form, "pane"), 0, "pane");
  p.visible = Bool(Attr(form, "visible"), true, "visible");
  p.app_form_number = Int(Attr(form, "appformnumber"), -1, "appformnumber");
  p.color = Int(Attr(form, "color"), 0, "color");
  p.mode = Int(Attr(form, "mode"), fm_OK_MODE, "mode");
  // Raised without a place; the AtNode around Create in PrepareFormSteps puts it at the form
  // element.
  if (p.mode < fm_FIND_MODE || p.mode > fm_PRINT_MODE) Fault("invalid form mode");
  p.modal_owner = Text(Attr(form, "modal_owner"));
  return p;
}

void ApplyDataSourcesAt(IForm& form, const Node& form_node) {
  Node sources = Child(form_node, "datasources");
  for (Node action : Actions(Child(sources, "dbdatasources"), "add"))
    for (Node source : Children(action, "datasource")) {
      CheckAttributes(source, kDbSourceAttributes);
      form.DataSources().DBDataSources().Add(Text(Attr(source, "tablename")));
    }
  for (Node action : Actions(Child(sources, "userdatasources"), "add")) {
    for (Node source : Children(action, "datasource")) {
      CheckAttributes(source, kUserSourceAttributes);
      // dt_SHORT_TEXT is the type when none is given; the size is then 0 unless the element states
      // one.
      int type = Int(Attr(source, "type"), dt_SHORT_TEXT, "type");
      form.DataSources().UserDataSources().Add(Text(Attr(source, "uid")),
                                               static_cast<BoDataType>(type),
                                               Int(Attr(source, "size"), 0, "size"));
    }
  }
}

void ApplyDataSources(IForm& form, const Node& form_node) {
  // A refusal by the host while adding a source is reported at the `datasources` element as a
  // whole, while an unknown attribute keeps its own nearer place.
  AtNode(Child(form_node, "datasources"), [&] { ApplyDataSourcesAt(form, form_node); });
}

void ApplyFormMenus(IForm& form, const Node& form_node) {
  Node menus = Child(form_node, "Menus");
  // All enable actions run before all disable actions, whatever their order in the text, so a menu
  // named in both ends up disabled.
  for (bool enable : {true, false})
    for (Node action : Actions(menus, enable ? "enable" : "disable"))
      for (Node menu : Children(action, "Menu")) {
        CheckAttributes(menu, kFormMenuAttributes);
        std::string uid = Text(Attr(menu, "uid"), Text(Attr(menu, "UniqueID")));
        if (uid.empty()) Fault(menu, "menu without uid");
        form.EnableMenu(uid, enable);
      }
}

void ApplyBinding(IDataBind& bind, const Node& bind_node) {
  if (!bind_node) return;
  CheckAttributes(bind_node, kBindAttributes);
  bool bound = Bool(Attr(bind_node, "databound"), false, "databound");
  // An absent or false `databound` leaves the binding as it is, and table and alias are then not
  // looked at. An empty table is passed on as it stands.
  if (bound) bind.SetBound(true, Text(Attr(bind_node, "table")), Text(Attr(bind_node, "alias")));
}

// Shared by combo boxes and matrix columns; the owner is the element that directly holds
// `ValidValues`.
void ApplyValidValues(IValidValues& values, const Node& owner) {
  for (Node action : Actions(Child(owner, "ValidValues"), "add"))
    for (Node value : Children(action, "ValidValue")) {
      CheckAttributes(value, kValidValueAttributes);
      values.Add(Text(Attr(value, "value")), Text(Attr(value, "description")));
    }
}

void ApplyColumns(IMatrix& matrix, const Node& specific) {
  for (Node action : Actions(Child(specific, "columns"), "add")) {
    for (Node node : Children(action, "column")) {
      CheckAttributes(node, kColumnAttributes);
      int type_number = Int(Attr(node, "type"), it_EDIT, "type");
      // Checked before AddColumn, so no column is made from a type that cannot be one.
      if (!IsColumnType(type_number))
        Fault(node, "unknown column type " + std::to_string(type_number));
      auto type = static_cast<BoFormItemTypes>(type_number);
      auto column = matrix.AddColumn(Text(Attr(node, "uid")), type, Text(Attr(node, "title")),
                                     Int(Attr(node, "width"), 100, "width"));
      column->SetDescription(Text(Attr(node, "description")));
      column->SetEditable(Bool(Attr(node, "editable"), true, "editable"));
      column->SetVisible(Bool(Attr(node, "visible"), true, "visible"));
      column->SetRightJustified(Bool(Attr(node, "right_just"), false, "right_just"));
      column->SetDisplayDesc(Bool(Attr(node, "disp_desc"), false, "disp_desc"));
      column->SetAffectsFormMode(Bool(Attr(node, "AffectsFormMode"), true, "AffectsFormMode"));
      column->SetLinkedObject(Int(Attr(node, "linkedobject"), -1, "linkedobject"));
      // Set only when present, so that the column keeps its own default; passing Text() here would
      // replace it with an empty string.
      if (const char* on = Attr(node, "val_on")) column->SetValOn(on);
      if (const char* off = Attr(node, "val_off")) column->SetValOff(off);
      ApplyBinding(column->DataBind(), Child(node, "databind"));
      ApplyValidValues(column->ValidValues(), node);
    }
  }
}

// Sets every property, with a default for each absent attribute, such as 80 by 14 for the size.
// That suits an item BuildItemAt has just added; on an existing item it would reset whatever the
// XML leaves out.
void ApplyCommonAttributes(IItem& item, const ItemNodes& n) {
  item.SetLeft(Int(n.Get("left"), 0, "left"));
  item.SetTop(Int(n.Get("top"), 0, "top"));
  item.SetWidth(Int(n.Get("width"), 80, "width"));
  item.SetHeight(Int(n.Get("height"), 14, "height"));
  item.SetVisible(Bool(n.Get("visible"), true, "visible"));
  item.SetEnabled(Bool(n.Get("enabled"), true, "enabled"));
  item.SetFromPane(Int(n.Get("from_pane"), 0, "from_pane"));
  item.SetToPane(Int(n.Get("to_pane"), 0, "to_pane"));
  item.SetDescription(Text(n.Get("description")));
  item.SetLinkTo(Text(n.Get("linkto")));
  item.SetRightJustified(Bool(n.Get("right_just"), false, "right_just"));
  item.SetDisplayDesc(Bool(n.Get("disp_desc"), false, "disp_desc"));
  item.SetTabOrder(Int(n.Get("tab_order"), 0, "tab_order"));
  item.SetAffectsFormMode(Bool(n.Get("AffectsFormMode"), true, "AffectsFormMode"));
  item.SetForeColor(Int(n.Get("forecolor"), -1, "forecolor"));
  item.SetBackColor(Int(n.Get("backcolor"), -1, "backcolor"));
  item.SetTextStyle(Int(n.Get("text_style"), 0, "text_style"));
  item.SetFontSize(Int(n.Get("font_size"), 0, "font_size"));
}

// The As... calls pick the part that fits the item's kind; the others give null and their block is
// skipped. A new item kind needs a block here and an entry in IsItemType.
void ApplySpecificAttributes(IItem& item, const ItemNodes& n) {
  std::string caption = Text(n.Get("caption"));
  if (auto text = item.AsStaticText()) text->SetCaption(caption);
  if (auto button = item.AsButton()) button->SetCaption(caption);
  if (auto edit = item.AsEditText())
    edit->SetSuppressZeros(Bool(n.Get("supp_zeros"), false, "supp_zeros"));
  if (auto link = item.AsLinkedButton())
    link->SetLinkedObject(Int(n.Get("linkedobject"), -1, "linkedobject"));
  if (auto picture = item.AsPictureBox()) picture->SetPicture(Text(n.Get("picture")));
  if (auto folder = item.AsFolder()) {
    folder->SetCaption(caption);
    folder->SetPane(Int(n.Get("pane"), 0, "pane"));
    if (const char* on = n.Get("val_on")) folder->SetValOn(on);
    if (const char* off = n.Get("val_off")) folder->SetValOff(off);
  }
  if (auto check = item.AsCheckBox()) {
    check->SetCaption(caption);
    if (const char* on = n.Get("val_on")) check->SetValOn(on);
    if (const char* off = n.Get("val_off")) check->SetValOff(off);
  }
  if (auto option = item.AsOptionButton()) {
    option->SetCaption(caption);
    if (const char* on = n.Get("val_on")) option->SetValOn(on);
    if (const char* off = n.Get("val_off")) option->SetValOff(off);
  }
  if (auto matrix = item.AsMatrix()) {
    matrix->SetSelectionMode(Int(n.Get("SelectionMode"), ms_None, "SelectionMode"));
    matrix->SetLayout(Int(n.Get("layout"), 0, "layout"));
  }
}

void BuildItemAt(IForm& form, const Node& item_node) {
  ItemNodes n{item_node, Child(item_node, "specific")};
  CheckAttributes(item_node, kItemAttributes);
  if (n.specific) CheckAttributes(n.specific, kItemAttributes);
  // uid and type are read from the `item` element alone, not through n.Get, so giving them on
  // `specific` does not count.
  std::string uid = Text(Attr(item_node, "uid"));
  if (uid.empty()) Fault(item_node, "item without uid");
  const char* type_text = Attr(item_node, "type");
  if (!type_text) Fault(item_node, "item " + uid + " without type");
  int type_number = Int(type_text, 0, "type");
  if (!IsItemType(type_number))
    Fault(item_node, "item " + uid + " has an unknown type " + std::to_string(type_number));
  auto type = static_cast<BoFormItemTypes>(type_number);
  // From here on the item is part of the form, even if a later attribute faults. This is why a
  // document is first tried on unopened or scratch forms.
  auto item = form.Items().AddFromXml(uid, type);
  ApplyCommonAttributes(*item, n);
  ApplySpecificAttributes(*item, n);
  Node bind = Child(n.specific, "databind");
  // A `databind` inside `specific` wins over one directly under `item`; the two are not merged.
  ApplyBinding(item->DataBind(), bind ? bind : Child(item_node, "databind"));
  if (auto combo = item->AsComboBox()) {
    // Valid values are taken from both places, those under `specific` first, unlike the binding
    // and the matrix columns, which use one place only.
    ApplyValidValues(combo->ValidValues(), n.specific);
    ApplyValidValues(combo->ValidValues(), item_node);
  }
  if (auto matrix = item->AsMatrix()) ApplyColumns(*matrix, n.specific ? n.specific : item_node);
}

void BuildItem(IForm& form, const Node& item_node) {
  AtNode(item_node, [&] { BuildItemAt(form, item_node); });
}

// Every label's or link's `linkto` names an item of the form.
void CheckLinks(const IForm& form, const Node& item_node) {
  ItemNodes n{item_node, Child(item_node, "specific")};
  std::string link = Text(n.Get("linkto"));
  if (!link.empty() && !form.Items().Find(link))
    Fault(item_node, "item " + Text(Attr(item_node, "uid")) + " links to no item: " + link);
}

void ApplyGroups(IForm& form, const Node& items) {
  for (Node action : Actions(items, "group")) {
    std::vector<Node> members = Children(action, "item");
    for (const Node& member : members) CheckAttributes(member, kUidOnly);
    // The first member is the leader and each later one is grouped with it: for A, B, C the calls
    // are B with A and C with A. A group of one does nothing.
    for (std::size_t i = 1; i < members.size(); ++i) {
      std::string leader = Text(Attr(members[0], "uid"));
      auto item = form.Items().Item(Text(Attr(members[i], "uid")));
      if (auto folder = item->AsFolder())
        folder->GroupWith(leader);
      else if (auto option = item->AsOptionButton())
        option->GroupWith(leader);
      else
        Fault("item " + item->UniqueID() + " cannot be grouped");
    }
  }
  // Selection comes after all grouping, so SelectInGroup works on finished groups even when the
  // `select` action stands first in the text.
  for (Node action : Actions(items, "select"))
    for (Node member : Children(action, "item")) {
      CheckAttributes(member, kUidOnly);
      auto item = form.Items().Item(Text(Attr(member, "uid")));
      if (auto folder = item->AsFolder())
        folder->SelectInGroup();
      else if (auto option = item->AsOptionButton())
        option->SelectInGroup();
      else
        Fault("item " + item->UniqueID() + " cannot be selected");
    }
}

// Data sources, menus and items of a `form` element onto a form.
void ApplyFormContent(IForm& form, const Node& form_node) {
  // Sources come before items, so an item's binding can name a source declared in the same form
  // element.
  ApplyDataSources(form, form_node);
  ApplyFormMenus(form, form_node);
  Node items = Child(form_node, "items");
  for (Node action : Actions(items, "add"))
    for (Node item : Children(action, "item")) BuildItem(form, item);
  // A second pass, run once all items exist, so that a label may link to an item that stands later
  // in the text. On an update the link may also name an item the form already had.
  for (Node action : Actions(items, "add"))
    for (Node item : Children(action, "item")) CheckLinks(form, item);
  // Groups name items by uid and so need them all in place. ApplyGroups often faults without a
  // place, and AtNode sets it to the `items` element.
  AtNode(items, [&] { ApplyGroups(form, items); });
}

// A scratch copy of an open form's sources and items, to try an update on.
std::shared_ptr<IForm> ScratchCopy(IApplication& app, const IForm& form) {
  FormCreationParams p;
  p.uid = form.UniqueID();
  p.form_type = form.TypeEx();
  auto scratch = std::make_shared<IForm>(app.weak_from_this(), p);
  // Init must follow make_shared: a form can hand out a weak pointer to itself only once a
  // shared_ptr owns it. It must also precede the use of the collections below.
  scratch->Init();
  const auto& sources = form.DataSources().UserDataSources();
  for (int i = 0; i < sources.Count(); ++i) {
    auto source = sources.ItemAt(i);
    scratch->DataSources().UserDataSources().Add(source->UID(), source->DataType(),
                                                 source->Length());
  }
  // Only uid and type are carried over, enough for links and groups of the update to find the
  // form's present items. The scratch form is not opened and goes away after the trial.
  for (const auto& item : form.Items().All())
    scratch->Items().AddFromXml(item->UniqueID(), item->Type());
  return scratch;
}

// --- menus -------------------------------------------------------------------------------

struct MenuStep {
  // For a remove step only params.uid is filled in; father and the other params keep their
  // defaults and are not used.
  bool add = true;
  std::string father;
  MenuCreationParams params;
};

// Flattens the nested menus into steps, parent before child. A menu A holding an add of B gives A
// with the father passed in, then B with father A, so that each father exists when its child is
// added.
void ReadMenuActions(const Node& menus, const std::string& father, std::vector<MenuStep>& steps) {
  for (Node action : Children(menus, "action")) {
    std::string type = Text(Attr(action, "type"));
    bool add = strcasecmp(type.c_str(), "add") == 0;
    if (!add && strcasecmp(type.c_str(), "remove") != 0)
      Fault(action, "unknown menu action '" + type + "'");
    for (Node menu : Children(action, "Menu")) {
      CheckAttributes(menu, kMenuAttributes);
      MenuStep step;
      step.add = add;
      step.params.uid = Text(Attr(menu, "UniqueID"));
      if (step.params.uid.empty()) Fault(menu, "menu without UniqueID");
      if (add) {
        // An explicit FatherUID overrides the nesting; at the top level, without one, the father
        // is empty.
        step.father = Text(Attr(menu, "FatherUID"), father);
        step.params.type = static_cast<BoMenuType>(Int(Attr(menu, "Type"), mt_STRING, "Type"));
        step.params.caption = Text(Attr(menu, "String"));
        step.params.checked = Bool(Attr(menu, "Checked"), false, "Checked");
        step.params.enabled = Bool(Attr(menu, "Enabled"), true, "Enabled");
        step.params.image = Text(Attr(menu, "Image"));
        step.params.position = Int(Attr(menu, "Position"), -1, "Position");
      }
      steps.push_back(step);
      // Only added menus are searched for nested ones; whatever stands inside a removed menu is
      // not read.
      if (add) ReadMenuActions(Child(menu, "Menus"), step.params.uid, steps);
    }
  }
}

void ApplyMenuSteps(IMenus& menus, const std::vector<MenuStep>& steps) {
  for (const MenuStep& step : steps) {
    if (step.add)
      menus.Add(step.father, step.params);
    else
      menus.RemoveEx(step.params.uid);
  }
}

// Runs the steps on a copy of the menus first, so that a fault shows before anything changes.
void CheckMenuSteps(const IMenus& menus, const std::vector<MenuStep>& steps) {
  if (steps.empty()) return;
  // The steps run in order on the copy, so a later step can rely on an earlier one, such as a
  // child added under a menu from the same batch.
  IMenus trial = menus.DeepCopy();
  try {
    ApplyMenuSteps(trial, steps);
  } catch (const _com_error& error) {
    // MenuStep keeps no node, so this fault has no line; the message then names the source alone.
    Fault(error.Description());
  }
}

// --- the batch ---------------------------------------------------------------------------

struct FormStep {
  bool add = true;
  // A handle into the document, not a copy; RunDocument keeps the document alive while the steps
  // run.
  Node node;
  std::shared_ptr<IForm> built;  // new forms, built before anything is opened
};

Node RootOf(const pugi::xml_document& doc) {
  Node root = doc.document_element();
  if (!root) Fault("empty document");
  return root;
}

std::vector<FormStep> ReadFormSteps(const Node& root) {
  std::vector<FormStep> steps;
  // A bare `form` element counts as a single add.
  if (NameIs(root, "form")) {
    steps.push_back({true, root, nullptr});
    return steps;
  }
  // Without a `forms` section the node is null and the list comes back empty, which is fine for a
  // document with menus only.
  Node forms = NameIs(root, "forms") ? root : Child(root, "forms");
  for (Node action : Children(forms, "action")) {
    std::string type = Text(Attr(action, "type"));
    bool add = strcasecmp(type.c_str(), "add") == 0;
    if (!add && strcasecmp(type.c_str(), "update") != 0)
      Fault(action, "unknown forms action '" + type + "'");
    for (Node form : Children(action, "form")) steps.push_back({add, form, nullptr});
  }
  return steps;
}

void PrepareFormSteps(IApplication& app, std::vector<FormStep>& steps) {
  std::set<std::string> new_uids;
  for (FormStep& step : steps) {
    if (step.add) {
      AtNode(step.node, [&] { step.built = app.Forms().Create(ReadFormParams(step.node)); });
      // Compares the uid of the built form and not the attribute, because the host makes one up
      // when the attribute is empty.
      if (!new_uids.insert(step.built->UniqueID()).second)
        Fault(step.node, "form uid twice in the batch: " + step.built->UniqueID());
      // Nothing is open yet, so a fault in a later step just drops the forms built so far along
      // with the list.
      ApplyFormContent(*step.built, step.node);
    } else {
      std::shared_ptr<IForm> form;
      AtNode(step.node, [&] { form = app.Forms().Item(Text(Attr(step.node, "uid"))); });
      // The same code that will update the real form runs on the scratch copy, only for its
      // faults. Of the update's own form attributes only uid is read; title, size and the rest
      // have no effect.
      ApplyFormContent(*ScratchCopy(app, *form), step.node);
    }
  }
}

}  // namespace

namespace {

std::vector<std::shared_ptr<IForm>> RunDocument(IApplication& app, const std::string& xml,
                                                XmlOpenResult& result) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
  if (!parsed) throw XmlFault{parsed.offset, parsed.description()};
  Node root = RootOf(doc);

  std::vector<FormStep> form_steps = ReadFormSteps(root);
  std::vector<MenuStep> menu_steps;
  // A root `form` may have its own `Menus` child, whose enable and disable actions belong to
  // ApplyFormMenus; ReadMenuActions would reject them as unknown.
  if (!NameIs(root, "form"))
    ReadMenuActions(NameIs(root, "Menus") ? root : Child(root, "Menus"), "", menu_steps);
  if (form_steps.empty() && menu_steps.empty()) Fault("no forms or menus actions");
  // Both trials must stay ahead of ApplyMenuSteps on the real menus, so that a fault they find
  // stops the batch before any menu is changed or form opened.
  CheckMenuSteps(app.Menus(), menu_steps);
  PrepareFormSteps(app, form_steps);

  // Menus go before forms, so listeners to the load events raised by Open already find the new
  // menus in place.
  ApplyMenuSteps(app.Menus(), menu_steps);
  result.menus_changed = !menu_steps.empty();
  if (result.menus_changed) app.Notify({UiChangeKind::MenusChanged, "", ""});

  std::vector<std::shared_ptr<IForm>> forms;
  for (FormStep& step : form_steps) {
    if (step.add) {
      try {
        app.Forms().Open(step.built);
        forms.push_back(step.built);
      } catch (const _com_error& error) {
        // E_ABORT skips this form, which is counted but not returned, and the batch goes on. Any
        // other error ends the batch and reaches the caller as it is, without source and line,
        // since OpenXmlDocument catches only XmlFault.
        if (error.Error() != E_ABORT) throw;  // a listener refused the load
        ++result.refused_loads;
      }
    } else {
      // Looked up again, because an update step keeps no form pointer. Item throws if the form has
      // been closed since the trial, for instance during the load events of an earlier step.
      auto form = app.Forms().Item(Text(Attr(step.node, "uid")));
      ApplyFormContent(*form, step.node);
      form->NotifyChanged();
      forms.push_back(form);
    }
  }
  return forms;
}

}  // namespace

XmlOpenResult OpenXmlDocument(IApplication& app, const std::string& xml,
                              const std::string& source) {
  XmlOpenResult result;
  try {
    // result is also passed in by reference, for menus_changed and refused_loads; the returned
    // list holds opened and updated forms in document order.
    result.forms = RunDocument(app, xml, result);
  } catch (const XmlFault& fault) {
    std::string where = source;
    if (fault.offset >= 0)
      where += (where.empty() ? "line " : ":") + std::to_string(LineAt(xml, fault.offset));
    throw _com_error(
        E_INVALIDARG,
        "Form XML" + (where.empty() ? std::string(":") : " " + where + ":") + " " + fault.what);
  }
  return result;
}

std::vector<std::shared_ptr<IForm>> RunXmlActions(IApplication& app, const std::string& xml,
                                                  const std::string& source) {
  // Gives the forms only; a caller that needs to know about refused loads or changed menus must
  // use OpenXmlDocument.
  return OpenXmlDocument(app, xml, source).forms;
}

}  // namespace QELtvuiCOM
