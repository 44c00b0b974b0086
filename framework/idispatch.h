// CNQIDispatch: the base of the add-on's application event sink.
//
// The framework (CNQEventSink, framework/event_sink.h) calls it for the application's
// events: the load (from Connect), the unload (the host client closes), a change of company
// or language, menu events that belong to no add-on form, the loading and unloading of host
// forms, and item, form-data and right-click events of host forms that no add-on form object
// handles. Item, menu, form-data and right-click events of an add-on form go to that form's
// object instead.
//
// Every operation returns a result (0 success); the framework logs a negative result and
// goes on, and catches what a handler throws (logged; the bubble flag stays as the handler
// left it). OnApplicationLoad is the exception: its result is Connect's (see CNQAddOn).
// The defaults do nothing and return 0.
#pragma once

#include <memory>
#include <string>

#include "framework/log.h"
#include "framework/xml_map.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"

class CNQIDispatch {
 public:
  CNQIDispatch() = default;
  virtual ~CNQIDispatch();
  CNQIDispatch(const CNQIDispatch&) = delete;
  CNQIDispatch& operator=(const CNQIDispatch&) = delete;

  // Item events of host forms that have no add-on form object (not load and unload).
  virtual long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent);
  // Menu events that belong to no add-on form: the add-on's own menu entries, the host's
  // help and every other menu except the host's form menus while an add-on form is active.
  virtual long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent);
  virtual long OnChangeLanguage();
  virtual long OnChangeCompany(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  virtual long OnApplicationLoad(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                                 const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  virtual long OnApplicationUnload();
  // A host form (not an add-on form) has loaded (after the host's load; the form and its
  // items exist): its form type and instance count.
  virtual long OnFormLoad(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent);
  // A host form (not an add-on form) unloads.
  virtual long OnFormUnload(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent);
  // Form-data events of host forms without an add-on form object.
  virtual long OnFormDataEvent(const QELtvuiCOM::IFormDataEvent& pVal, bool* BubbleEvent);
  // Printing and report data: the stand-in host raises neither; kept for the add-on's sake.
  virtual long OnPrintEvent(const std::string& formUID, bool* BubbleEvent);
  virtual long OnReportDataEvent(const std::string& formUID, bool* BubbleEvent);
  // Right clicks on host forms without an add-on form object.
  virtual long OnRightClickEvent(const QELtvuiCOM::IContextMenuInfo& pVal, bool* BubbleEvent);
  // Fills the sink's own placeholder map (menus); the framework does not call it.
  virtual long InitXMLMap();

  // The logging context the framework gave the sink (CNQEventSink::GetLogContext).
  NQLogContext GetLogContext() const { return log_context_; }
  void SetLogContext(NQLogContext context) { log_context_ = context; }

 private:
  NQLogContext log_context_ = 0;
};
