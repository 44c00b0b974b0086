// Test helpers for the host UI engine: an application with a recording listener and the
// test forms of tests/host/forms.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/event_rules.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "host/ui/menus.h"
#include "host/ui/user_input.h"
#include "platform/com_error.h"

namespace hostui_test {

using namespace QELtvuiCOM;

inline std::string ReadTestForm(const std::string& name) {
  // The file is read in binary, so the parser gets its bytes and line ends unchanged. A missing
  // file throws with its path instead of being passed on as empty XML.
  const std::string path = (test_support::TestsFolder() / "host" / "forms" / name).string();
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Records every event as a short line; `refuse` decides which before events to stop.
class RecordingListener : public IEventListener {
 public:
  std::vector<std::string> lines;
  std::vector<ItemEventData> items;
  std::vector<BoAppEventTypes> app_events;
  // The three functions may be empty, and an empty one is skipped. The two refuse functions return
  // true to stop an event.
  std::function<bool(const ItemEventData&)> refuse_item;
  std::function<bool(const IMenuEvent&)> refuse_menu;
  std::function<void(const ItemEventData&)> on_item;

  // The event is recorded first, then on_item runs, then the refusal is asked. So a handler that
  // throws or closes the form still leaves its event in the log. The data is copied, which lets
  // tests read it after the event has passed.
  void OnItemEvent(const std::string&, const IItemEvent& event, bool& bubble) override {
    const ItemEventData& d = event.Data();
    items.push_back(d);
    std::string line =
        std::string(EventTypeName(d.event_type)) + (d.before_action ? " B " : " A ") + d.item_uid;
    // A cell is added as column/row, as in "et_KEY_DOWN B mxLines cAmount/2". An empty column with
    // row -1 means that no cell is concerned.
    if (!d.col_uid.empty() || d.row != -1) line += " " + d.col_uid + "/" + std::to_string(d.row);
    // Events without an item name their form instead, as in "et_FORM_LOAD B RULES".
    if (d.item_uid.empty()) line += d.form_uid;
    lines.push_back(line);
    if (on_item) on_item(d);
    if (d.before_action && refuse_item && refuse_item(d)) bubble = false;
  }
  void OnMenuEvent(const IMenuEvent& event, bool& bubble) override {
    lines.push_back(std::string("MENU ") + (event.BeforeAction() ? "B " : "A ") + event.MenuUID());
    if (event.BeforeAction() && refuse_menu && refuse_menu(event)) bubble = false;
  }
  void OnFormDataEvent(const IFormDataEvent& event, bool&) override {
    lines.push_back(std::string("DATA ") + std::to_string(event.EventType()) +
                    (event.BeforeAction() ? " B" : " A"));
  }
  void OnRightClickEvent(const IContextMenuInfo& event, bool&) override {
    lines.push_back(std::string("RIGHT ") + (event.BeforeAction() ? "B " : "A ") + event.ItemUID());
  }
  void OnAppEvent(BoAppEventTypes type) override { app_events.push_back(type); }

  // The lines of one event type.
  std::vector<std::string> Of(const std::string& prefix) const {
    std::vector<std::string> found;
    // rfind with position 0 matches at the start of the line only, so "et_VALIDATE" finds both the
    // before and the after lines.
    for (const auto& line : lines)
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }
};

class UiTest : public ::testing::Test {
 protected:
  UiTest() : app(IApplication::Create()), input(*app) { app->SetEventListener(&listener); }
  // The listener is a member declared after app and is destroyed before it, so it is taken off
  // first; events raised while the application goes down would otherwise reach a dead object.
  ~UiTest() override { app->SetEventListener(nullptr); }

  // Both lists are emptied after loading so that tests count from their own first action.
  // app_events is kept.
  IFormPtr OpenRules() {
    auto form = input.OpenXml(ReadTestForm("ui_rules.xml"));
    listener.lines.clear();
    listener.items.clear();
    return form;
  }
  IItemPtr Item(const std::string& uid) { return app->Forms().Item("RULES")->Items().Item(uid); }
  IMatrixPtr Matrix() { return Item("mxLines")->AsMatrix(); }
  std::string Source(const std::string& uid) {
    return app->Forms().Item("RULES")->DataSources().UserDataSources().Item(uid)->Value();
  }

  // The order of declaration matters: input is built from *app, so app must come first.
  std::shared_ptr<IApplication> app;
  UserInput input;
  RecordingListener listener;
};

}  // namespace hostui_test
