// The item kinds with their own interface: edit texts (16, 118), static texts (8), buttons
// (4), folders (99), check boxes (121), option buttons (122), linked buttons (116), pictures
// (117). Combo boxes are in combo_box.h, matrices in matrix.h; rectangles (100) are plain items.
#pragma once

#include <string>

#include "host/ui/item.h"

namespace QELtvuiCOM {

class IEditText : public IItem {
 public:
  using IItem::IItem;
  // The value (the bound source's when bound). Setting it by code raises no event.
  std::string Value() const { return ReadValue(); }
  void SetValue(const std::string& value);
  // The text as shown: the value, or "" for a zero when zeros are suppressed.
  std::string String() const;
  bool SuppressZeros() const { return supp_zeros_; }
  void SetSuppressZeros(bool v) { supp_zeros_ = v; }

  std::string DisplayValue() const override { return String(); }

 private:
  bool supp_zeros_ = false;
};

class IStaticText : public IItem {
 public:
  using IItem::IItem;
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& caption);

 private:
  std::string caption_;
};

class IButton : public IItem {
 public:
  using IItem::IItem;
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& caption);

 private:
  std::string caption_;
};

// A folder (tab). Folders of a group are selected one at a time; the selected one's bound
// source holds ValOn, the others' ValOff. When Pane() is set, the host sets the form's pane
// level to it after the folder is pressed (forms may also do that themselves).
class IFolder : public IItem {
 public:
  using IItem::IItem;
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& caption);
  // Joins the group of another folder of the form; throws when it is not a folder.
  void GroupWith(const std::string& uid);
  const std::string& GroupLeader() const { return group_; }
  bool Selected() const { return selected_; }
  // Selects the folder as a user's click does (events included).
  void Select() { Click(ct_Regular); }
  const std::string& ValOn() const { return val_on_; }
  void SetValOn(std::string v) { val_on_ = std::move(v); }
  const std::string& ValOff() const { return val_off_; }
  void SetValOff(std::string v) { val_off_ = std::move(v); }
  int Pane() const { return pane_; }
  void SetPane(int pane) { pane_ = pane; }

  std::string DisplayValue() const override { return selected_ ? "Y" : "N"; }

  // Host action: selects this folder and deselects the others of its group.
  void SelectInGroup();

 private:
  std::string caption_;
  std::string group_;  // uid of the first folder of the group; empty when alone
  bool selected_ = false;
  std::string val_on_ = "1";
  std::string val_off_ = "0";
  int pane_ = 0;
};

// A check box; bound to a source it writes ValOn / ValOff ("Y" / "N") there.
class ICheckBox : public IItem {
 public:
  using IItem::IItem;
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& caption);
  bool Checked() const;
  void SetChecked(bool checked);  // by code: no events
  const std::string& ValOn() const { return val_on_; }
  void SetValOn(std::string v) { val_on_ = std::move(v); }
  const std::string& ValOff() const { return val_off_; }
  void SetValOff(std::string v) { val_off_ = std::move(v); }

  std::string DisplayValue() const override { return Checked() ? "Y" : "N"; }

 private:
  std::string caption_;
  std::string val_on_ = "Y";
  std::string val_off_ = "N";
};

// An option button. Buttons of a group share one bound source; the selected one writes its
// ValOn there. An empty ValOn gets the button's 1-based place in its group ("1", "2", ...).
class IOptionButton : public IItem {
 public:
  using IItem::IItem;
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& caption);
  void GroupWith(const std::string& uid);
  const std::string& GroupLeader() const { return group_; }
  bool Selected() const;
  // Selects as a user's click does (events included).
  void Select() { Click(ct_Regular); }
  // The on value, or the button's place in its group when ValOn is empty.
  std::string EffectiveValOn() const;
  const std::string& ValOn() const { return val_on_; }
  void SetValOn(std::string v) { val_on_ = std::move(v); }
  const std::string& ValOff() const { return val_off_; }
  void SetValOff(std::string v) { val_off_ = std::move(v); }

  std::string DisplayValue() const override { return Selected() ? "Y" : "N"; }

  // Host action: this button becomes the selected one of its group.
  void SelectInGroup();

 private:
  std::string caption_;
  std::string group_;
  std::string val_on_;
  std::string val_off_;
  bool own_selected_ = false;  // unbound buttons keep their state here
};

// A link arrow beside an item (LinkTo); pressing it opens the linked object of that item's
// value. Linked object -1 means the form handles it. The host follows types 1, 2, 4, 30 by
// recording them in IApplication::LastLinkFollowed (it has no forms of its own for them).
class ILinkedButton : public IItem {
 public:
  using IItem::IItem;
  int LinkedObject() const { return linked_object_; }
  void SetLinkedObject(int type) { linked_object_ = type; }

 private:
  int linked_object_ = -1;
};

class IPictureBox : public IItem {
 public:
  using IItem::IItem;
  const std::string& Picture() const { return picture_; }
  void SetPicture(std::string path) { picture_ = std::move(path); }

 private:
  std::string picture_;
};

}  // namespace QELtvuiCOM
