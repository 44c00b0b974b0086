// CNQAddOnForm: forms from resources, routing of their events, ownership.
#include "framework/addon_form.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "fwcore_fixture.h"
#include "host/ui/combo_box.h"
#include "host/ui/host_forms.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"

namespace {

using fwtest::AddOnTest;
using testaddon::CTestPartnerForm;
namespace ui = QELtvuiCOM;

// A form's uid is its symbol with an instance number, here "TA_FBP" and 1, while its type is the
// symbol behind a fixed prefix and is shared by all instances.
TEST_F(AddOnTest, CreateFormReplacesPlaceholdersInTheUsersLanguage) {
  auto form = OpenPartnerForm();
  ASSERT_NE(form, nullptr);
  const ui::IFormPtr& host = form->GetForm();
  EXPECT_EQ(host->UniqueID(), "TA_FBP_1");
  EXPECT_EQ(host->TypeEx(), "QEL_TA_FBP");
  EXPECT_EQ(host->Title(), "Business Partner Lookup");
  // Items by number, captions by string id, a literal ISO-8859-1 caption as it stands.
  EXPECT_EQ(form->GetFormItem(5101)->Caption(), "Partner Code");
  EXPECT_EQ(form->GetFormItem(1)->Caption(), "OK");
  EXPECT_EQ(form->GetFormItem(5109)->Caption(), "Geschäftspartner (Test)");
  EXPECT_EQ(form->GetFormItem(5101)->LinkTo(), "5102");
  EXPECT_EQ(form->GetFormItem(5102)->DataBind().Alias(), "5102");
  EXPECT_NE(host->DataSources().UserDataSources().Find("5102"), nullptr);
  EXPECT_TRUE(host->IsMenuEnabled("1282"));
  // Valid values: language-neutral values, descriptions in the user's language.
  std::shared_ptr<ui::IComboBox> kind;
  ASSERT_EQ(form->GetFormItemSpecific(5110, kind), S_OK);
  ASSERT_EQ(kind->ValidValues().Count(), 2);
  EXPECT_EQ(kind->ValidValues().Item(0)->Value, "S");
  EXPECT_EQ(kind->ValidValues().Item(0)->Description, "Vendors");
  // Three lookups treat an unknown number differently: GetFormItem throws, GetFormItemSpecific
  // returns a code, and the symbol lookup falls back to the number as text.
  EXPECT_THROW(form->GetFormItem(4711), _com_error);
  EXPECT_EQ(form->HMXItemUIDToResourceSymbol(5108), "TA_FBP_BT_COUNT");
  EXPECT_EQ(form->HMXItemUIDToResourceSymbol(4711), "4711");
}

// Only captions and descriptions follow the language. The value "C" stays the same, so code that
// compares values works in either language.
TEST_F(AddOnTest, FormsOpenInTheSecondLanguage) {
  Connect(9);
  auto form = OpenPartnerForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetForm()->Title(), "Geschäftspartnersuche");
  EXPECT_EQ(form->GetFormItem(2)->Caption(), "Abbrechen");
  std::shared_ptr<ui::IComboBox> kind;
  ASSERT_EQ(form->GetFormItemSpecific(5110, kind), S_OK);
  EXPECT_EQ(kind->ValidValues().Item(1)->Value, "C");
  EXPECT_EQ(kind->ValidValues().Item(1)->Description, "Kunden");
}

TEST_F(AddOnTest, GetFormItemSpecificGivesTheKindOrNothing) {
  auto form = OpenPartnerForm();
  std::shared_ptr<ui::IEditText> edit;
  std::shared_ptr<ui::IMatrix> matrix;
  std::shared_ptr<ui::IButton> button;
  EXPECT_EQ(form->GetFormItemSpecific(5102, edit), S_OK);
  EXPECT_NE(edit, nullptr);
  // An item of another kind gives S_FALSE and a null pointer. S_FALSE counts as success for the
  // SUCCEEDED macro, so a caller has to compare with S_OK or look at the pointer before using it.
  EXPECT_EQ(form->GetFormItemSpecific(5102, matrix), S_FALSE);
  EXPECT_EQ(matrix, nullptr);
  EXPECT_EQ(form->GetFormItemSpecific(4711, button), HRESULT_ERROR_NOT_FOUND);
  EXPECT_EQ(form->GetFormItemSpecific(5108, button), S_OK);
  // The string starts as "x" so that the empty result proves it was written: a combo box without a
  // selection gives S_OK and an empty value.
  std::string value = "x";
  EXPECT_EQ(form->GetSelectedInComboBox(5110, value), S_OK);
  EXPECT_EQ(value, "");
  EXPECT_EQ(form->SetItemFocus(5102), S_OK);
  EXPECT_EQ(form->GetForm()->FocusedItem(), "5102");
}

// Both forms come from one resource and have the same item numbers, so only the form's uid can
// tell their events apart.
TEST_F(AddOnTest, TwoInstancesGetTheirOwnUidsAndEvents) {
  auto first = OpenPartnerForm();
  auto second = OpenPartnerForm();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetFormUID(), "TA_FBP_1");
  EXPECT_EQ(second->GetFormUID(), "TA_FBP_2");
  EXPECT_EQ(CTestPartnerForm::instance_count(), 2);

  // The clicks alternate between the forms, second, first, second, and must give the counts 2 and
  // 1. Routing by the form opened last, or by the active one alone, would add them up wrongly.
  EXPECT_TRUE(input().Click("TA_FBP_2", "5108"));
  EXPECT_TRUE(input().Click("TA_FBP_1", "5108"));
  EXPECT_TRUE(input().Click("TA_FBP_2", "5108"));
  EXPECT_EQ(first->clicks(), 1);
  EXPECT_EQ(second->clicks(), 2);
  EXPECT_EQ(Value("TA_FBP_2", 5107), "2");

  // Host menus reach the active form's object, not the sink.
  EXPECT_TRUE(input().ActivateForm("TA_FBP_1"));
  // The second form may have seen menu events before this point, so its count is compared with
  // this snapshot and not with zero.
  const int second_menus = second->menu_events();
  // The result is false although the handler ran: item 5113 then holds the menu's uid, which the
  // form's object wrote there.
  EXPECT_FALSE(input().ActivateMenu("1282"));
  EXPECT_EQ(Value("TA_FBP_1", 5113), "1282");
  EXPECT_EQ(second->menu_events(), second_menus);
  EXPECT_GT(first->menu_events(), 0);
  EXPECT_EQ(sink().form_menu_events(), 0);
  EXPECT_EQ(sink().addon_form_item_events(), 0);
}

TEST_F(AddOnTest, ClosingAFormDisposesOfItsObject) {
  // The count of live objects is compared with this starting value, so objects from elsewhere do
  // not disturb the test.
  const int live = CTestPartnerForm::live_objects();
  // The shared pointer that OpenPartnerForm returns is dropped at once. That the object lives on
  // shows that the framework owns it while its form is open.
  std::weak_ptr<CTestPartnerForm> first = OpenPartnerForm();
  std::weak_ptr<CTestPartnerForm> second = OpenPartnerForm();
  EXPECT_EQ(CTestPartnerForm::live_objects(), live + 2);
  EXPECT_TRUE(input().CloseForm("TA_FBP_1"));
  EXPECT_TRUE(first.expired());
  EXPECT_FALSE(second.expired());
  EXPECT_EQ(CTestPartnerForm::instance_count(), 1);
  EXPECT_EQ(addon_->GetEventSink()->FindForm("TA_FBP_1"), nullptr);
  // The uid is free again for the next instance.
  std::weak_ptr<CTestPartnerForm> third = OpenPartnerForm();
  // Number 1 is given out again while TA_FBP_2 is still open, so a uid names a form only as long
  // as that form is open.
  EXPECT_EQ(third.lock()->GetFormUID(), "TA_FBP_1");
  // Two forms are still open here, and Disconnect must dispose of both objects.
  addon_->Disconnect();
  EXPECT_EQ(CTestPartnerForm::live_objects(), live);
}

// A form whose object closes its own form inside its event handler.
class SelfClosingForm : public CTestPartnerForm {
 public:
  using CTestPartnerForm::CTestPartnerForm;
  // Only the pressing of item 5108, once the host has acted, is handled here; all other events
  // take the base class's way.
  long OnItemEvent(const ui::IItemEvent& pVal, bool* BubbleEvent) override {
    if (pVal.EventType() == ui::et_ITEM_PRESSED && !pVal.BeforeAction() &&
        pVal.ItemUID() == "5108") {
      // Closing makes the framework give up its ownership of this object. The object still has to
      // last until the handler returns, because the next line reads and writes its members.
      m_pForm->Close();
      after_close = m_pForm->IsOpen() ? "open" : "closed";  // the object is still alive here
      return 0;
    }
    return CTestPartnerForm::OnItemEvent(pVal, BubbleEvent);
  }
  std::string after_close;
};

TEST_F(AddOnTest, AFormMayCloseItselfInAHandler) {
  auto form = std::make_shared<SelfClosingForm>(addon_.get());
  ASSERT_EQ(form->CreateForm(addon_->GetApplication(), addon_->GetCompany()), S_OK);
  std::weak_ptr<SelfClosingForm> watch = form;
  const std::string uid = form->GetFormUID();
  // From here the framework is the sole owner, so the weak pointer shows exactly when it lets go:
  // not before the click, but by the time the click has returned.
  form.reset();
  ASSERT_FALSE(watch.expired());
  input().Click(uid, "5108");
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(app().Forms().Find(uid), nullptr);
}

// Forms whose opening fails in one of the steps.
class FailingForm : public CTestPartnerForm {
 public:
  // `init_result` is what OnInitForm returns, except that 1 stands for throwing a _com_error
  // instead.
  FailingForm(CNQAddOn* addOn, long resource, long init_result)
      : CTestPartnerForm(addOn), resource_(resource), init_result_(init_result) {}
  long InitFormResource() override {
    SetFormResource("TA_FBP", resource_, "TA");
    return 0;
  }
  long OnInitForm() override {
    uid_seen = GetFormUID();
    if (init_result_ == 1) throw _com_error(E_OUTOFMEMORY, "no memory");
    return init_result_;
  }
  std::string uid_seen;

 private:
  long resource_;
  long init_result_;
};

// CreateForm has to undo its work whichever step fails: an init that returns a failing code, an
// init that throws, whose exception gives the code, and a resource number that does not exist.
TEST_F(AddOnTest, AFailedCreateFormClosesTheFormAndKeepsNothing) {
  struct Case {
    long resource;
    long init_result;
    HRESULT expected;
  };
  const Case cases[] = {
      {testaddon::kPartnerFormResource, E_FAIL, E_FAIL},
      {testaddon::kPartnerFormResource, 1, E_OUTOFMEMORY},
      {4711, 0, HRESULT_ERROR_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // The host may have forms of its own open, so the number must come back to this value and not
    // to zero.
    const int forms = app().Forms().Count();
    auto form = std::make_shared<FailingForm>(addon_.get(), c.resource, c.init_result);
    EXPECT_EQ(form->CreateForm(addon_->GetApplication(), addon_->GetCompany()), c.expected);
    EXPECT_EQ(app().Forms().Count(), forms);
    EXPECT_EQ(addon_->GetEventSink()->FormCount(), 0u);
    // One reference, the test's own, means that the framework kept none after the failure.
    EXPECT_EQ(form.use_count(), 1);
    EXPECT_EQ(CTestPartnerForm::instance_count(), 0);
  }
  // An object not owned by a shared_ptr cannot be handed over.
  FailingForm loose(addon_.get(), testaddon::kPartnerFormResource, 0);
  EXPECT_EQ(loose.CreateForm(addon_->GetApplication(), addon_->GetCompany()), E_UNEXPECTED);
}

// A form object attached to a host form.
class HostFormExtension : public CNQAddOnForm {
 public:
  using CNQAddOnForm::CNQAddOnForm;
  long InitFormResource() override {
    SetFormResource("0", -1, "TA");
    return 0;
  }
  // A test sets `init_result` before attaching to make the object accept or refuse the host form.
  long OnInitForm() override {
    ++inits;
    return init_result;
  }
  // Every event is counted whatever its kind or phase. One click can bring several, so the test
  // asks for more than zero and not for an exact number.
  long OnItemEvent(const ui::IItemEvent&, bool*) override {
    ++events;
    return 0;
  }
  int inits = 0;
  int events = 0;
  long init_result = 0;
};

// An attached object follows the same ownership rule as a created form: the framework holds it,
// and closing the host form disposes of it.
TEST_F(AddOnTest, InitFormAttachesToAHostForm) {
  ui::IFormPtr host = ui::OpenHostForm(app(), ui::kCompanyDetailsFormType);
  auto extension = std::make_shared<HostFormExtension>(addon_.get(), -1);
  std::weak_ptr<HostFormExtension> watch = extension;
  ASSERT_EQ(extension->InitForm(addon_->GetApplication(), host), S_OK);
  EXPECT_EQ(extension->inits, 1);
  extension.reset();
  ASSERT_FALSE(watch.expired());
  input().Click(host->UniqueID(), "10");  // a folder
  EXPECT_GT(watch.lock()->events, 0);
  input().CloseForm(host->UniqueID());
  EXPECT_TRUE(watch.expired());

  // A refused attachment leaves the host form open and keeps nothing.
  host = ui::OpenHostForm(app(), ui::kCompanyDetailsFormType);
  auto refused = std::make_shared<HostFormExtension>(addon_.get(), -1);
  refused->init_result = E_FAIL;
  EXPECT_EQ(refused->InitForm(addon_->GetApplication(), host), E_FAIL);
  // Here a failure differs from one in CreateForm: the form belongs to the host, so it must stay
  // open, and only the attachment is dropped.
  EXPECT_TRUE(host->IsOpen());
  EXPECT_EQ(addon_->GetEventSink()->FindForm(host->UniqueID()), nullptr);
}

// With events refused, a click and a menu both return false, and neither the form's counter nor
// its fields change.
TEST_F(AddOnTest, WhileAHeavyJobRunsFormEventsAreRefusedBeforeTheHostActs) {
  auto form = OpenPartnerForm();
  addon_->GetEventSink()->SetAcceptEvents(false);
  EXPECT_FALSE(input().Click(form->GetFormUID(), "5108"));
  EXPECT_FALSE(input().ActivateMenu("1282"));
  EXPECT_EQ(form->clicks(), 0);
  EXPECT_EQ(Value(form->GetFormUID(), 5113), "");
  // A user cannot close the form; a job can open and close forms (loading and unloading
  // still reach the objects).
  EXPECT_FALSE(input().CloseForm(form->GetFormUID()));
  auto progress = std::make_shared<CTestPartnerForm>(addon_.get());
  ASSERT_EQ(progress->CreateForm(addon_->GetApplication(), addon_->GetCompany()), S_OK);
  std::weak_ptr<CTestPartnerForm> watch = progress;
  progress.reset();
  // The temporary pointer from lock() keeps the object alive until this statement ends, so Close
  // runs on a live object and the weak pointer has expired by the next line.
  watch.lock()->GetForm()->Close();
  EXPECT_TRUE(watch.expired());
  watch = form;
  form.reset();
  // The form that the user could not close above does close when the program asks, as a job must
  // be able to remove its own progress form.
  watch.lock()->GetForm()->Close();
  EXPECT_TRUE(watch.expired());
  addon_->GetEventSink()->SetAcceptEvents(true);
  form = OpenPartnerForm();
  EXPECT_TRUE(input().Click(form->GetFormUID(), "5108"));
  EXPECT_EQ(form->clicks(), 1);
}

TEST_F(AddOnTest, HostFormLoadsReachTheSink) {
  struct LoadSink : testaddon::CTestDispatch {
    using CTestDispatch::CTestDispatch;
    long OnFormLoad(const ui::IItemEvent& pVal, bool*) override {
      loads.push_back(pVal.FormTypeEx() + (pVal.BeforeAction() ? " before" : ""));
      return 0;
    }
    std::vector<std::string> loads;
  };
  // The raw pointer is taken before the move because the event sink owns the object afterwards. It
  // is good only while that dispatch object stays in place.
  auto owned = std::make_unique<LoadSink>(addon_.get());
  LoadSink* load_sink = owned.get();
  addon_->GetEventSink()->SetDispatch(std::move(owned));
  ui::OpenHostForm(app(), ui::kCompanyDetailsFormType);
  auto form = std::make_shared<CTestPartnerForm>(addon_.get());
  ASSERT_EQ(form->CreateForm(addon_->GetApplication(), addon_->GetCompany()), S_OK);
  // One entry is expected. It lacks " before", so the load arrived after the host acted, and the
  // add-on's own partner form, opened last, is not reported to the sink.
  EXPECT_EQ(load_sink->loads, std::vector<std::string>{"136"});
}

// A form whose check throws: before the host closes it (button 2) or, after the fact, when the
// count button was pressed.
class ThrowingForm : public CTestPartnerForm {
 public:
  using CTestPartnerForm::CTestPartnerForm;
  // The two throws differ in phase and in type: a _com_error before the host acts and a
  // std::runtime_error after it has acted.
  long OnItemEvent(const ui::IItemEvent& pVal, bool* BubbleEvent) override {
    if (pVal.EventType() == ui::et_ITEM_PRESSED && pVal.BeforeAction() && pVal.ItemUID() == "2")
      throw _com_error(E_FAIL, "Check failed");
    if (pVal.EventType() == ui::et_ITEM_PRESSED && !pVal.BeforeAction() && pVal.ItemUID() == "5108")
      throw std::runtime_error("After the click");
    return CTestPartnerForm::OnItemEvent(pVal, BubbleEvent);
  }
};

TEST_F(AddOnTest, AnExceptionInABeforeHandlerRefusesTheHostsAction) {
  auto form = std::make_shared<ThrowingForm>(addon_.get());
  ASSERT_EQ(form->CreateForm(addon_->GetApplication(), addon_->GetCompany()), S_OK);
  const std::string uid = form->GetFormUID();
  // Button 2 would close the form. The exception counts as a refusal, so the click returns false,
  // the form stays open and the message is shown as an error.
  EXPECT_FALSE(input().Click(uid, "2"));
  ASSERT_NE(app().Forms().Find(uid), nullptr);
  EXPECT_EQ(app().GetStatusBar().Last().text, "Check failed");
  EXPECT_EQ(app().GetStatusBar().Last().type, ui::smt_Error);
  // An exception after the host acted changes nothing of what was done.
  EXPECT_TRUE(input().Click(uid, "5108"));
  // The text is still that of the first exception: the later one did not replace it in the status
  // bar.
  EXPECT_EQ(app().GetStatusBar().Last().text, "Check failed");
}

}  // namespace
