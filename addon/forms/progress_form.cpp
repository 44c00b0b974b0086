/*
 * Shows a long job's progress as a line of text and a row of cells that become visible in number
 * order. InitXMLMap ties the form's items to resource numbers, and OnInitForm fetches the message
 * item and applies the position, so SetPosition has to come before the form is created. The bar
 * methods ignore the result of ShowCell, so a cell that cannot be shown does not stop the job.
 */
#include "addon/forms/progress_form.h"

#include <algorithm>

#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item.h"
#include "host/ui/item_kinds.h"
#include "platform/com_error.h"

namespace {

constexpr long kMessageItem = 401;
constexpr long kFirstCell = 411;

}  // namespace

CFrmProgress::CFrmProgress(IKXFormServices* services) : TKXFormLife(services) {}

CFrmProgress::~CFrmProgress() = default;

long CFrmProgress::InitXMLMap() {
  m_XMLMap.push_back({kFormCode, static_cast<std::uint32_t>(kFormResource), ""});
  m_XMLMap.push_back({"KX_FPR_ST_MESSAGE", static_cast<std::uint32_t>(kMessageItem), ""});
  // Cells count from 1 and their resource numbers are consecutive: cell 1 is 411 and cell 15 is
  // 425. ShowCell uses the same sum.
  for (int cell = 1; cell <= kCells; ++cell)
    m_XMLMap.push_back({"KX_FPR_ET_PROGRESS" + std::to_string(cell),
                        static_cast<std::uint32_t>(kFirstCell + cell - 1), ""});
  m_XMLMap.push_back(XmlMapEnd());
  return 0;
}

long CFrmProgress::OnInitForm() {
  try {
    if (FAILED(GetFormItemSpecific(kMessageItem, message_)))
      throw _com_error(E_FAIL, "The message item is missing");
    ResetProgress();
    if (left_ > 0 || top_ > 0) {
      GetForm()->SetLeft(static_cast<int>(left_));
      GetForm()->SetTop(static_cast<int>(top_));
    }
  } catch (const _com_error& e) {
    return e.Error();
  }
  return 0;
}

long CFrmProgress::OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) {
  // Clicks and presses are kept from the host's own handling, as the form only displays; the flag
  // pointer may be null.
  if ((pVal.EventType() == QELtvuiCOM::et_ITEM_PRESSED ||
       pVal.EventType() == QELtvuiCOM::et_CLICK) &&
      BubbleEvent)
    *BubbleEvent = false;
  return 0;
}

void CFrmProgress::SetPosition(long left, long top) {
  left_ = left;
  top_ = top;
}

long CFrmProgress::SetMessage(const std::string& text, long percentage) {
  if (message_) message_->SetCaption(text);
  // A positive percentage only adds cells, so a job that starts a second pass must send 0 first to
  // empty the bar.
  return percentage <= 0 ? ResetProgress() : SetProgress(percentage);
}

long CFrmProgress::SetProgress(long percentage) {
  // The division rounds down: 50 gives 750 / 100 = 7 cells, 6 gives none, and values above 100
  // stop at 15.
  const long cells = std::min<long>(percentage * kCells / 100, kCells);
  for (int cell = 1; cell <= cells; ++cell) ShowCell(cell, true);
  return 0;
}

long CFrmProgress::ResetProgress() {
  for (int cell = 1; cell <= kCells; ++cell) ShowCell(cell, false);
  return 0;
}

long CFrmProgress::ShowCell(int cell, bool visible) {
  try {
    IItemPtr item = GetFormItem(kFirstCell + cell - 1);
    if (!item) return E_FAIL;
    item->SetVisible(visible);
  } catch (const _com_error& e) {
    return e.Error();
  }
  return 0;
}

long CFrmProgress::SetTitle(const std::string& title) {
  if (GetForm()) GetForm()->SetTitle(title);
  return 0;
}

long CFrmProgress::CloseForm() {
  try {
    if (GetForm()) GetForm()->Close();
  } catch (const _com_error& e) {
    return e.Error();
  }
  return 0;
}
