// The chart of accounts a new company starts with.
//
// Germany gets the accounts of the German default account determinations (SKR03 and SKR04:
// asset, clearing, depreciation, accumulated depreciation, retirement and revenue accounts)
// plus SKR03 tax, bank, partner and expense accounts; every other country gets a generic chart
// with the same roles. Title accounts ("T1".."T6") cannot be posted to.
#pragma once

#include <string>
#include <vector>

namespace host::company {

struct AccountSeed {
  std::string code;
  std::string name;
  char type = 'N';       // ActType: 'E' expense, 'I' revenue, 'N' other
  bool postable = true;  // false for title accounts
  std::string father;    // title account above it
};

// The accounts the other master data and the tests post to.
struct AccountRoles {
  std::string bank;
  std::string receivables;  // customers' control account
  std::string payables;     // vendors' control account
  std::string input_tax;    // VAT groups of category "I"
  std::string output_tax;   // VAT groups of category "O"
  std::string acquisition_clearing;
  std::string discount_clearing;
  std::string retirement_clearing;
  std::string asset_revenue;
  std::string expense;  // an ordinary expense account (G/L acquisition lines)
  std::string revenue;  // an ordinary revenue account
  // Sales-tax authorities (Canada): input and output account per authority type.
  std::string gst_input, gst_output, hst_input, hst_output;
  std::string pst_input, pst_output, qst_input, qst_output;
};

std::vector<AccountSeed> ChartOfAccounts(const std::string& country);
AccountRoles RolesOfCountry(const std::string& country);

}  // namespace host::company
