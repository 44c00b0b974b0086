// The forms the add-on's menu entries open: one row per entry "KX_<text id>" with the maker of
// its form object. A row without a maker is answered like an unknown id (nothing opens).
#pragma once

#include <memory>
#include <string>

class CNQAddOnForm;
class CKXFixedAssets;
class CKXCompanySettings;

// Makes the form object and runs its set-up before CreateForm (company settings, logging
// context); `setupResult` takes the set-up's result (negative: the form is not opened). Null
// when the object cannot be made. A form that keeps the settings keeps the shared object: it
// stays alive and unchanged while the form is open, whatever company the hub moves on to.
using KXMenuFormMaker = std::shared_ptr<CNQAddOnForm> (*)(
    CKXFixedAssets* addOn, const std::shared_ptr<CKXCompanySettings>& settings, long& setupResult);

struct KXMenuForm {
  long textId;                   // the menu entry is "KX_" + textId
  const char* notCreatedText;    // logged when the object cannot be made
  const char* createFailedText;  // logged when CreateForm fails
  KXMenuFormMaker make;          // null while the form does not exist
};

// The row of a menu unique id (exact); null for any other id.
const KXMenuForm* FindMenuForm(const std::string& menuUID);
