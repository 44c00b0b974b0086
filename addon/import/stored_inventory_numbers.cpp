/*
 * Collects the hashes of the stored inventory numbers in one pass and sorts them, so that MayHold
 * can answer by binary search. Until Read gets to its end, read_ is false and MayHold says true
 * for every number, also after an exception or a read given up.
 */
#include "addon/import/stored_inventory_numbers.h"

#include <algorithm>
#include <string_view>

#include "addon/import/inventory_numbers.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "platform/com_error.h"

void KXStoredInventoryNumbers::Read(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                    std::size_t most) {
  read_ = false;
  hashes_.clear();
  auto recordset = company->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_FAIL, "No recordset");
  recordset->DoQueryForward(KXStoredInventoryNumbersStatement(company->DbServerType()));
  for (; !recordset->EoF(); recordset->MoveNext()) {
    const std::string number = recordset->FieldValue(0).ToString();
    if (number.find_first_not_of(' ') == std::string::npos) continue;  // no line asks for it
    // Tested before the number is added: with `most` 3, three numbers are kept and a fourth one
    // that is not blank gives up the list, with read_ still false.
    if (hashes_.size() == most) {
      hashes_.clear();
      hashes_.shrink_to_fit();
      return;
    }
    hashes_.push_back(KXInventoryNumbers::HashOf(number));
  }
  std::sort(hashes_.begin(), hashes_.end());
  read_ = true;
}

bool KXStoredInventoryNumbers::MayHold(const std::string& number) const {
  return !read_ ||
         std::binary_search(hashes_.begin(), hashes_.end(), KXInventoryNumbers::HashOf(number));
}

std::string KXStoredInventoryNumbersStatement(int serverType) {
  switch (serverType) {
    case 5:
      return "SELECT \"U_InvNum\" FROM @KX_OAMD";
    case 2:
      return "SELECT U_InvNum FROM @KX_OAMD";
    default:
      return "SELECT U_InvNum FROM [@KX_OAMD]";
  }
}
