/*
 * Implements the state and behaviour shared by the items of a form, and the ordered collection
 * that creates and finds them. Items refer to their form weakly; when it is gone, a method throws,
 * does nothing or gives an empty answer, depending on the call. Values go to the bound user data
 * source if there is one, otherwise to the item's own string. The setters here report each change
 * to the application, while clicks are handed to its event rules.
 */
#include "host/ui/item.h"

#include <algorithm>

#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/event_rules.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"

namespace QELtvuiCOM {

// Checks before it assigns, so a failed call leaves the old binding in place. A named table is
// stored without a lookup. Unbinding ignores the names passed in and clears both.
void IDataBind::SetBound(bool bound, const std::string& table, const std::string& alias) {
  if (bound && table.empty()) {
    auto form = form_.lock();
    if (!form || !form->DataSources().UserDataSources().Find(alias))
      throw _com_error(E_INVALIDARG, "Data source not found: " + alias);
  }
  bound_ = bound;
  table_ = bound ? table : std::string();
  alias_ = bound ? alias : std::string();
}

IItem::IItem(std::weak_ptr<IForm> form, std::string uid, BoFormItemTypes type)
    : form_(std::move(form)), uid_(std::move(uid)), type_(type) {
  // Copies from the member because the parameter has been moved from.
  bind_.form_ = form_;
}

IItem::~IItem() = default;

// Throws for a form that is closed but still held by someone, as well as for one already
// destroyed.
std::shared_ptr<IForm> IItem::Form() const {
  auto form = form_.lock();
  if (!form || !form->IsOpen()) throw _com_error(E_FAIL, "Form of item " + uid_ + " is closed");
  return form;
}

// Like the setters below, stores first and notifies afterwards, so an observer that reads the item
// sees the new value. Setting an equal value notifies too.
void IItem::SetLeft(int v) {
  left_ = v;
  NotifyChanged();
}
void IItem::SetTop(int v) {
  top_ = v;
  NotifyChanged();
}
void IItem::SetWidth(int v) {
  width_ = v;
  NotifyChanged();
}
void IItem::SetHeight(int v) {
  height_ = v;
  NotifyChanged();
}
void IItem::SetVisible(bool visible) {
  visible_ = visible;
  NotifyChanged();
}
void IItem::SetEnabled(bool enabled) {
  enabled_ = enabled;
  NotifyChanged();
}
// Between the two pane setters the range can be inverted: going from 1/1 to 3/3, it is 3/1 after
// this call and matches no pane.
void IItem::SetFromPane(int pane) {
  from_pane_ = pane;
  NotifyChanged();
}
void IItem::SetToPane(int pane) {
  to_pane_ = pane;
  NotifyChanged();
}
void IItem::SetDisplayDesc(bool v) {
  disp_desc_ = v;
  NotifyChanged();
}

// An upper end of 0 with a nonzero lower end means a single pane: 2/0 shows on pane 2 only,
// whereas 0/2 covers levels 0 to 2.
bool IItem::IsOnPane(int pane_level) const {
  if (from_pane_ == 0 && to_pane_ == 0) return true;
  int to = to_pane_ == 0 ? from_pane_ : to_pane_;
  return from_pane_ <= pane_level && pane_level <= to;
}

// Gives false rather than throwing when the form is gone.
bool IItem::IsShown() const {
  auto form = form_.lock();
  return visible_ && form && IsOnPane(form->PaneLevel());
}

bool IItem::TakesFocus() const {
  return type_ != it_STATIC && type_ != it_RECTANGLE && type_ != it_PICTURE;
}

bool IItem::IsPressable() const {
  return type_ == it_BUTTON || type_ == it_FOLDER || type_ == it_CHECK_BOX ||
         type_ == it_OPTION_BUTTON || type_ == it_LINKED_BUTTON;
}

bool IItem::HoldsValue() const {
  return type_ == it_EDIT || type_ == it_EXTEDIT || type_ == it_COMBO_BOX ||
         type_ == it_PANE_COMBO_BOX;
}

// Looks the source up by alias on each call instead of keeping a pointer. Null also covers a
// binding to a named table and a form that is gone.
std::shared_ptr<IUserDataSource> IItem::BoundSource() const {
  if (!bind_.DataBound() || !bind_.TableName().empty()) return nullptr;
  auto form = form_.lock();
  return form ? form->DataSources().UserDataSources().Find(bind_.Alias()) : nullptr;
}

std::string IItem::ReadValue() const {
  auto source = BoundSource();
  return source ? source->Value() : own_value_;
}

// Writes where ReadValue reads. A bound write leaves own_value_ untouched: an item holding A, then
// bound and written with B, reads A again once unbound.
void IItem::WriteValue(const std::string& value) {
  if (auto source = BoundSource())
    source->SetValue(value);
  else
    own_value_ = value;
}

void IItem::NotifyChanged() const {
  auto form = form_.lock();
  if (!form) return;
  if (auto app = form->ApplicationOrNull())
    app->Notify({UiChangeKind::ItemChanged, form->UniqueID(), uid_});
}

// Checks only that the form is open; the rest is up to the event rules. The local pointer keeps
// the form alive during the call.
void IItem::Click(BoClickType type) {
  auto form = Form();
  auto app = form->Application();
  app->Rules().Click(*form, Place{shared_from_this(), "", -1}, type);
}

// As with the casts below, the object's class decides, not its type code, and the result shares
// ownership with the item. The item must already be owned by a shared pointer, as MakeItem
// ensures.
std::shared_ptr<IEditText> IItem::AsEditText() {
  return std::dynamic_pointer_cast<IEditText>(shared_from_this());
}
std::shared_ptr<IStaticText> IItem::AsStaticText() {
  return std::dynamic_pointer_cast<IStaticText>(shared_from_this());
}
std::shared_ptr<IButton> IItem::AsButton() {
  return std::dynamic_pointer_cast<IButton>(shared_from_this());
}
std::shared_ptr<IFolder> IItem::AsFolder() {
  return std::dynamic_pointer_cast<IFolder>(shared_from_this());
}
std::shared_ptr<IComboBox> IItem::AsComboBox() {
  return std::dynamic_pointer_cast<IComboBox>(shared_from_this());
}
std::shared_ptr<ICheckBox> IItem::AsCheckBox() {
  return std::dynamic_pointer_cast<ICheckBox>(shared_from_this());
}
std::shared_ptr<IOptionButton> IItem::AsOptionButton() {
  return std::dynamic_pointer_cast<IOptionButton>(shared_from_this());
}
std::shared_ptr<ILinkedButton> IItem::AsLinkedButton() {
  return std::dynamic_pointer_cast<ILinkedButton>(shared_from_this());
}
std::shared_ptr<IPictureBox> IItem::AsPictureBox() {
  return std::dynamic_pointer_cast<IPictureBox>(shared_from_this());
}
std::shared_ptr<IMatrix> IItem::AsMatrix() {
  return std::dynamic_pointer_cast<IMatrix>(shared_from_this());
}

// Some codes share a class, such as it_EDIT and it_EXTEDIT; the item keeps the code, so Type still
// tells them apart.
IItemPtr MakeItem(std::weak_ptr<IForm> form, const std::string& uid, BoFormItemTypes type) {
  switch (type) {
    case it_EDIT:
    case it_EXTEDIT:
      return std::make_shared<IEditText>(std::move(form), uid, type);
    case it_STATIC:
      return std::make_shared<IStaticText>(std::move(form), uid, type);
    case it_BUTTON:
      return std::make_shared<IButton>(std::move(form), uid, type);
    case it_FOLDER:
      return std::make_shared<IFolder>(std::move(form), uid, type);
    case it_COMBO_BOX:
    case it_PANE_COMBO_BOX:
      return std::make_shared<IComboBox>(std::move(form), uid, type);
    case it_CHECK_BOX:
      return std::make_shared<ICheckBox>(std::move(form), uid, type);
    case it_OPTION_BUTTON:
      return std::make_shared<IOptionButton>(std::move(form), uid, type);
    case it_LINKED_BUTTON:
      return std::make_shared<ILinkedButton>(std::move(form), uid, type);
    case it_PICTURE:
      return std::make_shared<IPictureBox>(std::move(form), uid, type);
    case it_MATRIX:
      return std::make_shared<IMatrix>(std::move(form), uid, type);
    default:
      return std::make_shared<IItem>(std::move(form), uid, type);
  }
}

IItemPtr IItems::Find(const std::string& uid) const {
  for (const auto& item : items_)
    if (item->UniqueID() == uid) return item;
  return nullptr;
}

IItemPtr IItems::Item(const std::string& uid) const {
  auto item = Find(uid);
  if (!item) throw _com_error(E_INVALIDARG, "Item not found: " + uid);
  return item;
}

// The range is checked while the index is still signed, as a negative one would turn into a huge
// size_t in the cast.
IItemPtr IItems::ItemAt(int index) const {
  if (index < 0 || index >= Count())
    throw _com_error(E_INVALIDARG, "Item index out of range: " + std::to_string(index));
  return items_[static_cast<std::size_t>(index)];
}

IItemPtr IItems::Add(const std::string& uid, BoFormItemTypes type) {
  if (uid.empty()) throw _com_error(E_INVALIDARG, "Item without uid");
  if (Find(uid)) throw _com_error(E_INVALIDARG, "Item already exists: " + uid);
  return AddFromXml(uid, type);
}

// Appends at the end, so the indexes of existing items stay valid. Neither check made by Add
// applies here.
IItemPtr IItems::AddFromXml(const std::string& uid, BoFormItemTypes type) {
  auto item = MakeItem(form_, uid, type);
  items_.push_back(item);
  return item;
}

std::vector<IItemPtr> IItems::InLayoutOrder() const {
  // Sorts a copy, so ItemAt keeps the order of creation. The stable sort leaves items at the same
  // top and left in that order too.
  std::vector<IItemPtr> sorted = items_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const IItemPtr& a, const IItemPtr& b) {
    if (a->Top() != b->Top()) return a->Top() < b->Top();
    return a->Left() < b->Left();
  });
  return sorted;
}

}  // namespace QELtvuiCOM
