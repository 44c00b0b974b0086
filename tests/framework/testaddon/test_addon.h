// The framework's test add-on (prefix "TA"): a small add-on that exercises the framework the
// way the real one does. It adds a menu from a resource with placeholders, opens a
// business-partner form from a resource in the user's language, receives that form's events
// in the form object, and looks partners up through a choose list.
#pragma once

#include <memory>
#include <string>

#include "framework/addon.h"
#include "framework/addon_form.h"
#include "framework/idispatch.h"
#include "framework/resource_loader.h"

namespace testaddon {

// Resource and string ids.
constexpr long kMenuResource = 5000;
constexpr long kPartnerFormResource = 5100;
constexpr long kLoadedText = 5010;
constexpr long kReportText = 5011;

// Item numbers of the partner form.
enum PartnerItem : long {
  kTitle = 5100,
  kCodeLabel = 5101,
  kCode = 5102,
  kSearch = 5103,
  kNameLabel = 5104,
  kName = 5105,
  kClicksLabel = 5106,
  kClicks = 5107,
  kCount = 5108,
  kNote = 5109,
  kKind = 5110,
  kVendor = 5111,
  kCustomer = 5112,
  kMenu = 5113,
  kMenuLabel = 5114,
};

class CTestAddOn : public CNQAddOn {
 public:
  explicit CTestAddOn(std::string connectionString);
  std::unique_ptr<CNQIDispatch> CreateEventSink() override;
  CNQResourceLoader* GetResourceLoader() override { return &loader_; }

 private:
  CNQResourceLoader loader_;
};

// The add-on's event sink: menus, the form factory, and a count of what reached it.
class CTestDispatch : public CNQIDispatch {
 public:
  explicit CTestDispatch(CNQAddOn* addOn) : addon_(addOn) {}
  ~CTestDispatch() override;

  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnChangeLanguage() override;
  long OnApplicationLoad(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                         const std::shared_ptr<QELtvbsCOM::ICompany>& company) override;
  long OnApplicationUnload() override;
  long InitXMLMap() override;

  // What reached the sink although it belongs to an add-on form.
  int form_menu_events() const { return form_menu_events_; }
  int addon_form_item_events() const { return addon_form_item_events_; }
  int language_changes() const { return language_changes_; }
  bool unloaded() const { return unloaded_; }

 private:
  long CreateMenus();
  long OpenPartnerForm();
  long Report();

  CNQAddOn* addon_;
  XMLMAPVECTOR map_;
  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  int form_menu_events_ = 0;
  int addon_form_item_events_ = 0;
  int language_changes_ = 0;
  bool unloaded_ = false;
};

// The business-partner form: a partner code with a search through a choose list, a click
// counter of its own, the last host menu it received.
class CTestPartnerForm : public CNQAddOnForm {
 public:
  explicit CTestPartnerForm(CNQAddOn* addOn) : CNQAddOnForm(addOn, -1) { ++live_objects_; }
  ~CTestPartnerForm() override { --live_objects_; }

  long InitXMLMap() override;
  long InitFormResource() override;
  long IncInstanceCount() override { return ++instance_count_; }
  long DecInstanceCount() override { return --instance_count_; }
  long put_Key(const std::string& key) override;
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnInitForm() override;
  long OnCreateForm(CNQAddOnXMLForm* pXMLForm) override;

  // Opens the choose list of partners whose code matches the text ("*" wildcards).
  long OnSearch(const std::string& text);

  int clicks() const { return clicks_; }
  int item_events() const { return item_events_; }
  int menu_events() const { return menu_events_; }
  const std::string& last_key() const { return last_key_; }
  int keys_received() const { return keys_received_; }
  static int instance_count() { return instance_count_; }
  static int live_objects() { return live_objects_; }

 private:
  void SetValue(long item, const std::string& value);
  std::string Value(long item) const;

  int clicks_ = 0;
  int item_events_ = 0;
  int menu_events_ = 0;
  int keys_received_ = 0;
  std::string last_key_;
  static int instance_count_;
  static int live_objects_;
};

}  // namespace testaddon
