// The host's event rules, one behaviour per test, on the engine's C++ interface.
#include "ui_fixture.h"

namespace hostui_test {
namespace {

using Lines = std::vector<std::string>;

class UiEventsTest : public UiTest {};

// OpenRules empties the listener once the form is up, so the expected list starts at the click and
// holds no load or activate lines.
TEST_F(UiEventsTest, ClickRaisesBeforeAndAfterAroundTheHostAction) {
  auto form = OpenRules();
  EXPECT_TRUE(input.Click("RULES", "foTwo"));
  EXPECT_EQ(listener.lines, (Lines{"et_GOT_FOCUS A foTwo", "et_CLICK B foTwo", "et_CLICK A foTwo",
                                   "et_ITEM_PRESSED B foTwo", "et_ITEM_PRESSED A foTwo"}));
  EXPECT_EQ(form->PaneLevel(), 2);  // the host acted between the two item-pressed events
  // Index 3 is the before event of the press: focus is 0, the click pair 1 and 2. The form is
  // still in OK mode there, as a folder click does not switch it.
  EXPECT_EQ(listener.items[3].form_mode, fm_OK_MODE);
}

TEST_F(UiEventsTest, ClearedBubbleInBeforeStopsTheActionAndTheAfterEvent) {
  auto form = OpenRules();
  // The lambda need not test before_action, because the listener asks refuse_item for before
  // events alone. Returning true clears the bubble, the click on button 2 reports false, and the
  // form stays open.
  listener.refuse_item = [](const ItemEventData& d) { return d.event_type == et_ITEM_PRESSED; };
  EXPECT_FALSE(input.Click("RULES", "2"));
  EXPECT_EQ(listener.lines,
            (Lines{"et_GOT_FOCUS A 2", "et_CLICK B 2", "et_CLICK A 2", "et_ITEM_PRESSED B 2"}));
  EXPECT_TRUE(form->IsOpen());

  listener.lines.clear();
  // This refuses one step earlier, at the click itself. No item-pressed pair may follow, so the
  // folder is neither selected nor shows its pane. Only the last line is compared, which leaves
  // open what the focus change recorded before it.
  listener.refuse_item = [](const ItemEventData& d) { return d.event_type == et_CLICK; };
  EXPECT_FALSE(input.Click("RULES", "foTwo"));
  EXPECT_EQ(listener.lines.back(), "et_CLICK B foTwo");
  EXPECT_EQ(form->PaneLevel(), 1);
  EXPECT_FALSE(Item("foTwo")->AsFolder()->Selected());
}

TEST_F(UiEventsTest, ClickByCodeRaisesTheEventsOfAUserClick) {
  OpenRules();
  input.Click("RULES", "foTwo");
  // The lines are copied before Close, which records lines of its own, and before the second
  // OpenRules, which empties the list. The form has to be closed in between because a uid that is
  // in use cannot be opened again.
  Lines by_user = listener.lines;
  app->Forms().Item("RULES")->Close();

  OpenRules();
  // Item::Click goes past UserInput, yet the whole recorded list must match that of the user's
  // click, focus event included, and the host must show pane 2 as well.
  Item("foTwo")->Click();
  EXPECT_EQ(listener.lines, by_user);
  EXPECT_EQ(app->Forms().Item("RULES")->PaneLevel(), 2);
}

TEST_F(UiEventsTest, ClickByCodeOnAnInvisibleOrDisabledItemThrows) {
  OpenRules();
  // There are two separate reasons to throw: btnGo is disabled, and edOnTwo is not on the visible
  // pane. The empty log at the end shows that the check comes before a focus or click event is
  // raised.
  Item("btnGo")->SetEnabled(false);
  EXPECT_THROW(Item("btnGo")->Click(), _com_error);
  EXPECT_THROW(Item("edOnTwo")->Click(), _com_error);  // on pane 2 while pane 1 shows
  EXPECT_TRUE(listener.lines.empty());
}

// Shared by the typing test and the button-one test. A negative mode_after is no mode: the
// button-one test uses -1 to say that the form is expected to close.
struct ModeCase {
  const char* item;
  int mode_before;
  int mode_after;
};

TEST_F(UiEventsTest, TypingIntoABoundItemInOkModeSwitchesToUpdateMode) {
  const ModeCase cases[] = {
      {"edName", fm_OK_MODE, fm_UPDATE_MODE},  // bound
      {"edFree", fm_OK_MODE, fm_OK_MODE},      // not bound
      {"edFixed", fm_OK_MODE, fm_OK_MODE},     // bound, does not affect the mode
      {"edName", fm_ADD_MODE, fm_ADD_MODE},   {"edName", fm_FIND_MODE, fm_FIND_MODE},
  };
  for (const ModeCase& c : cases) {
    auto form = OpenRules();
    form->SetMode(c.mode_before);
    // One text serves all rows, so it must also suit edFixed, whose source dsDate takes only
    // dates. Hence a day written as yyyymmdd and not plain letters.
    EXPECT_TRUE(input.Type("RULES", c.item, "20240131"));
    EXPECT_EQ(form->Mode(), c.mode_after) << c.item << " from mode " << c.mode_before;
    // Each round opens the same form uid again, which would be refused while the form of the round
    // before is still open.
    form->Close();
  }
}

TEST_F(UiEventsTest, ModeSwitchHappensBetweenTheKeyEventsAndOnlyOnAChange) {
  auto form = OpenRules();
  input.Type("RULES", "edName", "abc");
  // A copy, so the indexes keep pointing at the first typing even though the second Type call
  // below adds more events. Index 0 is the focus event, 1 the before and 2 the after event of the
  // key.
  auto keys = listener.items;
  // ASSERT ends the test here if events are missing; going on would read past the end of the
  // vector.
  ASSERT_GE(keys.size(), 3u);
  EXPECT_EQ(keys[1].event_type, et_KEY_DOWN);
  EXPECT_EQ(keys[1].form_mode, fm_OK_MODE);
  // The mode recorded in the after event is already update while the before event still had OK, so
  // the host switches between the two. A handler of the before event therefore sees the old mode.
  EXPECT_EQ(keys[2].form_mode, fm_UPDATE_MODE);
  EXPECT_EQ(keys[1].char_pressed, 'a');
  EXPECT_EQ(Source("dsName"), "abc");

  form->SetMode(fm_OK_MODE);
  // The mode is set back to OK first, so a switch caused by retyping the same text would show. The
  // rule depends on the value changing, not on a key being pressed.
  input.Type("RULES", "edName", "abc");  // same text: nothing changes
  EXPECT_EQ(form->Mode(), fm_OK_MODE);
}

TEST_F(UiEventsTest, OtherUserChangesOfBoundItemsAlsoSwitchToUpdateMode) {
  // The actions are kept as functions so that each runs on a newly opened form in OK mode. On one
  // shared form the first action would already have set update mode and hidden a failure of the
  // others.
  const std::vector<std::function<void(UserInput&)>> actions = {
      [](UserInput& in) { in.SelectCombo("RULES", "coKind", "GL"); },
      [](UserInput& in) { in.SetChecked("RULES", "chFlag", true); },
      [](UserInput& in) { in.Click("RULES", "op2"); },
  };
  for (const auto& action : actions) {
    auto form = OpenRules();
    action(input);
    EXPECT_EQ(form->Mode(), fm_UPDATE_MODE);
    form->Close();
  }
  auto form = OpenRules();
  input.Click("RULES", "foTwo");  // a folder's source changes, the mode does not
  EXPECT_EQ(form->Mode(), fm_OK_MODE);
}

TEST_F(UiEventsTest, ItemEventsCarryFormItemCellCharacterAndFlags) {
  auto form = OpenRules();
  // Two rows are added and rows count from 1, so row 2 is the last one. Typing goes into it, and
  // the key press that follows is the Tab character, 9.
  Matrix()->AddRow(2);
  input.TypeCell("RULES", "mxLines", "cAmount", 2, "12");
  input.PressKeyInCell("RULES", "mxLines", "cAmount", 2, 9);

  const ItemEventData& got = listener.items[0];
  EXPECT_EQ(got.event_type, et_GOT_FOCUS);
  // The focus event is marked as inner and the key event below is not: the focus moved as a result
  // of the typing, while the key is the user's own act.
  EXPECT_TRUE(got.inner_event);
  const ItemEventData& key = listener.items[1];
  EXPECT_EQ(key.event_type, et_KEY_DOWN);
  EXPECT_TRUE(key.before_action);
  EXPECT_EQ(key.form_uid, "RULES");
  EXPECT_EQ(key.form_type_ex, "TEST_RULES");
  EXPECT_EQ(key.form_type_count, 1);
  EXPECT_EQ(key.item_uid, "mxLines");
  EXPECT_EQ(key.col_uid, "cAmount");
  EXPECT_EQ(key.row, 2);
  EXPECT_EQ(key.char_pressed, '1');
  EXPECT_FALSE(key.inner_event);
  // item_changed describes the moment of the event. In the before event the text is not in the
  // cell yet, in the after event it is, so the flag goes from false to true within one pair.
  EXPECT_FALSE(key.item_changed);
  EXPECT_TRUE(listener.items[2].item_changed);  // after the text went in

  // Tab in a changed cell validates between the two key-down events. The cursor leaves only after
  // the key's after event, to the next column of the same row. A refusal of either before event
  // can thus still keep the cursor where it is.
  Lines expected_tail = {"et_KEY_DOWN B mxLines cAmount/2",   "et_VALIDATE B mxLines cAmount/2",
                         "et_VALIDATE A mxLines cAmount/2",   "et_KEY_DOWN A mxLines cAmount/2",
                         "et_LOST_FOCUS A mxLines cAmount/2", "et_GOT_FOCUS A mxLines cDone/2"};
  // Tab records six lines here: two for the key, two for the validation and two for the focus.
  // Taking them from the end skips the lines of the typing before it.
  Lines tail(listener.lines.end() - 6, listener.lines.end());
  EXPECT_EQ(tail, expected_tail);
  // Each item event adds one entry to lines and one to items, so the sixth entry from the end is
  // the same event in both: the before event of the Tab key.
  EXPECT_EQ(listener.items[listener.items.size() - 6].char_pressed, 9);
  EXPECT_EQ(Matrix()->CellValue("cAmount", 2), "12");
}

TEST_F(UiEventsTest, LeavingAChangedItemValidatesItAndARefusalKeepsCursorAndText) {
  auto form = OpenRules();
  input.Type("RULES", "edName", "bad");
  listener.lines.clear();
  listener.refuse_item = [](const ItemEventData& d) { return d.event_type == et_VALIDATE; };
  EXPECT_FALSE(input.Click("RULES", "edFree"));
  // Leaving comes first: the old item is validated before the new one receives a focus or click
  // event. When that is refused, nothing is recorded for edFree, and the typed text stays in the
  // source without being rolled back.
  EXPECT_EQ(listener.lines, (Lines{"et_VALIDATE B edName"}));
  EXPECT_EQ(form->FocusedItem(), "edName");
  EXPECT_EQ(Source("dsName"), "bad");
  // The items list was not emptied along with the lines, but its last entry is still the refused
  // validation.
  EXPECT_TRUE(listener.items.back().inner_event);
  EXPECT_TRUE(listener.items.back().item_changed);

  listener.lines.clear();
  // Assigning nullptr empties the function, and the listener skips an empty one. The same click
  // now runs through: validation, lost focus, got focus, then the click pair.
  listener.refuse_item = nullptr;
  EXPECT_TRUE(input.Click("RULES", "edFree"));
  EXPECT_EQ(listener.lines,
            (Lines{"et_VALIDATE B edName", "et_VALIDATE A edName", "et_LOST_FOCUS A edName",
                   "et_GOT_FOCUS A edFree", "et_CLICK B edFree", "et_CLICK A edFree"}));

  listener.lines.clear();
  input.Click("RULES", "edName");  // edFree was not changed: no validation
  // The cursor does leave edFree, so the lost-focus event comes, but without validation. Moving
  // the cursor and checking a value are separate steps, and the second needs a change.
  EXPECT_EQ(listener.Of("et_VALIDATE").size(), 0u);
  EXPECT_EQ(listener.Of("et_LOST_FOCUS"), (Lines{"et_LOST_FOCUS A edFree"}));
}

TEST_F(UiEventsTest, TabValidatesAndMovesOnEnterValidatesAndStays) {
  auto form = OpenRules();
  input.Type("RULES", "edName", "x");
  listener.lines.clear();
  EXPECT_TRUE(input.PressKey("RULES", "edName", 9));
  // Same order as in a matrix cell: the validation sits inside the key pair and the focus moves
  // after it, here to coKind, the next item.
  EXPECT_EQ(listener.lines,
            (Lines{"et_KEY_DOWN B edName", "et_VALIDATE B edName", "et_VALIDATE A edName",
                   "et_KEY_DOWN A edName", "et_LOST_FOCUS A edName", "et_GOT_FOCUS A coKind"}));
  EXPECT_EQ(form->FocusedItem(), "coKind");

  input.Type("RULES", "edFree", "y");
  listener.lines.clear();
  listener.refuse_item = [](const ItemEventData& d) { return d.event_type == et_VALIDATE; };
  // Enter is character 13. The refused validation ends the key as well: its after event does not
  // come, the call reports false and the cursor stays in edFree.
  EXPECT_FALSE(input.PressKey("RULES", "edFree", 13));
  EXPECT_EQ(listener.lines, (Lines{"et_KEY_DOWN B edFree", "et_VALIDATE B edFree"}));
  EXPECT_EQ(form->FocusedItem(), "edFree");
}

TEST_F(UiEventsTest, ComboSelectionRaisesComboSelectAndACancelKeepsTheValue) {
  OpenRules();
  EXPECT_TRUE(input.SelectCombo("RULES", "coKind", "GL"));
  EXPECT_EQ(listener.Of("et_COMBO_SELECT"),
            (Lines{"et_COMBO_SELECT B coKind", "et_COMBO_SELECT A coKind"}));
  EXPECT_EQ(Source("dsKind"), "GL");
  // The source holds the value GL while the item displays its description, because coKind is set
  // to show descriptions.
  EXPECT_EQ(Item("coKind")->DisplayValue(), "G/L Account");

  listener.refuse_item = [](const ItemEventData& d) { return d.event_type == et_COMBO_SELECT; };
  // FA is in the list, so only the handler's refusal can keep GL. That is an ordinary outcome and
  // returns false. XX is not in the list, which makes the call itself wrong, so it throws.
  EXPECT_FALSE(input.SelectCombo("RULES", "coKind", "FA"));
  EXPECT_EQ(Source("dsKind"), "GL");
  EXPECT_THROW(input.SelectCombo("RULES", "coKind", "XX"), _com_error);
}

TEST_F(UiEventsTest, LinksRaiseLinkPressedAndTheHostFollowsItsObjectTypes) {
  OpenRules();
  // The code is put into dsCode before the row is added. The link pressed in row 1 then has 1000
  // as its key and object type 1, the type set on column cCode.
  app->Forms().Item("RULES")->DataSources().UserDataSources().Item("dsCode")->SetValue("1000");
  Matrix()->AddRow();
  EXPECT_TRUE(input.PressLink("RULES", "mxLines", "cCode", 1));
  EXPECT_EQ(listener.lines, (Lines{"et_MATRIX_LINK_PRESSED B mxLines cCode/1",
                                   "et_MATRIX_LINK_PRESSED A mxLines cCode/1"}));
  EXPECT_EQ(app->LastLinkFollowed().object_type, 1);
  EXPECT_EQ(app->LastLinkFollowed().key, "1000");
  EXPECT_THROW(input.PressLink("RULES", "mxLines", "cAmount", 1), _com_error);

  // For a link button the key is the text of the field beside it, so the name is typed first. The
  // object type 2 comes from the button itself.
  input.Type("RULES", "edName", "V100");
  EXPECT_TRUE(input.Click("RULES", "lkName"));  // link button beside the name: partners
  EXPECT_EQ(app->LastLinkFollowed().object_type, 2);
  EXPECT_EQ(app->LastLinkFollowed().key, "V100");
}

TEST_F(UiEventsTest, FormEventsOnOpenActivateResizeKeyAndClose) {
  // Opened without OpenRules, which would empty the log and lose the events under test. Form 169
  // is active at the start, so it is deactivated before the new form is activated.
  input.OpenXml(ReadTestForm("ui_rules.xml"));
  EXPECT_EQ(listener.lines, (Lines{"et_FORM_LOAD B RULES", "et_FORM_LOAD A RULES",
                                   "et_FORM_DEACTIVATE A 169", "et_FORM_ACTIVATE A RULES"}));
  listener.lines.clear();
  input.ResizeForm("RULES", 600, 450);
  input.FormKeyDown("RULES", 27);
  // A resize is reported only afterwards and so cannot be refused, whereas a key on the form has a
  // before event.
  EXPECT_EQ(listener.lines, (Lines{"et_FORM_RESIZE A RULES", "et_FORM_KEY_DOWN B RULES",
                                   "et_FORM_KEY_DOWN A RULES"}));
  EXPECT_EQ(app->Forms().Item("RULES")->Width(), 600);

  listener.lines.clear();
  listener.refuse_item = [](const ItemEventData& d) { return d.event_type == et_FORM_CLOSE; };
  EXPECT_FALSE(input.CloseForm("RULES"));
  EXPECT_TRUE(app->Forms().Find("RULES"));
  listener.refuse_item = nullptr;
  // Emptied again because the refused attempt has left its own before line. In the full sequence
  // et_FORM_UNLOAD has no before event: once the close pair has passed, the form goes, and 169
  // becomes active again.
  listener.lines.clear();
  EXPECT_TRUE(input.CloseForm("RULES"));
  EXPECT_EQ(listener.lines, (Lines{"et_FORM_CLOSE B RULES", "et_FORM_CLOSE A RULES",
                                   "et_FORM_UNLOAD A RULES", "et_FORM_ACTIVATE A 169"}));
  EXPECT_FALSE(app->Forms().Find("RULES"));
  EXPECT_EQ(app->ActiveForm()->UniqueID(), "169");
}

TEST_F(UiEventsTest, RefusedFormLoadLeavesNoForm) {
  listener.refuse_item = [](const ItemEventData& d) { return d.event_type == et_FORM_LOAD; };
  // The same refusal shows in two ways. Opening by input returns a null form, while AddFromXml
  // called from code throws with E_ABORT, so a caller in code cannot go on with a form that does
  // not exist.
  EXPECT_EQ(input.OpenXml(ReadTestForm("ui_rules.xml")), nullptr);
  EXPECT_FALSE(app->Forms().Find("RULES"));
  try {
    app->Forms().AddFromXml(ReadTestForm("ui_rules.xml"));
    FAIL() << "no error";
  } catch (const _com_error& error) {
    EXPECT_EQ(error.Error(), E_ABORT);
  }
}

TEST_F(UiEventsTest, ActivationSendsDeactivateToTheOldForm) {
  OpenRules();
  input.ActivateForm("169");
  EXPECT_EQ(listener.lines, (Lines{"et_FORM_DEACTIVATE A RULES", "et_FORM_ACTIVATE A 169"}));
  // Activation by the user is no inner event, unlike the focus change that comes with typing or
  // clicking.
  EXPECT_FALSE(listener.items[0].inner_event);
  EXPECT_EQ(app->ActiveForm()->UniqueID(), "169");
}

TEST_F(UiEventsTest, CodeCloseCannotBeRefused) {
  auto form = OpenRules();
  listener.refuse_item = [](const ItemEventData& d) { return d.event_type == et_FORM_CLOSE; };
  // The refusal is in place, but Close called by code goes through regardless. The form pointer
  // can still be asked whether it is open, while a lookup by uid, as in Item, throws from now on.
  form->Close();
  EXPECT_FALSE(form->IsOpen());
  EXPECT_THROW(Item("1"), _com_error);
}

TEST_F(UiEventsTest, ButtonTwoClosesTheFormAfterItsItemPressedEvents) {
  auto form = OpenRules();
  // Button 2 closes even from update mode, where button 1 would save and leave the form open. The
  // close events follow the complete item-pressed pair and are not nested inside it.
  form->SetMode(fm_UPDATE_MODE);
  EXPECT_TRUE(input.Click("RULES", "2"));
  Lines tail(listener.lines.end() - 6, listener.lines.end());
  EXPECT_EQ(tail,
            (Lines{"et_ITEM_PRESSED B 2", "et_ITEM_PRESSED A 2", "et_FORM_CLOSE B RULES",
                   "et_FORM_CLOSE A RULES", "et_FORM_UNLOAD A RULES", "et_FORM_ACTIVATE A 169"}));
  EXPECT_FALSE(form->IsOpen());
}

TEST_F(UiEventsTest, ButtonOneActsByMode) {
  const ModeCase cases[] = {
      {"1", fm_OK_MODE, -1},  // closes
      {"1", fm_UPDATE_MODE, fm_OK_MODE},
      {"1", fm_ADD_MODE, fm_ADD_MODE},
      {"1", fm_FIND_MODE, fm_FIND_MODE},
  };
  for (const ModeCase& c : cases) {
    auto form = OpenRules();
    form->SetMode(c.mode_before);
    // The value -2 is neither a mode nor the -1 of the table, so an after event that never came
    // would fail the comparison in each row.
    int after_mode = -2;
    // The handler notes the mode in the after event. In the update row it must already be OK: the
    // host does its work between the two events and does not wait for the second.
    listener.on_item = [&](const ItemEventData& d) {
      if (d.event_type == et_ITEM_PRESSED && !d.before_action) after_mode = d.form_mode;
    };
    EXPECT_TRUE(input.Click("RULES", "1"));
    if (c.mode_after < 0) {
      EXPECT_FALSE(form->IsOpen());
      EXPECT_EQ(after_mode, fm_OK_MODE);  // the after event still sees the open form
    } else {
      ASSERT_TRUE(form->IsOpen()) << "mode " << c.mode_before;
      EXPECT_EQ(form->Mode(), c.mode_after);
      EXPECT_EQ(after_mode, c.mode_after);
      form->Close();
    }
    // The handler refers to after_mode, which ends with this round, so it is taken off before the
    // next round opens a form and raises events.
    listener.on_item = nullptr;
  }
}

TEST_F(UiEventsTest, FindAndAddMenusSwitchTheModeAfterTheBeforeEvent) {
  auto form = OpenRules();
  int mode_in_before = -1;
  // Used here as a probe, not to refuse: it notes the mode and returns false, so the menu goes on.
  // OK in the before event and find afterwards place the switch between the two.
  listener.refuse_menu = [&](const IMenuEvent&) {
    mode_in_before = form->Mode();
    return false;
  };
  EXPECT_TRUE(input.ActivateMenu("1281"));
  EXPECT_EQ(mode_in_before, fm_OK_MODE);
  EXPECT_EQ(form->Mode(), fm_FIND_MODE);
  EXPECT_EQ(listener.lines, (Lines{"MENU B 1281", "MENU A 1281"}));

  EXPECT_THROW(input.ActivateMenu("1282"), _com_error);  // disabled by the form's XML
  // Enabling by code overrides what the XML set, and the same menu that threw above now runs.
  form->EnableMenu("1282", true);
  EXPECT_TRUE(input.ActivateMenu("1282"));
  EXPECT_EQ(form->Mode(), fm_ADD_MODE);

  listener.refuse_menu = [](const IMenuEvent&) { return true; };
  listener.lines.clear();
  // The form stands in add mode from the step before. A refused 1281 must leave it there and
  // record no after line.
  EXPECT_FALSE(input.ActivateMenu("1281"));
  EXPECT_EQ(form->Mode(), fm_ADD_MODE);
  EXPECT_EQ(listener.lines, (Lines{"MENU B 1281"}));
}

TEST_F(UiEventsTest, NavigationAndRowMenusReachTheListenerOnly) {
  auto form = OpenRules();
  // The host does nothing of its own for these menus: it raises the pair and leaves the mode
  // alone, so what they do is up to the listener.
  for (const char* menu : {"1288", "1292", "1293"}) EXPECT_TRUE(input.ActivateMenu(menu));
  EXPECT_EQ(listener.lines, (Lines{"MENU B 1288", "MENU A 1288", "MENU B 1292", "MENU A 1292",
                                   "MENU B 1293", "MENU A 1293"}));
  EXPECT_EQ(form->Mode(), fm_OK_MODE);
  EXPECT_THROW(input.ActivateMenu("1289"), _com_error);  // not enabled on this form
  EXPECT_THROW(input.ActivateMenu("1280"), _com_error);  // a pop-up
  EXPECT_THROW(input.ActivateMenu("nope"), _com_error);
}

TEST_F(UiEventsTest, EventsOfAnOwnerCarryTheModalChildFlag) {
  auto owner = OpenRules();
  // The list opens while RULES is active and becomes its modal child. The order matters: the owner
  // has to be open first.
  auto list = input.OpenXml(ReadTestForm("ui_list.xml"));
  EXPECT_EQ(app->ActiveForm(), list);
  EXPECT_TRUE(owner->HasModalChild());
  // The user can neither act on the owner nor activate it; code still can.
  listener.items.clear();
  EXPECT_THROW(input.Click("RULES", "btnGo"), _com_error);
  EXPECT_THROW(input.Type("RULES", "edName", "x"), _com_error);
  EXPECT_THROW(input.ActivateForm("RULES"), _com_error);
  EXPECT_THROW(input.CloseForm("RULES"), _com_error);
  // Blocked input is turned away before anything is raised, so handlers of the owner do not hear
  // of the four attempts.
  EXPECT_TRUE(listener.items.empty());
  EXPECT_EQ(app->ActiveForm(), list);
  owner->Items().Item("btnGo")->Click();
  // Without this check an empty list would let the loop below pass without having tested the flag.
  ASSERT_FALSE(listener.items.empty());
  for (const auto& event : listener.items) EXPECT_TRUE(event.modal_child_open);

  input.Click("LIST", "2");  // the list closes; its owner is active again
  EXPECT_FALSE(list->IsOpen());
  EXPECT_EQ(app->ActiveForm(), owner);
  listener.items.clear();
  input.Click("RULES", "btnGo");
  for (const auto& event : listener.items) EXPECT_FALSE(event.modal_child_open);

  input.OpenXml(ReadTestForm("ui_list.xml"));
  owner->Close();  // closing the owner closes its list first
  EXPECT_FALSE(app->Forms().Find("LIST"));
}

// A handler may close its own form in any event; the host then acts no further on it.
TEST_F(UiEventsTest, AFormClosedByItsOwnHandlerIsLeftAlone) {
  // The first two fields name the event in which the handler closes the form, and action is the
  // user's act that raises it.
  struct Case {
    BoEventTypes type;
    bool before;
    std::function<bool(UserInput&)> action;
  };
  const Case cases[] = {
      {et_ITEM_PRESSED, true, [](UserInput& in) { return in.Click("RULES", "foTwo"); }},
      {et_ITEM_PRESSED, true, [](UserInput& in) { return in.Click("RULES", "chFlag"); }},
      {et_CLICK, true, [](UserInput& in) { return in.Click("RULES", "op2"); }},
      {et_KEY_DOWN, true, [](UserInput& in) { return in.Type("RULES", "edName", "x"); }},
      {et_COMBO_SELECT, true,
       [](UserInput& in) { return in.SelectCombo("RULES", "coKind", "GL"); }},
      {et_GOT_FOCUS, false, [](UserInput& in) { return in.Type("RULES", "edName", "x"); }},
      {et_ITEM_PRESSED, false, [](UserInput& in) { return in.Click("RULES", "1"); }},
  };
  for (const Case& c : cases) {
    auto form = OpenRules();
    // Close raises events too, and they come back to this same handler. The IsOpen test keeps it
    // from closing a form that is already closed.
    listener.on_item = [&](const ItemEventData& d) {
      if (d.event_type == c.type && d.before_action == c.before && form->IsOpen()) form->Close();
    };
    // It starts as true, so an action that throws cannot pass for one that reported false. The
    // result is checked for before events only; for after events it is left open.
    bool went_on = true;
    EXPECT_NO_THROW(went_on = c.action(input)) << EventTypeName(c.type);
    EXPECT_FALSE(form->IsOpen());
    if (c.before) {
      EXPECT_FALSE(went_on) << EventTypeName(c.type);
    }
    // The mode can still be read after the close. Update mode here would mean that the host had
    // gone on to put a value into the closed form.
    EXPECT_EQ(form->Mode(), fm_OK_MODE) << EventTypeName(c.type);
    EXPECT_EQ(listener.Of("et_FORM_UNLOAD").size(), 1u) << EventTypeName(c.type);
    EXPECT_EQ(app->ActiveForm()->UniqueID(), "169");
    listener.on_item = nullptr;
    listener.lines.clear();
  }
}

// A handler that closes the form again while it is closing does not start a second close.
TEST_F(UiEventsTest, ClosingAgainFromTheCloseEventsClosesOnce) {
  for (BoEventTypes type : {et_FORM_CLOSE, et_FORM_UNLOAD}) {
    auto form = OpenRules();
    listener.on_item = [&](const ItemEventData& d) {
      // The handler closes the form again only if it still reports itself open at that moment.
      // Either way there must be one close pair and one unload for each CloseForm.
      if (d.event_type == type && !d.before_action && form->IsOpen()) form->Close();
    };
    EXPECT_TRUE(input.CloseForm("RULES"));
    EXPECT_FALSE(form->IsOpen());
    EXPECT_EQ(listener.Of("et_FORM_CLOSE"),
              (Lines{"et_FORM_CLOSE B RULES", "et_FORM_CLOSE A RULES"}));
    EXPECT_EQ(listener.Of("et_FORM_UNLOAD").size(), 1u);
    listener.on_item = nullptr;
    listener.lines.clear();
  }
  // The host client shuts down from a close event: every form closes once.
  auto form = OpenRules();
  listener.on_item = [&](const ItemEventData& d) {
    // Shutdown runs while RULES is in the middle of closing. The two unload lines belong to RULES
    // and to form 169: RULES must not be unloaded a second time, and 169 must not be left behind.
    if (d.event_type == et_FORM_CLOSE && !d.before_action) app->Shutdown();
  };
  EXPECT_TRUE(input.CloseForm("RULES"));
  EXPECT_EQ(app->Forms().Count(), 0);
  EXPECT_EQ(listener.Of("et_FORM_UNLOAD").size(), 2u);
  EXPECT_EQ(listener.app_events, (std::vector<BoAppEventTypes>{aet_ShutDown}));
}

TEST_F(UiEventsTest, AListenerExceptionCountsAsGoOn) {
  OpenRules();
  // The listener records the line before it calls on_item, so the event is in the log although the
  // handler throws. The host keeps the text of the exception and treats the event as not refused.
  listener.on_item = [](const ItemEventData& d) {
    if (d.event_type == et_ITEM_PRESSED && d.before_action) throw _com_error(E_FAIL, "boom");
  };
  EXPECT_TRUE(input.Click("RULES", "foTwo"));
  EXPECT_EQ(listener.lines.back(), "et_ITEM_PRESSED A foTwo");
  EXPECT_EQ(app->Rules().LastListenerError(), "boom");
}

TEST_F(UiEventsTest, FormDataEventsComeAroundSavingAFormWithDatabaseSources) {
  // The form is as small as the test allows: one database source, to which the data events are
  // tied, and button 1 to start the saving.
  auto form = input.OpenXml(
      R"(<form uid="DB" FormType="T" mode="3"><datasources><dbdatasources><action type="add">
           <datasource tablename="OPRJ"/></action></dbdatasources></datasources>
         <items><action type="add"><item uid="1" type="4"/></action></items></form>)");
  listener.lines.clear();
  input.Click("DB", "1");
  EXPECT_EQ(listener.Of("DATA"), (Lines{"DATA 34 B", "DATA 34 A"}));
  form->SetMode(fm_UPDATE_MODE);
  listener.lines.clear();
  input.Click("DB", "1");
  // The event number follows the mode in which button 1 is pressed: the pair is 34 when pressed in
  // the mode the XML sets, and 35 in update mode. After the update the form is back in OK mode.
  EXPECT_EQ(listener.Of("DATA"), (Lines{"DATA 35 B", "DATA 35 A"}));
  EXPECT_EQ(form->Mode(), fm_OK_MODE);
}

TEST_F(UiEventsTest, APaneComboSetsThePaneLevel) {
  auto form = input.OpenXml(
      R"(<form uid="PC" FormType="T" pane="1"><items><action type="add">
           <item uid="pc" type="104" disp_desc="1"><specific><ValidValues><action type="add">
             <ValidValue value="1" description="Masterdata"/><ValidValue value="3" description="Run"/>
           </action></ValidValues></specific></item></action></items></form>)");
  // The combo is not bound to a source. Choosing value 3 makes 3 the pane level, and disp_desc
  // makes the item show Run instead of the number.
  EXPECT_TRUE(input.SelectCombo("PC", "pc", "3"));
  EXPECT_EQ(form->PaneLevel(), 3);
  EXPECT_EQ(form->Items().Item("pc")->DisplayValue(), "Run");
}

TEST_F(UiEventsTest, RightClickRaisesItsPair) {
  OpenRules();
  EXPECT_TRUE(input.RightClick("RULES", "edName"));
  // The pair comes through OnRightClickEvent and is all that is recorded: a right click raises no
  // focus or click event.
  EXPECT_EQ(listener.lines, (Lines{"RIGHT B edName", "RIGHT A edName"}));
}

TEST_F(UiEventsTest, MatrixClicksSelectRowsAndTheTitleRowIsRowZero) {
  OpenRules();
  Matrix()->AddRow(3);
  EXPECT_TRUE(input.ClickCell("RULES", "mxLines", "cFree", 2));
  EXPECT_TRUE(Matrix()->IsRowSelected(2));
  // The search begins after the given row, so starting from 0 takes in row 1 and finds 2.
  EXPECT_EQ(Matrix()->GetNextSelectedRow(0, 1), 2);

  listener.lines.clear();
  // A click on the title raises the click pair with row 0 but selects nothing, so row 2 stays
  // selected.
  input.ClickCell("RULES", "mxLines", "cAmount", 0);
  EXPECT_EQ(listener.lines,
            (Lines{"et_CLICK B mxLines cAmount/0", "et_CLICK A mxLines cAmount/0"}));
  EXPECT_EQ(Matrix()->SelectedRows(), (std::vector<int>{2}));

  listener.lines.clear();
  EXPECT_TRUE(input.SelectRow("RULES", "mxLines", 3));
  // Selecting by the row header reports column 0. In this matrix it replaces the selection: row 3
  // instead of row 2, not both. Row 4 does not exist and throws.
  EXPECT_EQ(listener.lines, (Lines{"et_CLICK B mxLines 0/3", "et_CLICK A mxLines 0/3"}));
  EXPECT_EQ(Matrix()->SelectedRows(), (std::vector<int>{3}));
  EXPECT_THROW(input.SelectRow("RULES", "mxLines", 4), _com_error);
}

TEST_F(UiEventsTest, CheckBoxCellsAndOptionButtonsTheirValues) {
  OpenRules();
  Matrix()->AddRow();
  EXPECT_TRUE(input.SetCellChecked("RULES", "mxLines", "cDone", 1, true));
  EXPECT_EQ(Matrix()->CellValue("cDone", 1), "Y");
  // Two lines are one before and one after event: ticking a cell counts as a single press.
  EXPECT_EQ(listener.Of("et_ITEM_PRESSED").size(), 2u);
  EXPECT_TRUE(input.SetChecked("RULES", "chFlag", true));
  EXPECT_EQ(Source("dsFlag"), "Y");
  input.Click("RULES", "op2");
  // Both option buttons write to the one source dsOpt, 2 for op2 and 1 for op1. Choosing one
  // therefore clears the other.
  EXPECT_EQ(Source("dsOpt"), "2");
  EXPECT_TRUE(Item("op2")->AsOptionButton()->Selected());
  input.Click("RULES", "op1");
  EXPECT_EQ(Source("dsOpt"), "1");
  EXPECT_FALSE(Item("op2")->AsOptionButton()->Selected());
}

TEST_F(UiEventsTest, FoldersSelectOneOfTheirGroupAndShowTheirPane) {
  auto form = OpenRules();
  EXPECT_TRUE(Item("foOne")->AsFolder()->Selected());
  EXPECT_TRUE(Item("mxLines")->IsShown());
  input.Click("RULES", "foTwo");
  EXPECT_FALSE(Item("foOne")->AsFolder()->Selected());
  // Unlike the option buttons, each folder has a source of its own, so a change of folder has to
  // write two: 0 for the one left and 1 for the one chosen.
  EXPECT_EQ(Source("dsTab1"), "0");
  EXPECT_EQ(Source("dsTab2"), "1");
  EXPECT_FALSE(Item("mxLines")->IsShown());
  EXPECT_TRUE(Item("edOnTwo")->IsShown());
}

TEST_F(UiEventsTest, SendKeysTabMovesTheCursorAsTheKeyWould) {
  auto form = OpenRules();
  input.Type("RULES", "edName", "x");
  // The key goes to the item holding the cursor, so the typing before it decides where Tab starts.
  // The two validate lines are one pair, and a key name that is not supported throws.
  app->SendKeys("{TAB}");
  EXPECT_EQ(form->FocusedItem(), "coKind");
  EXPECT_EQ(listener.Of("et_VALIDATE").size(), 2u);
  EXPECT_THROW(app->SendKeys("{F5}"), _com_error);
}

TEST_F(UiEventsTest, ApplicationEventsReachTheListener) {
  const long log_context = app->LogContext();
  EXPECT_GT(log_context, 0);
  app->RaiseApplicationLoad();
  app->SetLanguage(9);
  app->SetLanguage(9);  // unchanged: no event
  IUICompany company;
  company.CountryCode = "DE";
  company.UserName = "manager";
  app->SetCompany(company);
  // OpenRules empties lines and items but not app_events, so the three application events raised
  // before it are still there for the comparison.
  OpenRules();
  app->Shutdown();
  EXPECT_EQ(listener.app_events,
            (std::vector<BoAppEventTypes>{aet_ApplicationLoad, aet_LanguageChanged,
                                          aet_CompanyChanged, aet_ShutDown}));
  EXPECT_EQ(app->Forms().Count(), 0);
  // One unload for RULES and one for form 169, which is open from the start.
  EXPECT_EQ(listener.Of("et_FORM_UNLOAD").size(), 2u);
  EXPECT_EQ(app->Company().Text(), "DE");
  EXPECT_EQ(app->Language(), 9);
  EXPECT_EQ(app->LogContext(), log_context);  // language, company and shut-down keep it
}

}  // namespace
}  // namespace hostui_test
