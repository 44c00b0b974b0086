// The host client's menus: a tree of pop-ups and entries with unique ids.
//
// The host's own menus exist from the start: the main menu 1536 (with the module pop-ups),
// the set-up menu 43525, the data menu 1280 with 1281-1299, help 275, print 519 and print
// preview 520, copy 772 (see menus.cpp for the full tree).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/ui/ui_enums.h"

namespace QELtvuiCOM {

class IMenuItem {
 public:
  IMenuItem(std::string uid, std::string caption, BoMenuType type);

  const std::string& UID() const { return uid_; }
  const std::string& String() const { return caption_; }
  void SetString(std::string caption) { caption_ = std::move(caption); }
  BoMenuType Type() const { return type_; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool Checked() const { return checked_; }
  void SetChecked(bool checked) { checked_ = checked; }
  const std::string& Image() const { return image_; }
  void SetImage(std::string image) { image_ = std::move(image); }
  // The father's uid; empty for a top-level menu.
  const std::string& FatherUID() const { return father_; }
  // The entries of a pop-up, in position order.
  const std::vector<std::shared_ptr<IMenuItem>>& SubMenus() const { return children_; }

 private:
  friend class IMenus;
  std::string uid_;
  std::string caption_;
  BoMenuType type_;
  bool enabled_ = true;
  bool checked_ = false;
  std::string image_;
  std::string father_;
  std::vector<std::shared_ptr<IMenuItem>> children_;
};

using IMenuItemPtr = std::shared_ptr<IMenuItem>;

// Parameters of a menu to add.
struct MenuCreationParams {
  BoMenuType type = mt_STRING;
  std::string uid;
  std::string caption;
  bool enabled = true;
  bool checked = false;
  std::string image;
  int position = -1;  // 0-based place under the father; -1 or beyond the end appends
};

class IMenus {
 public:
  IMenus();  // with the host's own menus

  bool Exists(const std::string& uid) const;
  // The menu with this uid anywhere in the tree; throws when absent.
  IMenuItemPtr Item(const std::string& uid) const;
  // Adds a menu under a pop-up (father "" = top level). Adding a uid that exists updates
  // that menu's caption, flags and place instead (so a batch can be loaded again).
  // Throws when the father is absent or not a pop-up.
  IMenuItemPtr Add(const std::string& father_uid, const MenuCreationParams& params);
  // Removes a menu and its entries; throws when absent.
  void RemoveEx(const std::string& uid);
  // Top-level menus in order.
  const std::vector<IMenuItemPtr>& Roots() const { return roots_; }
  // A copy of the whole tree that shares no menu with this one (to try changes on).
  IMenus DeepCopy() const;

  // True for the host's form-dependent menus (1280-1299, 772, 519, 520): their enabled state
  // is the active form's.
  static bool IsFormMenu(const std::string& uid);

 private:
  void AddHostMenus();
  void CopyTree(const IMenuItem& menu, const std::string& father_uid);
  std::vector<IMenuItemPtr>& SiblingsOf(const std::string& father_uid);

  std::vector<IMenuItemPtr> roots_;
  std::map<std::string, IMenuItemPtr> by_uid_;
};

}  // namespace QELtvuiCOM
