/*
 * Gives the simple form items their behaviour: reading and writing values, changing captions and
 * selecting one item of a group. A group has no object of its own; members store the uid of its
 * leader, and GroupMembers finds them by scanning the form's items. Selecting an item updates
 * flags across the group and writes to bound sources. The value and caption setters notify only
 * after the new state is stored.
 */
#include "host/ui/item_kinds.h"

#include "host/ui/form.h"
#include "platform/com_error.h"

namespace QELtvuiCOM {

namespace {

// "0", "0.00", "-0,0" and the like.
bool IsZeroText(const std::string& text) {
  bool digit = false;
  for (char c : text) {
    if (c == '0')
      digit = true;
    else if (c != '.' && c != ',' && c != '-' && c != '+' && c != ' ')
      return false;
  }
  // "-" or "" passes the loop without a zero digit and so does not count as zero; "0.05" has
  // already failed at the 5.
  return digit;
}

// The items of a group, in the order they were created.
template <class Kind>
std::vector<std::shared_ptr<Kind>> GroupMembers(const IForm& form, const std::string& leader) {
  std::vector<std::shared_ptr<Kind>> members;
  for (const auto& item : form.Items().All()) {
    auto member = std::dynamic_pointer_cast<Kind>(item);
    if (!member) continue;
    // A leader may have an empty GroupLeader(), so it is matched by its own uid.
    if (member->UniqueID() == leader || member->GroupLeader() == leader) members.push_back(member);
  }
  return members;
}

// Returns the other item's leader rather than uid itself, which keeps groups flat: if B joined A
// and C now joins B, C gets "A" as well.
std::string LeaderOf(const IForm& form, const std::string& uid, BoFormItemTypes type) {
  auto other = form.Items().Find(uid);
  if (!other || other->Type() != type)
    throw _com_error(E_INVALIDARG, "Cannot group with item " + uid);
  std::string leader;
  if (auto folder = std::dynamic_pointer_cast<IFolder>(other)) leader = folder->GroupLeader();
  if (auto option = std::dynamic_pointer_cast<IOptionButton>(other)) leader = option->GroupLeader();
  return leader.empty() ? uid : leader;
}

}  // namespace

void IEditText::SetValue(const std::string& value) {
  WriteValue(value);
  NotifyChanged();
}

std::string IEditText::String() const {
  const std::string value = ReadValue();
  // The raw value is tested, before the source formats it for display.
  if (supp_zeros_ && IsZeroText(value)) return {};
  const auto source = BoundSource();
  return source ? source->Shown(value) : value;
}

void IStaticText::SetCaption(const std::string& caption) {
  caption_ = caption;
  NotifyChanged();
}

void IButton::SetCaption(const std::string& caption) {
  caption_ = caption;
  NotifyChanged();
}

void IFolder::SetCaption(const std::string& caption) {
  caption_ = caption;
  NotifyChanged();
}

void IFolder::GroupWith(const std::string& uid) {
  if (uid == UniqueID()) return;
  group_ = LeaderOf(*Form(), uid, it_FOLDER);
}

void IFolder::SelectInGroup() {
  auto form = Form();
  std::string leader = group_.empty() ? UniqueID() : group_;
  for (const auto& member : GroupMembers<IFolder>(*form, leader)) {
    bool on = member.get() == this;
    member->selected_ = on;
    if (member->BoundSource()) member->WriteValue(on ? member->val_on_ : member->val_off_);
    member->NotifyChanged();
  }
}

void ICheckBox::SetCaption(const std::string& caption) {
  caption_ = caption;
  NotifyChanged();
}

bool ICheckBox::Checked() const { return ReadValue() == val_on_; }

void ICheckBox::SetChecked(bool checked) {
  WriteValue(checked ? val_on_ : val_off_);
  NotifyChanged();
}

void IOptionButton::SetCaption(const std::string& caption) {
  caption_ = caption;
  NotifyChanged();
}

void IOptionButton::GroupWith(const std::string& uid) {
  if (uid == UniqueID()) return;
  group_ = LeaderOf(*Form(), uid, it_OPTION_BUTTON);
}

// The place is counted afresh on each call, and members with their own ValOn count too: the second
// of three gets "2".
std::string IOptionButton::EffectiveValOn() const {
  if (!val_on_.empty()) return val_on_;
  auto form = Form();
  auto members = GroupMembers<IOptionButton>(*form, group_.empty() ? UniqueID() : group_);
  for (std::size_t i = 0; i < members.size(); ++i)
    if (members[i].get() == this) return std::to_string(i + 1);
  return "1";
}

bool IOptionButton::Selected() const {
  // When bound, the source alone decides, so a new value there changes the selection without any
  // call here.
  if (!BoundSource()) return own_selected_;
  return ReadValue() == EffectiveValOn();
}

void IOptionButton::SelectInGroup() {
  auto form = Form();
  std::string leader = group_.empty() ? UniqueID() : group_;
  for (const auto& member : GroupMembers<IOptionButton>(*form, leader)) {
    member->own_selected_ = member.get() == this;
    member->NotifyChanged();
  }
  // One write is enough for a shared source, because the other buttons then compare unequal.
  if (BoundSource()) WriteValue(EffectiveValOn());
}

}  // namespace QELtvuiCOM
