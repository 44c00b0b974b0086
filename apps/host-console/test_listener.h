// A stand-in for the add-on in console scenarios: it logs the host's events and reacts to
// them as the script's `on` rules say (stop a before event, write the status bar, show a
// message box, click an item by code, add, load and store matrix rows, run a long job with a
// progress form). It knows nothing of add-on forms.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/ui/events.h"
#include "host/ui/fwd.h"

namespace host::console {
class Console;
struct Command;
}  // namespace host::console

namespace host_console {

class TestListener : public QELtvuiCOM::IEventListener {
 public:
  explicit TestListener(QELtvuiCOM::IApplication& app) : app_(app) {}

  // Adds the commands on, off, events, clear-events, log-events and expect-events.
  void AddCommands(host::console::Console& console);

  void OnItemEvent(const std::string& form_uid, const QELtvuiCOM::IItemEvent& event,
                   bool& bubble_event) override;
  void OnMenuEvent(const QELtvuiCOM::IMenuEvent& event, bool& bubble_event) override;
  void OnFormDataEvent(const QELtvuiCOM::IFormDataEvent& event, bool& bubble_event) override;
  void OnRightClickEvent(const QELtvuiCOM::IContextMenuInfo& event, bool& bubble_event) override;
  void OnAppEvent(QELtvuiCOM::BoAppEventTypes event_type) override;

  // "item_pressed", "menu_click", ... for an event type.
  static std::string EventName(int event_type);

 private:
  struct Rule {
    bool before = true;
    std::string event;
    std::string target;  // item, menu or form uid; "*" any
    std::string reaction;
    std::vector<std::string> args;
  };

  void Handle(const std::string& name, bool before, const std::string& target,
              const std::string& detail, const std::string& form_uid, bool& bubble_event);
  void React(const Rule& rule, const std::string& form_uid, bool& bubble_event);
  void ReactOnItems(const Rule& rule, const std::string& form_uid);
  void AddRule(const host::console::Command& command);
  void Log(const std::string& line);
  std::shared_ptr<QELtvuiCOM::IForm> Form(const std::string& form_uid) const;
  void RunProgressJob(const std::string& xml_path, int steps);
  void RunStatusProgress(int maximum);

  QELtvuiCOM::IApplication& app_;
  host::console::Console* console_ = nullptr;
  std::vector<Rule> rules_;
  std::vector<std::string> log_;
  std::set<std::string> logged_events_;  // empty: every event
  bool trace_ = false;
};

}  // namespace host_console
