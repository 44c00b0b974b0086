// The base of the add-on's forms: the services their maker hands them, and the life-cycle
// block every form class shares (its count of open forms, its form code and resource).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "addon/forms/form_services.h"
#include "framework/addon_form.h"
#include "framework/log.h"
#include "host/ui/fwd.h"

// The log line of a host error that a form's handler caught: a text whose "%s" is the error's
// description, or with `codeText` the text of its code.
struct KXHostErrorLog {
  std::string_view text = "Exception caught.\n";
  bool codeText = false;
};

class CKXForm : public CNQAddOnForm {
 public:
  using LongScope = CLogBase<CReturnValue<long>>;

  // Null services: the standalone ones (KXStandaloneFormServices).
  explicit CKXForm(IKXFormServices* services)
      : CNQAddOnForm(KXFormServicesOr(services).FormAddOn(), -1),
        services_(&KXFormServicesOr(services)) {}

  IKXFormServices& Services() const { return *services_; }

  // Runs a step of one of the form's handlers: a host error it raises is logged as an error of
  // the scope (`log`) and its code becomes the scope's result. Returns the scope's result.
  static long Guarded(LongScope& scope, const KXHostErrorLog& log,
                      const std::function<void()>& step);
  static long Guarded(LongScope& scope, const std::function<void()>& step) {
    return Guarded(scope, KXHostErrorLog{}, step);
  }

  // Whether the host took an entry of the user: a value typed and left, a combo entry chosen, a
  // box ticked (the event after the host's action, the item changed).
  static bool EntryTaken(const QELtvuiCOM::IItemEvent& event);

  // What the user entered into the form in add mode: an event after an entry the host took (a
  // value typed and left, a combo entry chosen, a box ticked) notes its place; an event in any
  // other mode forgets them, as does a form that starts a new empty record in add mode.
  void NoteAddModeEntry(const QELtvuiCOM::IItemEvent& event);
  // An entry the form took without an event of its own (a key picked in a list).
  void NoteAddModeEntry();
  void ForgetAddModeEntries();
  // True in add mode when the user entered anything since the record was started that the form
  // still shows (a refused text the form emptied again is none), a text still being typed in
  // the field with the cursor included.
  bool HasAddModeEntries() const;

 private:
  // Where the user's entries went (a cell: its column and row).
  struct AddModeEntry {
    std::string item, column;
    int row;
  };
  IKXFormServices* services_;
  std::vector<AddModeEntry> add_mode_entries_;
  bool picked_in_add_mode_ = false;
};

// The life-cycle block of the form class `Form` (its form code `Form::kFormCode` and XML
// resource `Form::kFormResource`) above the frame `Base`: one count of open forms per class.
template <class Form, class Base = CKXForm>
class TKXFormLife : public Base {
 public:
  using Base::Base;

  long InitFormResource() override {
    this->SetFormResource(Form::kFormCode, Form::kFormResource, "KX");
    return 0;
  }
  long IncInstanceCount() override { return ++open_forms_; }
  long DecInstanceCount() override { return --open_forms_; }

 private:
  static inline long open_forms_ = 0;
};

// Runs `show` on the frozen form and redraws it on every path. A host error is shown through the
// form's services (ShowFailure) and its code returned; any other exception is logged
// ("Exception caught!") and gives E_FAIL; else the result of `show`.
long KXShowFrozen(CKXForm& form, const CLogScope& scope, const std::function<long()>& show);
