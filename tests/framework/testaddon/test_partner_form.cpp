/*
 * Runs the partner form: it counts clicks, searches partners by code and kind, and notes two host
 * menu commands. A press of the search button leads through OnSearch to a choose list that is
 * given this form; put_Key takes the chosen key and fills in code and name. While a child form is
 * active, both event handlers stop what reaches them, until put_Key clears that state. Values are
 * read and written through the form's user data sources.
 */
#include <algorithm>

#include "framework/choose_list.h"
#include "framework/nq_bstr.h"
#include "host/data/business_partners.h"
#include "host/data/company.h"
#include "host/data/sql_quote.h"
#include "host/ui/application.h"
#include "host/ui/form.h"
#include "test_addon.h"

namespace testaddon {

int CTestPartnerForm::instance_count_ = 0;
int CTestPartnerForm::live_objects_ = 0;

long CTestPartnerForm::InitFormResource() {
  SetFormResource("TA_FBP", kPartnerFormResource, "TA");
  return 0;
}

long CTestPartnerForm::InitXMLMap() {
  m_XMLMap.push_back({"NQ_ITM_BT_OK", 1, ""});
  m_XMLMap.push_back({"NQ_ITM_BT_CANCEL", 2, ""});
  m_XMLMap.push_back({"TA_FBP", kTitle, ""});
  m_XMLMap.push_back({"TA_FBP_ST_CODE", kCodeLabel, ""});
  m_XMLMap.push_back({"TA_FBP_ET_CODE", kCode, ""});
  m_XMLMap.push_back({"TA_FBP_BT_SEARCH", kSearch, ""});
  m_XMLMap.push_back({"TA_FBP_ST_NAME", kNameLabel, ""});
  m_XMLMap.push_back({"TA_FBP_ET_NAME", kName, ""});
  m_XMLMap.push_back({"TA_FBP_ST_CLICKS", kClicksLabel, ""});
  m_XMLMap.push_back({"TA_FBP_ET_CLICKS", kClicks, ""});
  m_XMLMap.push_back({"TA_FBP_BT_COUNT", kCount, ""});
  m_XMLMap.push_back({"TA_FBP_ST_NOTE", kNote, ""});
  // This label has no enumerator of its own; its number is that of kKind plus 1000, so 5110 gives
  // 6110.
  m_XMLMap.push_back({"TA_FBP_ST_KIND", kKind + 1000, ""});
  m_XMLMap.push_back({"TA_FBP_CB_KIND", kKind, ""});
  m_XMLMap.push_back({"TA_FBP_VV_VENDOR", kVendor, ""});
  m_XMLMap.push_back({"TA_FBP_VV_CUSTOMER", kCustomer, ""});
  m_XMLMap.push_back({"TA_FBP_ET_MENU", kMenu, ""});
  m_XMLMap.push_back({"TA_FBP_ST_MENU", kMenuLabel, ""});
  m_XMLMap.push_back({"MEN_FIND_ITEM", 1281, ""});
  m_XMLMap.push_back({"MEN_ADD_ITEM", 1282, ""});
  m_XMLMap.push_back(XmlMapEnd());
  return 0;
}

long CTestPartnerForm::OnCreateForm(CNQAddOnXMLForm*) { return 0; }

long CTestPartnerForm::OnInitForm() {
  SetValue(kClicks, "0");
  return 0;
}

long CTestPartnerForm::OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) {
  // Counted before the child form check, so item_events_ also includes the events that are stopped
  // there.
  ++item_events_;
  if (IsChildFormActive()) {
    *BubbleEvent = false;
    return 0;
  }
  // Only the after pass of a press goes on, so one press raises the counter once and the first one
  // shows 1.
  if (pVal.EventType() != QELtvuiCOM::et_ITEM_PRESSED || pVal.BeforeAction()) return 0;
  if (pVal.ItemUID() == std::to_string(kCount)) {
    SetValue(kClicks, std::to_string(++clicks_));
  } else if (pVal.ItemUID() == std::to_string(kSearch)) {
    return OnSearch(Value(kCode));
  }
  return 0;
}

long CTestPartnerForm::OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) {
  ++menu_events_;
  if (IsChildFormActive()) {
    *BubbleEvent = false;
    return 0;
  }
  if (!pVal.BeforeAction()) return 0;
  // Both commands are noted in their before pass, but only 1282 is kept from bubbling on; 1281
  // goes its way.
  if (pVal.MenuUID() == "1282") {
    SetValue(kMenu, "1282");
    *BubbleEvent = false;
  } else if (pVal.MenuUID() == "1281") {
    SetValue(kMenu, "1281");
  }
  return 0;
}

long CTestPartnerForm::OnSearch(const std::string& text) {
  // An empty text becomes * and then %, which matches every code. C1* becomes C1%, while C1
  // without a star has no wildcard for further characters.
  std::string pattern = text.empty() ? "*" : text;
  std::replace(pattern.begin(), pattern.end(), '*', '%');
  std::string condition = "CardCode LIKE " + host::data::QuoteSqlText(pattern);
  const std::string kind = Value(kKind);
  // With a kind chosen, type and code must both match; with none, the type is not restricted.
  if (!kind.empty())
    condition = "CardType = " + host::data::QuoteSqlText(kind) + " AND " + condition;
  const long language = m_pApplication->Language();
  CNQBSTR code_caption, name_caption, title;
  // The item numbers of the labels and the title serve as string ids too, so the list's captions
  // follow the current language.
  code_caption.LoadStringW(kCodeLabel, language);
  name_caption.LoadStringW(kNameLabel, language);
  title.LoadStringW(kTitle, language);
  std::string sql;
  HRESULT hr = CNQChooseListHelper::GetSQL(m_pCompany,
                                           {{"CardCode", code_caption}, {"CardName", name_caption}},
                                           "OCRD", false, condition, sql);
  if (FAILED(hr)) return hr;
  return CNQChooseList::GetKey(title, text, sql, false, false, this, m_pApplication, m_pCompany,
                               text.empty() || text == "*", false, nullptr);
}

long CTestPartnerForm::put_Key(const std::string& key) {
  // Comes before the return for an empty key: if the state stayed set, the form would go on
  // stopping its item and menu events.
  SetChildFormActive(false);
  ++keys_received_;
  last_key_ = key;
  // An empty key is still counted and kept in last_key_, but the fields stay as they were.
  if (key.empty()) return 0;
  SetValue(kCode, key);
  auto partner =
      m_pCompany->GetBusinessObjectAs<QELtvbsCOM::IBusinessPartners>(QELtvbsCOM::oBusinessPartners);
  // A key that finds no partner empties the name, so the previous partner's name does not remain
  // beside the new code.
  SetValue(kName, partner && partner->GetByKey(key) ? partner->CardName() : std::string());
  return 0;
}

void CTestPartnerForm::SetValue(long item, const std::string& value) {
  // The item must have a user data source named by its decimal number, such as 5102 for kCode;
  // Value relies on the same naming.
  m_pForm->DataSources().UserDataSources().Item(std::to_string(item))->SetValue(value);
  m_pForm->Update();
}

std::string CTestPartnerForm::Value(long item) const {
  return m_pForm->DataSources().UserDataSources().Item(std::to_string(item))->Value();
}

}  // namespace testaddon
