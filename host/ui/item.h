// A form's item: the properties every kind shares (geometry, panes, visibility, binding to a
// user data source, link) and the items collection. The kinds with their own interface are
// in item_kinds.h, combo_box.h and matrix.h; AsXxx() gives an item's specific interface.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/ui/ui_enums.h"

namespace QELtvuiCOM {

class IForm;
class IItem;
class IEditText;
class IStaticText;
class IButton;
class IFolder;
class IComboBox;
class ICheckBox;
class IOptionButton;
class ILinkedButton;
class IPictureBox;
class IMatrix;
class IUserDataSource;

// Binding of an item (or matrix column) to a user data source: bound, empty table name and
// the source's uid as alias. Database tables may be named but hold no values here.
class IDataBind {
 public:
  bool DataBound() const { return bound_; }
  const std::string& TableName() const { return table_; }
  const std::string& Alias() const { return alias_; }
  // Throws when a user data source is named (empty table) that the form does not have.
  void SetBound(bool bound, const std::string& table = "", const std::string& alias = "");

 private:
  friend class IItem;
  friend class IMatrixColumn;
  std::weak_ptr<IForm> form_;
  bool bound_ = false;
  std::string table_;
  std::string alias_;
};

class IItem : public std::enable_shared_from_this<IItem> {
 public:
  IItem(std::weak_ptr<IForm> form, std::string uid, BoFormItemTypes type);
  virtual ~IItem();

  const std::string& UniqueID() const { return uid_; }
  BoFormItemTypes Type() const { return type_; }
  // The form; throws when it was closed.
  std::shared_ptr<IForm> Form() const;
  const std::weak_ptr<IForm>& FormWeak() const { return form_; }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Panes: 0 / 0 shows the item on every pane; otherwise from <= pane level <= to.
  int FromPane() const { return from_pane_; }
  int ToPane() const { return to_pane_; }
  void SetFromPane(int pane);
  void SetToPane(int pane);
  bool IsOnPane(int pane_level) const;
  // Visible and on the form's current pane.
  bool IsShown() const;

  const std::string& Description() const { return description_; }
  void SetDescription(std::string text) { description_ = std::move(text); }
  const std::string& LinkTo() const { return link_to_; }
  void SetLinkTo(std::string uid) { link_to_ = std::move(uid); }
  bool RightJustified() const { return right_just_; }
  void SetRightJustified(bool v) { right_just_ = v; }
  bool DisplayDesc() const { return disp_desc_; }
  void SetDisplayDesc(bool v);
  int TabOrder() const { return tab_order_; }
  void SetTabOrder(int v) { tab_order_ = v; }
  // When true (default), a user's change of this bound item moves OK mode to update mode.
  bool AffectsFormMode() const { return affects_form_mode_; }
  void SetAffectsFormMode(bool v) { affects_form_mode_ = v; }

  // Text attributes (edit and static texts).
  int ForeColor() const { return fore_color_; }
  void SetForeColor(int v) { fore_color_ = v; }
  int BackColor() const { return back_color_; }
  void SetBackColor(int v) { back_color_ = v; }
  int TextStyle() const { return text_style_; }
  void SetTextStyle(int v) { text_style_ = v; }
  int FontSize() const { return font_size_; }
  void SetFontSize(int v) { font_size_ = v; }

  IDataBind& DataBind() { return bind_; }
  const IDataBind& DataBind() const { return bind_; }
  // The bound user data source, or null.
  std::shared_ptr<IUserDataSource> BoundSource() const;

  // Clicks the item as a user would: focus, click and (for buttons, folders, check boxes,
  // option buttons, linked buttons) item-pressed events. Throws when the item is invisible
  // or disabled.
  void Click(BoClickType type = ct_Regular);

  // What a front end shows: the caption (buttons, texts, folders, check boxes, option
  // buttons) and the value as shown (edits, combos, check boxes "Y"/"N", option buttons and
  // folders "Y" when selected). Empty when the kind has none.
  virtual std::string Caption() const { return {}; }
  virtual std::string DisplayValue() const { return {}; }
  // Whether the cursor can be put on it: every kind except static texts, rectangles and
  // pictures.
  bool TakesFocus() const;
  // Whether pressing it is an item-pressed action (buttons, folders, check boxes, option
  // buttons, linked buttons).
  bool IsPressable() const;
  // Whether it holds a value a user types or chooses (edits, combos).
  bool HoldsValue() const;

  // The item's value was changed by the user since it got the focus.
  bool ChangedSinceFocus() const { return changed_; }
  void SetChangedSinceFocus(bool changed) { changed_ = changed; }

  // Specific interfaces; null when the item is of another kind.
  std::shared_ptr<IEditText> AsEditText();
  std::shared_ptr<IStaticText> AsStaticText();
  std::shared_ptr<IButton> AsButton();
  std::shared_ptr<IFolder> AsFolder();
  std::shared_ptr<IComboBox> AsComboBox();
  std::shared_ptr<ICheckBox> AsCheckBox();
  std::shared_ptr<IOptionButton> AsOptionButton();
  std::shared_ptr<ILinkedButton> AsLinkedButton();
  std::shared_ptr<IPictureBox> AsPictureBox();
  std::shared_ptr<IMatrix> AsMatrix();

 protected:
  // The value behind the item: the bound source's, else the item's own.
  std::string ReadValue() const;
  void WriteValue(const std::string& value);
  // Tells the front end that the item changed.
  void NotifyChanged() const;

 private:
  std::weak_ptr<IForm> form_;
  std::string uid_;
  BoFormItemTypes type_;
  int left_ = 0, top_ = 0, width_ = 80, height_ = 14;
  bool visible_ = true;
  bool enabled_ = true;
  int from_pane_ = 0, to_pane_ = 0;
  std::string description_;
  std::string link_to_;
  bool right_just_ = false;
  bool disp_desc_ = false;
  int tab_order_ = 0;
  bool affects_form_mode_ = true;
  int fore_color_ = -1, back_color_ = -1, text_style_ = 0, font_size_ = 0;
  IDataBind bind_;
  std::string own_value_;
  bool changed_ = false;
};

using IItemPtr = std::shared_ptr<IItem>;

// Creates an item of a kind (any other type code gives a plain item).
IItemPtr MakeItem(std::weak_ptr<IForm> form, const std::string& uid, BoFormItemTypes type);

class IItems {
 public:
  explicit IItems(std::weak_ptr<IForm> form) : form_(std::move(form)) {}

  int Count() const { return static_cast<int>(items_.size()); }
  // By uid (the first of that uid); throws when absent.
  IItemPtr Item(const std::string& uid) const;
  // By 0-based index (the order of creation); throws when out of range.
  IItemPtr ItemAt(int index) const;
  IItemPtr Find(const std::string& uid) const;  // null when absent
  // Adds an item by code; throws when the uid exists or is empty.
  IItemPtr Add(const std::string& uid, BoFormItemTypes type);
  // Adds an item read from form XML: duplicate uids are kept (the first one answers Item).
  IItemPtr AddFromXml(const std::string& uid, BoFormItemTypes type);
  const std::vector<IItemPtr>& All() const { return items_; }
  // Items sorted for display: by top, then left, then index.
  std::vector<IItemPtr> InLayoutOrder() const;

 private:
  std::weak_ptr<IForm> form_;
  std::vector<IItemPtr> items_;
};

}  // namespace QELtvuiCOM
