/*
 * Serves the host's item groups from OITB as containers that a browser walks. The collection
 * connects to the table and loads its rows by ItmsGrpCod, and a column table binds each column to
 * the container's getter and setter. The browser's constructor hands over one factory for the
 * collection and one for the container, and its accessors then read from the container it
 * currently holds. Setting a name also derives the shortened description, so the two agree after
 * each SetItmsGrpNam.
 */
#include "addon/hostdata/host_item_groups.h"

#include <memory>
#include <string>

#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "framework/log.h"

namespace HmxUtilities {

namespace {

constexpr std::size_t kDescriptionLength = 40;

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t count) {
  // Counts only the bytes that begin a character and cuts just before the one that would exceed
  // the count, so a multi-byte character is never split. With a count of 2, "aéb" (four bytes) is
  // cut at byte 3 and gives "aé".
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A byte with the top bits 10 continues a character; the test stands first so that such a byte
    // does not advance the counter.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == count) {
      return text.substr(0, i);
    }
  }
  return text;
}

}  // namespace

void CHMXboItemGroupsCntr::SetItmsGrpNam(const std::string& value) {
  itms_grp_nam_ = value;
  GroupDescription = FirstCharacters(value, kDescriptionLength);
}

CHMXboItemGroupsPCol::CHMXboItemGroupsPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  Connect(company, "OITB", false);
  SetKeysOnly(false);
  SetFields({"ItmsGrpCod", "ItmsGrpNam"});
  Load({"ItmsGrpCod"}, nullptr);
}

CHMXboItemGroupsPCol::~CHMXboItemGroupsPCol() = default;

namespace {

using GroupRow = CHMXboItemGroupsCntr;
using GroupFields = KXFields<GroupRow>;
constexpr GroupFields::Field kGroupFields[] = {
    GroupFields::Column<KXInt, &GroupRow::GetItmsGrpCod, &GroupRow::SetItmsGrpCod>("ItmsGrpCod"),
    GroupFields::Column<KXAnyText, &GroupRow::GetItmsGrpNam, &GroupRow::SetItmsGrpNam>(
        "ItmsGrpNam"),
};

}  // namespace

KXFieldList<CHMXboItemGroupsCntr> CHMXboItemGroupsPCol::Fields() const { return kGroupFields; }

CHMXboItemGroups::CHMXboItemGroups(const std::shared_ptr<QELtvbsCOM::ICompany>& company)
    : CNQBusinessObjectBrowser(company) {
  CLogBase<CReturnValue<void>> scope("CHMXboItemGroups::CHMXboItemGroups", GetLogContext(), false);
  KXAttachCollectionAndContainer(
      *this, scope, [&] { return std::make_unique<CHMXboItemGroupsPCol>(company); },
      [] { return std::make_unique<CHMXboItemGroupsCntr>(); });
}

CHMXboItemGroups::~CHMXboItemGroups() = default;

CHMXboItemGroupsCntr* CHMXboItemGroups::getCntr() const {
  // The cast is unchecked and relies on the constructor's container factory creating a
  // CHMXboItemGroupsCntr.
  return static_cast<CHMXboItemGroupsCntr*>(CNQBusinessObjectBrowser::getCntr());
}

void CHMXboItemGroups::GetData(CHMXboItemGroupsCntr& group) const {
  CLogBase<CReturnValue<void>> scope("CHMXboItemGroups::GetData", GetLogContext(), false);
  group.Assign(*getCntr());
}

}  // namespace HmxUtilities
