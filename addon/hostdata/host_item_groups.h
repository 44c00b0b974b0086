// The host's item groups (OITB, read only).
#pragma once

#include <memory>
#include <string>

#include "addon/base/field_list.h"
#include "framework/business_object.h"
#include "framework/persistent_collection.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"

namespace HmxUtilities {

// One item group: its code, its full name and the description derived from the name. The
// derivation happens in SetItmsGrpNam alone, so code that writes the public description directly
// leaves the name as it was.
class CHMXboItemGroupsCntr : public Persistence::CNQValueContainer {
 public:
  // Takes over the description as it stands in the other container instead of deriving it again
  // from the name.
  void Assign(const CHMXboItemGroupsCntr& other) { *this = other; }
  // Assigning a fresh container puts the code back to 0 and empties both texts, so a field added
  // later is reset too.
  void Clear() { *this = CHMXboItemGroupsCntr(); }

  long GetItmsGrpCod() const { return itms_grp_cod_; }
  void SetItmsGrpCod(long value) { itms_grp_cod_ = value; }
  std::string GetItmsGrpNam() const { return itms_grp_nam_; }
  // Also sets the description: the name's first 40 characters.
  void SetItmsGrpNam(const std::string& value);
  std::string GetGroupDescription() const { return GroupDescription; }

  // The name cut to 40 characters (never stored).
  std::string GroupDescription;

 private:
  long itms_grp_cod_ = 0;
  std::string itms_grp_nam_;
};

// All item groups in ItmsGrpCod order.
class CHMXboItemGroupsPCol : public TKXFieldListPCol<CHMXboItemGroupsCntr> {
 public:
  explicit CHMXboItemGroupsPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CHMXboItemGroupsPCol() override;

  KXFieldList<CHMXboItemGroupsCntr> Fields() const override;
};

// Walks the item groups; the shortcuts for code and name read the current container at each call,
// so their answers change when the browser moves on.
class CHMXboItemGroups : public Persistence::CNQBusinessObjectBrowser {
 public:
  explicit CHMXboItemGroups(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CHMXboItemGroups() override;

  void GetData(CHMXboItemGroupsCntr& group) const;
  CHMXboItemGroupsCntr* getCntr() const;
  long GetItmsGrpCod() const { return getCntr()->GetItmsGrpCod(); }
  std::string GetItmsGrpNam() const { return getCntr()->GetItmsGrpNam(); }
};

}  // namespace HmxUtilities
