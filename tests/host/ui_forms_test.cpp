// Forms from XML, items added by code, data sources, combos, the forms and menus
// collections, menu batches, the status bar and message boxes.
#include "ui_fixture.h"

namespace hostui_test {
namespace {

class UiFormsTest : public UiTest {};

TEST_F(UiFormsTest, FormXmlGivesFormItemsSourcesAndMenus) {
  auto form = OpenRules();
  EXPECT_EQ(form->UniqueID(), "RULES");
  EXPECT_EQ(form->TypeEx(), "TEST_RULES");
  EXPECT_EQ(form->BorderType(), 4);
  EXPECT_EQ(form->Title(), "Rules");
  // The values from here on mirror ui_rules.xml; other tests rely on several of them, such as pane
  // 1 at the start and the link types 2 and 1.
  EXPECT_EQ(form->Left(), 10);
  EXPECT_EQ(form->Height(), 400);
  EXPECT_EQ(form->DefaultButton(), "1");
  EXPECT_EQ(form->PaneLevel(), 1);
  EXPECT_EQ(form->Mode(), fm_OK_MODE);
  EXPECT_EQ(form->DataSources().UserDataSources().Count(), 11);
  EXPECT_EQ(form->DataSources().UserDataSources().Item("dsAmount")->DataType(), dt_SUM);
  EXPECT_TRUE(form->IsMenuEnabled("1288"));
  EXPECT_FALSE(form->IsMenuEnabled("1282"));
  EXPECT_TRUE(form->IsMenuEnabled("1281"));
  EXPECT_FALSE(form->IsMenuEnabled("1283"));

  auto name = form->Items().Item("edName");
  EXPECT_EQ(name->Type(), it_EDIT);
  EXPECT_EQ(name->Left(), 90);
  EXPECT_EQ(name->FontSize(), 10);
  EXPECT_EQ(name->BackColor(), 16777215);
  EXPECT_EQ(name->DataBind().Alias(), "dsName");
  EXPECT_EQ(form->Items().Item("lblName")->Caption(), "Name");
  EXPECT_EQ(form->Items().Item("lblName")->LinkTo(), "edName");
  EXPECT_EQ(form->Items().Item("lkName")->AsLinkedButton()->LinkedObject(), 2);
  EXPECT_TRUE(form->Items().Item("coKind")->DisplayDesc());
  EXPECT_EQ(form->Items().Item("coKind")->AsComboBox()->ValidValues().Count(), 2);
  EXPECT_EQ(form->Items().Item("edOnTwo")->FromPane(), 2);
  auto matrix = form->Items().Item("mxLines")->AsMatrix();
  EXPECT_EQ(matrix->SelectionMode(), ms_Auto);
  EXPECT_EQ(matrix->Columns().Count(), 6);
  auto code = matrix->Columns().Item("cCode");
  EXPECT_EQ(code->Type(), it_LINKED_BUTTON);
  EXPECT_EQ(code->LinkedObject(), 1);
  EXPECT_EQ(code->Width(), 80);
  EXPECT_FALSE(matrix->Columns().Item("cLine")->Editable());
  EXPECT_TRUE(matrix->Columns().Item("cAmount")->RightJustified());
  // ItemAt counts in the order of the XML, where button 1 comes first. InLayoutOrder has an order
  // of its own and starts with the label of the name field.
  EXPECT_EQ(form->Items().ItemAt(0)->UniqueID(), "1");
  EXPECT_EQ(form->Items().InLayoutOrder().front()->UniqueID(), "lblName");
  // Instances of a form type count from 1, not 0.
  EXPECT_EQ(app->Forms().GetForm("TEST_RULES", 1), form);
}

TEST_F(UiFormsTest, AFaultyFormXmlChangesNothing) {
  // The four texts fail at different stages: a binding to a source that does not exist, a value
  // that is no number, an element left open, and a menu step after a form that is fine in itself.
  const std::string bad_binding =
      R"(<form uid="B1" FormType="T"><items><action type="add">
           <item uid="e" type="16"><specific><databind databound="1" table="" alias="none"/></specific></item>
         </action></items></form>)";
  const std::string bad_number = R"(<form uid="B2" FormType="T" left="x"/>)";
  const std::string bad_xml = R"(<form uid="B3" FormType="T">)";
  const std::string bad_menu =
      R"(<Application><forms><action type="add"><form uid="B4" FormType="T"/></action></forms>
         <Menus><action type="remove"><Menu UniqueID="NOPE"/></action></Menus></Application>)";
  for (const std::string& xml : {bad_binding, bad_number, bad_xml, bad_menu}) {
    int count = app->Forms().Count();
    EXPECT_THROW(input.OpenXml(xml), _com_error) << xml;
    EXPECT_EQ(app->Forms().Count(), count);
    // Nothing was raised either, so a listener does not hear of a form that then fails. In the
    // last text the faulty menu step has to be found before the form's load event.
    EXPECT_TRUE(listener.lines.empty());
  }
  OpenRules();
  EXPECT_THROW(input.OpenXml(ReadTestForm("ui_rules.xml")), _com_error);  // uid in use
}

// What the host does not know is refused with the source and line, and nothing opens.
TEST_F(UiFormsTest, UnknownTypesAttributesAndLinksOfTheXmlAreRefusedWithTheirLine) {
  struct Case {
    const char* items;  // starts on line 2
    const char* message;
  };
  const Case cases[] = {
      {R"(<item uid="a" type="16"/>
          <item uid="b" type="55"/>)",
       "Form XML f.xml:3: item b has an unknown type 55"},
      {R"(<item uid="a" type="16" titel="x"/>)",
       "Form XML f.xml:2: unknown attribute titel of item"},
      {R"(<item uid="a" type="16"><specific captoin="x"/></item>)",
       "Form XML f.xml:2: unknown attribute captoin of specific"},
      {R"(<item uid="l" type="8" linkto="nowhere"/>)",
       "Form XML f.xml:2: item l links to no item: nowhere"},
      {R"(<item uid="m" type="127"><specific><columns><action type="add">
            <column uid="c" type="4"/></action></columns></specific></item>)",
       "Form XML f.xml:3: unknown column type 4"},
      {R"(<item uid="a" type="16"
            left="x"/>)",
       "Form XML f.xml:2: attribute left is not a number: 'x'"},
  };
  for (const Case& c : cases) {
    const std::string xml =
        std::string("<form uid=\"X\" FormType=\"T\"><items><action type=\"add\">\n") + c.items +
        "\n</action></items></form>";
    try {
      input.OpenXml(xml, "f.xml");
      // ADD_FAILURE notes the failure and lets the loop go on, so one accepted case does not hide
      // the others.
      ADD_FAILURE() << "accepted: " << c.items;
    } catch (const _com_error& error) {
      EXPECT_EQ(error.Description(), c.message);
    }
    EXPECT_FALSE(app->Forms().Find("X"));
  }
  try {
    // No source name is passed here, and the message then gives the line alone, without a file
    // name.
    input.OpenXml("<form uid=\"X\" FormType=\"T\" colour=\"1\"/>");
    ADD_FAILURE() << "an unknown form attribute was accepted";
  } catch (const _com_error& error) {
    EXPECT_EQ(error.Description(), "Form XML line 1: unknown attribute colour of form");
  }
}

// A value must fit its source's type; the company's date and amount forms come from the UI
// company.
TEST_F(UiFormsTest, DataSourceValuesMustFitTheirType) {
  // Size limits texts and counts characters, not bytes: two umlauts take four bytes in UTF-8 and
  // fit a size of 2. Size 0 sets no limit. For dates it is no length limit, as 29.02.2024 has ten
  // characters and fits a size of 8.
  struct Case {
    BoDataType type;
    int size;
    const char* value;
    bool fits;
  };
  // Amounts take a point as the group mark if the groups are right. 12.000,00 fits; 12.00,00 has a
  // group of two digits, 1234.567,00 a first group of four, and .123,00 no digits before the mark.
  // Dates must exist: 20240229 fits, 20230229 does not.
  const Case cases[] = {
      {dt_DATE, 8, "20240229", true},
      {dt_DATE, 8, "29.02.2024", true},
      {dt_DATE, 8, "1.3.24", true},
      {dt_DATE, 8, "", true},
      {dt_DATE, 8, "31.02.2024", false},
      {dt_DATE, 8, "20230229", false},
      {dt_DATE, 8, "2024-02-29", false},
      {dt_DATE, 8, "02/29/2024", false},
      {dt_LONG_NUMBER, 10, "-42", true},
      {dt_LONG_NUMBER, 10, "abc", false},
      {dt_SHORT_NUMBER, 4, "1.5", false},
      {dt_SUM, 20, "1000.50", true},
      {dt_SUM, 20, "1000,50", true},
      {dt_SUM, 20, "12.000,00", true},  // as the company writes amounts
      {dt_SUM, 20, "-1.234.567", true},
      {dt_SUM, 20, "12.00,00", false},
      {dt_SUM, 20, "1234.567,00", false},
      {dt_SUM, 20, ".123,00", false},
      {dt_PERCENT, 20, "12.5.1", false},
      {dt_QUANTITY, 20, "1e3", false},
      {dt_SHORT_TEXT, 1, "Y", true},
      {dt_SHORT_TEXT, 1, "twenty", false},
      {dt_SHORT_TEXT, 2, "\xC3\xA4\xC3\xB6", true},
      {dt_LONG_TEXT, 0, "no limit without a size", true},
  };
  auto form = OpenRules();
  auto& sources = form->DataSources().UserDataSources();
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets a new source, ds1, ds2 and so on. It starts empty, so after a refusal the
    // empty value shows that nothing was stored.
    auto source = sources.Add("ds" + std::to_string(++n), c.type, c.size);
    if (c.fits) {
      EXPECT_NO_THROW(source->SetValue(c.value)) << c.value;
      EXPECT_EQ(source->Value(), c.value);
    } else {
      EXPECT_THROW(source->SetValue(c.value), _com_error) << c.value;
      EXPECT_EQ(source->Value(), "");
    }
  }
  // A company that writes month first.
  IUICompany company = app->Company();
  // This turns two rows of the table round: 02/29/2024 was refused and is now taken, 29.02.2024
  // the reverse. The format is the company's and not a property of the source.
  company.Formats.date_order = QELtvbsCOM::DisplayFormats::DateOrder::MonthDayYear;
  company.Formats.date_separator = '/';
  app->SetCompany(company, false);
  auto date = sources.Add("dsUs", dt_DATE, 8);
  EXPECT_NO_THROW(date->SetValue("02/29/2024"));
  EXPECT_THROW(date->SetValue("29.02.2024"), _com_error);
}

TEST_F(UiFormsTest, DuplicateItemUidsOfTheXmlAreKept) {
  auto form = input.OpenXml(
      R"(<form uid="DUP" FormType="T"><items><action type="add">
           <item uid="18542" type="4"><specific caption="..."/></item>
           <item uid="18542" type="8"><specific caption="Total Before Tax"/></item>
         </action></items></form>)");
  EXPECT_EQ(form->Items().Count(), 2);
  // A lookup by uid gives the first of the two, the button. The second can be reached by index
  // only. Code is held to a stricter rule than the XML and may not add a uid that exists.
  EXPECT_EQ(form->Items().Item("18542")->Type(), it_BUTTON);
  EXPECT_EQ(form->Items().ItemAt(1)->Caption(), "Total Before Tax");
  EXPECT_THROW(form->Items().Add("18542", it_EDIT), _com_error);
}

TEST_F(UiFormsTest, Latin1DocumentsAreRead) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><form uid=\"L\" FormType=\"T\" "
      "title=\"Gro\xDF\"/>";
  auto form = input.OpenXml(xml);
  // The single Latin-1 byte DF becomes the two bytes C3 9F, so texts inside the engine are UTF-8
  // whatever encoding the document declares.
  EXPECT_EQ(form->Title(), "Gro\xC3\x9F");
}

TEST_F(UiFormsTest, ItemsAndSourcesAddedByCodeToAHostForm) {
  // What an extension does to the host's company-details form.
  input.ActivateMenu("3331");
  auto form = app->Forms().GetForm(136, 1);
  EXPECT_EQ(app->ActiveForm(), form);
  auto reference = form->Items().ItemAt(36);
  // The item is moved down by 34 and the form grows by the same amount, which makes room for a new
  // row above it.
  reference->SetTop(reference->Top() + 34);
  form->SetHeight(form->Height() + 34);
  form->DataSources().UserDataSources().Add("KX_UMode", dt_SHORT_TEXT, 10);
  auto item = form->Items().Add("KX_CMode", it_COMBO_BOX);
  // Top is read after the move. The combo therefore lands 34 - 18 = 16 below the place where the
  // reference item stood before.
  item->SetTop(reference->Top() - 18);
  item->SetFromPane(2);
  item->SetToPane(2);
  // The source has been added before the item is bound to it by its name.
  item->DataBind().SetBound(true, "", "KX_UMode");
  auto combo = item->AsComboBox();
  combo->ValidValues().Add("1", "Production");
  combo->ValidValues().Add("2", "Transfer");
  form->DataSources().UserDataSources().Item("KX_UMode")->SetValue("2");
  // The selection follows from the source: putting 2 there selects Transfer without a call to the
  // combo.
  EXPECT_EQ(combo->Selected()->Description, "Transfer");
  EXPECT_FALSE(item->IsShown());  // the form shows pane 1
  input.Click("", "10");          // the folder of pane 2
  EXPECT_TRUE(item->IsShown());
  EXPECT_TRUE(input.SelectCombo("", "KX_CMode", "1"));
  EXPECT_EQ(form->DataSources().UserDataSources().Item("KX_UMode")->Value(), "1");
  // An item added and bound by code obeys the same rule as one from the XML: a choice by the user
  // switches an OK form to update mode.
  EXPECT_EQ(form->Mode(), fm_UPDATE_MODE);
  EXPECT_THROW(form->DataSources().UserDataSources().Add("KX_UMode", dt_SHORT_TEXT, 10),
               _com_error);
}

TEST_F(UiFormsTest, FormsByTypeAndInstanceAndUpdateActions) {
  auto first = input.OpenXml(R"(<form uid="A1" FormType="T"/>)");
  auto second = input.OpenXml(R"(<form uid="A2" FormType="T"/>)");
  EXPECT_EQ(app->Forms().GetForm("T", 2), second);
  EXPECT_EQ(second->TypeCount(), 2);
  EXPECT_THROW(app->Forms().GetForm("T", 3), _com_error);
  EXPECT_EQ(app->Forms().GetForm(169, 1)->UniqueID(), "169");
  first->Close();
  // Instance numbers close up. When the first form of the type goes, A2 moves from 2 to 1, so a
  // number must not be kept as a lasting handle; the uid serves for that.
  EXPECT_EQ(app->Forms().GetForm("T", 1), second);
  EXPECT_EQ(second->TypeCount(), 1);

  // An update action works on the form that is already open. It brings both the source d and the
  // item bound to it in one document.
  input.OpenXml(R"(<Application><forms><action type="update"><form uid="A2">
      <datasources><userdatasources><action type="add"><datasource uid="d" type="9" size="5"/></action></userdatasources></datasources>
      <items><action type="add"><item uid="e" type="16"><specific><databind databound="1" table="" alias="d"/></specific></item></action></items>
      </form></action></forms></Application>)");
  EXPECT_EQ(second->Items().Item("e")->DataBind().Alias(), "d");
  auto generated = app->Forms().Add(FormCreationParams{});
  EXPECT_EQ(generated->UniqueID().rfind("F_", 0), 0u);
}

TEST_F(UiFormsTest, ComboValidValuesAndSelectionByCode) {
  OpenRules();
  auto combo = Item("coKind")->AsComboBox();
  // With no value chosen, Selected gives a null pointer, so callers must test it before they read
  // Value or Description.
  EXPECT_EQ(combo->Selected(), nullptr);
  combo->Select("GL");
  EXPECT_EQ(Source("dsKind"), "GL");
  EXPECT_TRUE(listener.lines.empty());  // selection by code raises no event
  // With psk_Index the text is a position counted from 0, and position 0 is FA. Without it, as
  // with GL above, the text is the value.
  combo->Select("0", psk_Index);
  EXPECT_EQ(combo->Value(), "FA");
  EXPECT_THROW(combo->ValidValues().Add("FA", "again"), _com_error);
  combo->ValidValues().Remove("FA");
  EXPECT_EQ(combo->ValidValues().Count(), 1);
  // Removing the entry does not touch the source, which still holds FA. There is no entry left to
  // point to, so Selected is null while the display falls back to the bare value.
  EXPECT_EQ(combo->Selected(), nullptr);
  EXPECT_EQ(combo->DisplayValue(), "FA");  // a value outside the list shows as it is
  EXPECT_THROW(combo->ValidValues().Remove("FA"), _com_error);
  combo->ValidValues().RemoveAll();
  EXPECT_EQ(combo->ValidValues().Count(), 0);
}

TEST_F(UiFormsTest, DataSourceValuesAreTexts) {
  auto form = OpenRules();
  auto date = form->DataSources().UserDataSources().Item("dsDate");
  date->SetValue("20991231");
  EXPECT_EQ(date->Value(), "20991231");
  date->SetTypedValue(_variant_t::FromDate(2.0));  // 1 January 1900
  EXPECT_EQ(date->ValueEx(), "19000101");
  // A number without a date type is refused, although a date variant is also a number inside. The
  // value put before stays.
  EXPECT_THROW(date->SetTypedValue(_variant_t(42)), _com_error);  // no date
  EXPECT_EQ(date->Value(), "19000101");
  EXPECT_THROW(form->DataSources().UserDataSources().Add("x", static_cast<BoDataType>(11)),
               _com_error);
  EXPECT_THROW(form->DataSources().UserDataSources().Item("nope"), _com_error);
  auto edit = Item("edName")->AsEditText();
  edit->SetValue("from code");
  // Writing through the edit field reaches the source it is bound to.
  EXPECT_EQ(Source("dsName"), "from code");
  EXPECT_EQ(form->Mode(), fm_OK_MODE);  // a value put by code does not change the mode
}

// A date source shows a day in the company's format, whether the add-on put it as "yyyymmdd" or
// as the company writes it; its value stays as it was put.
TEST_F(UiFormsTest, DateSourcesShowTheDayInTheCompanysFormat) {
  auto form = OpenRules();
  auto date = form->DataSources().UserDataSources().Item("dsDate");
  auto shown = Item("edFixed")->AsEditText();
  // Each pair is the text put and the text shown. For example, 1.3.25 is filled up to 01.03.2025,
  // with two digits for day and month and four for the year. An empty value shows as empty, not as
  // some default day.
  const std::pair<const char*, const char*> german[] = {
      {"20250320", "20.03.2025"}, {"20.03.2025", "20.03.2025"}, {"1.3.25", "01.03.2025"}, {"", ""}};
  for (const auto& [put, expected] : german) {
    date->SetValue(put);
    EXPECT_EQ(shown->String(), expected) << put;
    EXPECT_EQ(date->Value(), put);
  }
  IUICompany company = app->Company();
  company.Formats.date_order = QELtvbsCOM::DisplayFormats::DateOrder::MonthDayYear;
  company.Formats.date_separator = '/';
  app->SetCompany(company, false);
  // The same source and item are used after the change of company, so the format is looked up anew
  // and not fixed when the form was opened.
  date->SetValue("20250320");
  EXPECT_EQ(shown->String(), "03/20/2025");
  date->SetValue("3/20/2025");
  EXPECT_EQ(shown->String(), "03/20/2025");
  // Other sources show their values as they are.
  form->DataSources().UserDataSources().Item("dsName")->SetValue("20250320");
  // The same digits in a text source stay as they are: the type of the source decides, not the
  // look of the value.
  EXPECT_EQ(Item("edName")->AsEditText()->String(), "20250320");
}

TEST_F(UiFormsTest, ModeOutsideTheHostValuesIsRefused) {
  auto form = OpenRules();
  EXPECT_THROW(form->SetMode(6), _com_error);
  EXPECT_THROW(form->SetMode(-1), _com_error);
  // A refused mode leaves the old one in place.
  EXPECT_EQ(form->Mode(), fm_OK_MODE);
}

TEST_F(UiFormsTest, HostMenusExistAndAMenuBatchAddsAndRemoves) {
  for (const char* uid :
       {"43525", "1536", "1280", "1281", "1293", "1299", "275", "519", "520", "772"})
    EXPECT_TRUE(app->Menus().Exists(uid)) << uid;
  // KX_121 and KX_122 both ask for position 0 under the new pop-up. They are added in turn, so the
  // second pushes the first down and stands at index 0.
  const std::string batch = R"(<Application><Menus><action type="add">
      <Menu Type="2" UniqueID="KX_APP" String="Add-on" Checked="0" Enabled="1" FatherUID="1536" Image="" Position="11">
        <Menus><action type="add">
          <Menu Type="1" UniqueID="KX_121" String="Entry one" Checked="0" Enabled="1" FatherUID="KX_APP" Image="" Position="0"/>
          <Menu Type="1" UniqueID="KX_122" String="Entry two" Checked="0" Enabled="1" FatherUID="KX_APP" Image="" Position="0"/>
        </action></Menus>
      </Menu>
      <Menu Type="2" UniqueID="KX_DEF" String="Set-up" FatherUID="43525" Position="2"/>
    </action></Menus></Application>)";
  app->LoadBatchActions(batch);
  auto popup = app->Menus().Item("KX_APP");
  // Positions count from 0, so index 11 is the twelfth entry, which agrees with the size of 12
  // checked after the second load.
  EXPECT_EQ(app->Menus().Item("1536")->SubMenus().at(11), popup);
  EXPECT_EQ(popup->SubMenus().at(0)->UID(), "KX_122");
  EXPECT_EQ(app->Menus().Item("43525")->SubMenus().at(2)->UID(), "KX_DEF");

  app->LoadBatchActions(batch);  // loaded again (language change): accepted, not doubled
  EXPECT_EQ(app->Menus().Item("1536")->SubMenus().size(), 12u);
  EXPECT_EQ(popup->SubMenus().size(), 2u);

  EXPECT_TRUE(input.ActivateMenu("KX_121"));
  EXPECT_EQ(listener.lines, (std::vector<std::string>{"MENU B KX_121", "MENU A KX_121"}));

  // Removing a pop-up takes its entries with it, so KX_121 is gone as well, and a later batch can
  // no longer name KX_APP as a father.
  app->Menus().RemoveEx("KX_APP");
  EXPECT_FALSE(app->Menus().Exists("KX_121"));
  EXPECT_THROW(app->Menus().RemoveEx("KX_APP"), _com_error);
  EXPECT_THROW(
      app->LoadBatchActions(
          R"(<Application><Menus><action type="add"><Menu Type="1" UniqueID="X" FatherUID="KX_APP"/></action></Menus></Application>)"),
      _com_error);
  EXPECT_FALSE(app->Menus().Exists("X"));
}

// A menu batch that fails at any step leaves the menus as they were.
TEST_F(UiFormsTest, AFaultyMenuBatchChangesNoMenu) {
  // The starting state is a chain: C under P, P under 1536. The faulty batches below all work on
  // it.
  app->LoadBatchActions(R"(<Application><Menus><action type="add">
      <Menu Type="2" UniqueID="P" FatherUID="1536"><Menus><action type="add">
        <Menu Type="2" UniqueID="C" FatherUID="P"/></action></Menus></Menu>
    </action></Menus></Application>)");
  const std::string batches[] = {
      // C goes with P: nothing is left to add to or remove.
      R"(<Application><Menus><action type="remove"><Menu UniqueID="P"/></action>
         <action type="add"><Menu Type="1" UniqueID="X" FatherUID="C"/></action></Menus></Application>)",
      R"(<Application><Menus><action type="remove"><Menu UniqueID="P"/><Menu UniqueID="C"/></action>
         </Menus></Application>)",
      // A pop-up moved under its own child.
      R"(<Application><Menus><action type="add"><Menu Type="1" UniqueID="Y" FatherUID="1536"/>
         <Menu Type="2" UniqueID="P" FatherUID="C"/></action></Menus></Application>)",
  };
  for (const std::string& batch : batches) {
    // Each batch begins with a step that would succeed alone, the removal of P or the adding of Y.
    // The checks after it show that this first step has been undone as well.
    EXPECT_THROW(app->LoadBatchActions(batch), _com_error) << batch;
    EXPECT_EQ(app->Menus().Item("P")->FatherUID(), "1536") << batch;
    EXPECT_EQ(app->Menus().Item("C")->FatherUID(), "P") << batch;
    EXPECT_FALSE(app->Menus().Exists("X"));
    EXPECT_FALSE(app->Menus().Exists("Y"));
  }
}

TEST_F(UiFormsTest, StatusBarKeepsTheLastTexts) {
  std::vector<UiChange> changes;
  app->SetObserver([&](const UiChange& change) { changes.push_back(change); });
  EXPECT_EQ(app->GetStatusBar().Last().type, smt_None);
  app->SetStatusBarText("10002: Cannot create menu items", smt_Error);
  app->SetStatusBarMessage("done", 50, false);
  EXPECT_EQ(app->GetStatusBar().Last().text, "done");
  // The last argument false gives the text the type smt_Warning.
  EXPECT_EQ(app->GetStatusBar().Last().type, smt_Warning);
  // Sixty more texts overrun the history. The oldest go first: with "10" at the front and "59"
  // last, 50 are kept.
  for (int i = 0; i < 60; ++i) app->SetStatusBarText(std::to_string(i), smt_Success);
  EXPECT_EQ(app->GetStatusBar().History().size(), StatusBar::kKeptTexts);
  EXPECT_EQ(app->GetStatusBar().History().front().text, "10");
  EXPECT_EQ(changes.front().kind, UiChangeKind::StatusBarText);
  EXPECT_THROW(app->SetStatusBarText("x", static_cast<BoStatusBarMessageType>(7)), _com_error);
}

TEST_F(UiFormsTest, MessageBoxesAskTheFrontEndAndDropEmptyButtons) {
  MessageBoxRequest asked;
  app->SetMessageBoxHandler([&](const MessageBoxRequest& request) {
    asked = request;
    return 3;
  });
  EXPECT_EQ(app->MessageBox("Save?", 1, "Yes", "", "Cancel"), 3);
  EXPECT_EQ(asked.text, "Save?");
  ASSERT_EQ(asked.buttons.size(), 2u);
  EXPECT_EQ(asked.buttons[0].number, 1);
  // Dropping the empty second caption does not renumber the rest: Cancel keeps number 3, so the
  // result still tells the caller which of its arguments was chosen.
  EXPECT_EQ(asked.buttons[1].number, 3);
  EXPECT_EQ(asked.buttons[1].caption, "Cancel");

  app->MessageBox("Plain", 1, "", "", "");
  ASSERT_EQ(asked.buttons.size(), 1u);
  // With three empty captions the box would have no button, so it gets a single OK.
  EXPECT_EQ(asked.buttons[0].caption, "OK");
  // The default must name a button that exists, and number 2 has an empty caption here.
  EXPECT_THROW(app->MessageBox("Bad default", 2, "OK", "", ""), _com_error);

  app->SetMessageBoxHandler(nullptr);
  // Without a handler nobody can answer, so the call returns at once with the number of the
  // default button.
  EXPECT_EQ(app->MessageBox("No front end", 2, "OK", "Cancel"), 2);
}

TEST_F(UiFormsTest, ProgressBarRunsOneAtATime) {
  auto bar = app->CreateProgressBar("Importing", 10, true);
  EXPECT_THROW(app->CreateProgressBar("Again", 5, false), _com_error);
  bar->SetValue(12);
  // A value above the maximum is cut down to it: 12 becomes 10, without an error.
  EXPECT_EQ(bar->Value(), 10);
  bar->Stop();
  EXPECT_EQ(app->ActiveProgressBar(), nullptr);
  // Stop frees the place for another bar, but the caller still holds the old one. Setting a value
  // on it throws, so it cannot disturb the bar that comes next.
  EXPECT_THROW(bar->SetValue(1), _com_error);
  EXPECT_NE(app->CreateProgressBar("Next", 5, false), nullptr);
}

}  // namespace
}  // namespace hostui_test
