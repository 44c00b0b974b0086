// Classes, account determinations and area rows for the run's tests, written straight into
// the configuration company.
#pragma once

#include <string>
#include <vector>

#include "addon/config/config_company_fixture.h"

namespace run_test {

class RunCompanyTest : public config_test::ConfigCompanyTest {
 protected:
  // An asset class (an OITM item marked as one) with rows of the areas, active in all, naming
  // the determination.
  void AddClass(const std::string& code, int acctDetn, std::vector<int> areas = {1, 2}) {
    Exec("INSERT INTO OITM (ItemCode, ItemName, U_KX_IsFA) VALUES ('" + code + "', '" + code +
         "', 'Y')");
    for (int area : areas) {
      const std::string key = code + "-" + std::to_string(area);
      Exec(
          "INSERT INTO \"@KX_CCLSDPA\" (Code, Name, U_ItemCode, U_DprArID, U_Active, "
          "U_AcctDetn) VALUES ('" +
          key + "', '" + key + "', '" + code + "', " + std::to_string(area) + ", 'Y', " +
          std::to_string(acctDetn) + ")");
    }
  }

  // A determination: balance 0210, ordinary expense and accumulated accounts as given (an
  // empty name leaves the account out), special expense 4840 and accumulated 2185.
  void AddDetermination(int id, const std::string& ordinaryExpense = "4830",
                        const std::string& accumulated = "2183") {
    const std::string key = std::to_string(id);
    Exec(
        "INSERT INTO \"@KX_CDTN\" (Code, Name, U_AcctDetn, U_Desc, U_AcBalanc, U_AcOrd, "
        "U_AcOrdAcc, U_AcSp, U_AcSpAcc) VALUES ('" +
        key + "', '" + key + "', " + key + ", 'D" + key + "', '0210', '" + ordinaryExpense +
        "', '" + accumulated + "', '4840', '2185')");
  }
};

}  // namespace run_test
