/*
 * Default handlers for an add-on's sink, so that a derived class overrides just the events it
 * cares about. Each returns 0 and leaves the bubble flag untouched, which CNQEventSink takes as
 * success: nothing is logged and the host's action goes on.
 */
#include "framework/idispatch.h"

CNQIDispatch::~CNQIDispatch() = default;

long CNQIDispatch::OnItemEvent(const QELtvuiCOM::IItemEvent&, bool*) { return 0; }
long CNQIDispatch::OnMenuEvent(const QELtvuiCOM::IMenuEvent&, bool*) { return 0; }
long CNQIDispatch::OnChangeLanguage() { return 0; }
// The company can be null: the event sink passes its current one even when the UI company names no
// database.
long CNQIDispatch::OnChangeCompany(const std::shared_ptr<QELtvbsCOM::ICompany>&) { return 0; }
long CNQIDispatch::OnApplicationLoad(const std::shared_ptr<QELtvuiCOM::IApplication>&,
                                     const std::shared_ptr<QELtvbsCOM::ICompany>&) {
  return 0;
}
long CNQIDispatch::OnApplicationUnload() { return 0; }
long CNQIDispatch::OnFormLoad(const QELtvuiCOM::IItemEvent&, bool*) { return 0; }
long CNQIDispatch::OnFormUnload(const QELtvuiCOM::IItemEvent&, bool*) { return 0; }
long CNQIDispatch::OnFormDataEvent(const QELtvuiCOM::IFormDataEvent&, bool*) { return 0; }
long CNQIDispatch::OnPrintEvent(const std::string&, bool*) { return 0; }
long CNQIDispatch::OnReportDataEvent(const std::string&, bool*) { return 0; }
long CNQIDispatch::OnRightClickEvent(const QELtvuiCOM::IContextMenuInfo&, bool*) { return 0; }
long CNQIDispatch::InitXMLMap() { return 0; }
