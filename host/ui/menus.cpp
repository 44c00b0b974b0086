/*
 * Keeps the menus as an ordered tree together with an index by uid, and changes both in step. A
 * menu holds its children by pointer but names its father by uid, which is empty at the top level.
 * Construction fills in the host's menus through Add, the same path used for later menus and for
 * copies. Add, RemoveEx and CopyTree all rely on a father being in the index before its children.
 */
#include "host/ui/menus.h"

#include <algorithm>

#include "platform/com_error.h"
#include "platform/variant.h"

namespace QELtvuiCOM {

namespace {

// An empty father means the top level. A father's row has to stand before the rows of its children
// and be a pop-up, or Add throws while the menus are being constructed.
struct HostMenu {
  const char* father;
  const char* uid;
  const char* caption;
  BoMenuType type;
};

// The host's own menus, in position order under each father.
constexpr HostMenu kHostMenus[] = {
    {"", "512", "File", mt_POPUP},
    {"512", "519", "Print", mt_STRING},
    {"512", "520", "Print Preview", mt_STRING},
    {"", "768", "Edit", mt_POPUP},
    {"768", "772", "Copy", mt_STRING},
    {"", "1536", "Modules", mt_POPUP},
    {"1536", "3328", "Administration", mt_POPUP},
    {"3328", "43525", "Setup", mt_POPUP},
    {"43525", "3331", "Company Details", mt_STRING},
    {"43525", "3332", "General Settings", mt_STRING},
    {"1536", "1537", "Financials", mt_POPUP},
    {"1536", "2048", "Sales", mt_POPUP},
    {"1536", "2304", "Purchasing", mt_POPUP},
    {"1536", "43537", "Business Partners", mt_POPUP},
    {"1536", "43538", "Banking", mt_POPUP},
    {"1536", "3072", "Inventory", mt_POPUP},
    {"1536", "43540", "Resources", mt_POPUP},
    {"1536", "4352", "Production", mt_POPUP},
    {"1536", "43543", "Planning", mt_POPUP},
    {"1536", "43544", "Reports", mt_POPUP},
    {"", "1280", "Data", mt_POPUP},
    {"1280", "1281", "Find", mt_STRING},
    {"1280", "1282", "Add", mt_STRING},
    {"1280", "1283", "Remove", mt_STRING},
    {"1280", "1284", "Cancel", mt_STRING},
    {"1280", "1285", "Restore", mt_STRING},
    {"1280", "1286", "Close", mt_STRING},
    {"1280", "1287", "Duplicate", mt_STRING},
    {"1280", "1288", "Next Record", mt_STRING},
    {"1280", "1289", "Previous Record", mt_STRING},
    {"1280", "1290", "First Data Record", mt_STRING},
    {"1280", "1291", "Last Data Record", mt_STRING},
    {"1280", "1292", "Add Row", mt_STRING},
    {"1280", "1293", "Delete Row", mt_STRING},
    {"1280", "1294", "Duplicate Row", mt_STRING},
    {"1280", "1295", "Copy from Cell Above", mt_STRING},
    {"1280", "1296", "Copy from Cell Below", mt_STRING},
    {"1280", "1297", "Restore Column Width", mt_STRING},
    {"1280", "1298", "Sort", mt_STRING},
    {"1280", "1299", "Close Row", mt_STRING},
    {"", "272", "Help", mt_POPUP},
    {"272", "275", "Help", mt_STRING},
};

}  // namespace

IMenuItem::IMenuItem(std::string uid, std::string caption, BoMenuType type)
    : uid_(std::move(uid)), caption_(std::move(caption)), type_(type) {}

IMenus::IMenus() { AddHostMenus(); }

void IMenus::AddHostMenus() {
  for (const HostMenu& menu : kHostMenus) {
    MenuCreationParams params;
    params.type = menu.type;
    params.uid = menu.uid;
    params.caption = menu.caption;
    Add(menu.father, params);
  }
}

bool IMenus::IsFormMenu(const std::string& uid) {
  if (uid == "772" || uid == "519" || uid == "520") return true;
  // Only plain digits are converted, so a uid such as "1282a" counts as 0 and is refused.
  bool numeric = !uid.empty() && uid.find_first_not_of("0123456789") == std::string::npos;
  int id = numeric ? TextToLong(uid) : 0;
  // Accepts 1281 to 1299; "1280" is left out because it is the pop-up that holds them.
  return id >= 1280 && id <= 1299 && uid != "1280";
}

bool IMenus::Exists(const std::string& uid) const { return by_uid_.count(uid) != 0; }

IMenuItemPtr IMenus::Item(const std::string& uid) const {
  auto it = by_uid_.find(uid);
  if (it == by_uid_.end()) throw _com_error(E_INVALIDARG, "Menu not found: " + uid);
  return it->second;
}

// Returns the live list, not a copy, so callers insert and erase in the tree itself.
std::vector<IMenuItemPtr>& IMenus::SiblingsOf(const std::string& father_uid) {
  if (father_uid.empty()) return roots_;
  auto father = Item(father_uid);
  if (father->Type() != mt_POPUP)
    throw _com_error(E_INVALIDARG, "Menu is not a pop-up: " + father_uid);
  return father->children_;
}

IMenuItemPtr IMenus::Add(const std::string& father_uid, const MenuCreationParams& params) {
  if (params.uid.empty()) throw _com_error(E_INVALIDARG, "Menu without unique id");
  if (params.type != mt_STRING && params.type != mt_POPUP && params.type != mt_SEPERATOR)
    throw _com_error(E_INVALIDARG, "Invalid menu type for " + params.uid);
  // Checking before any change means that a bad father leaves the tree and index untouched.
  SiblingsOf(father_uid);  // the father must exist and be a pop-up
  IMenuItemPtr menu;
  if (Exists(params.uid)) {
    // Added again (a batch loaded a second time): update it and move it to its new place.
    menu = Item(params.uid);
    // Climbs from the new father to the top. If A holds B, adding A under B meets B, then A, and
    // throws; without this the two would hold each other, cut off from the top level.
    for (std::string up = father_uid; !up.empty(); up = Item(up)->father_)
      if (up == params.uid)
        throw _com_error(E_INVALIDARG, "Menu cannot hold itself: " + params.uid);
    // The old place is found through father_, so this must run before father_ is overwritten
    // below. The menu's children are not touched and move with it.
    auto& old = SiblingsOf(menu->father_);
    old.erase(std::find(old.begin(), old.end(), menu));
    menu->caption_ = params.caption;
    menu->type_ = params.type;
  } else {
    menu = std::make_shared<IMenuItem>(params.uid, params.caption, params.type);
    by_uid_[params.uid] = menu;
  }
  menu->enabled_ = params.enabled;
  menu->checked_ = params.checked;
  menu->image_ = params.image;
  menu->father_ = father_uid;
  // Fetched after the menu has left its old list, so positions count without it: moving A to
  // position 2 in A, B, C gives B, C, A.
  auto& target = SiblingsOf(father_uid);
  std::size_t position =
      params.position < 0 ? target.size() : std::min<std::size_t>(params.position, target.size());
  target.insert(target.begin() + static_cast<std::ptrdiff_t>(position), menu);
  return menu;
}

// Builds new items, because copying the lists would share the same menu objects between both sets.
IMenus IMenus::DeepCopy() const {
  IMenus copy;
  // A new IMenus already holds the host's menus; they are cleared so that ones removed from the
  // source do not come back.
  copy.roots_.clear();
  copy.by_uid_.clear();
  for (const auto& root : roots_) copy.CopyTree(*root, "");
  return copy;
}

void IMenus::CopyTree(const IMenuItem& menu, const std::string& father_uid) {
  MenuCreationParams params;
  params.type = menu.type_;
  params.uid = menu.uid_;
  params.caption = menu.caption_;
  params.enabled = menu.enabled_;
  params.checked = menu.checked_;
  params.image = menu.image_;
  // The menu goes in before its children, since Add must find it as their father.
  Add(father_uid, params);
  for (const auto& child : menu.children_) CopyTree(*child, menu.uid_);
}

void IMenus::RemoveEx(const std::string& uid) {
  auto menu = Item(uid);
  auto& siblings = SiblingsOf(menu->father_);
  siblings.erase(std::find(siblings.begin(), siblings.end(), menu));
  // Walks the whole subtree, because taking out only the top menu would leave its descendants in
  // the index, where Exists would still find them.
  std::vector<IMenuItemPtr> pending{menu};
  while (!pending.empty()) {
    auto current = pending.back();
    pending.pop_back();
    by_uid_.erase(current->uid_);
    for (const auto& child : current->children_) pending.push_back(child);
  }
}

}  // namespace QELtvuiCOM
