// The depreciation forecast: per asset one row per fiscal year from today to the chosen date, the
// engine's figures with number, name and start in the first row; one asset before an account,
// an account's assets or all; texts full of SQL select nothing more and change nothing in any
// dialect; an asset that cannot be computed is recorded while the others show.
#include "addon/reports/depr_forecast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "addon/config/company_settings.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/reports/asset_sheet_sql.h"
#include "addon/reports/forms/depr_forecast_form.h"
#include "addon/reports/history_sheet_fixture.h"
#include "framework/event_sink.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "host/ui/data_sources.h"
#include "host/ui/form.h"
#include "host/ui/matrix.h"
#include "host/ui/user_input.h"

namespace {

// Runs the forecast on the fixture's company and keeps its rows in memory, so that a test can
// compare them after the run.
class DeprForecastTest : public history_sheet_test::ForecastTest {
 public:
  // Always area 100 from today on. The default end gives three rows an asset, 2024 to 2026; a test
  // that wants fewer years passes its own end.
  static KXDeprForecastSelection Selection(const std::string& asset, const std::string& account,
                                           const CNQDateTime& to = CNQDateTime(2026, 12, 31)) {
    return {asset, account, 100, CNQDateTime(nqDateToday), to};
  }

  // Each call starts with empty record caches and new objects, because the tests change the tables
  // by plain SQL and a record cached earlier would hide the change. With expectSuccess false the
  // result of the run goes unchecked, for selections in which an asset is unknown or cannot be
  // computed; the rows that did arrive are returned all the same.
  std::vector<KXDeprForecastRow> Forecast(const KXDeprForecastSelection& selection,
                                          bool expectSuccess = true) {
    Persistence::CDBRecordCache::ClearAllCaches();
    CKXBoFixedAssets asset(company_, nullptr);
    CKXDeprCalculator calculator(company_, asset, nullptr);
    CKXDeprForecast forecast(company_, calculator);
    std::vector<KXDeprForecastRow> rows;
    const HRESULT result =
        forecast.Run(selection, [&](const KXDeprForecastRow& row) { rows.push_back(row); });
    if (expectSuccess) {
      EXPECT_EQ(result, S_OK) << Log();
    }
    // Copied out because the forecast object ends with this call.
    failed_ = forecast.GetFailedAssets();
    return rows;
  }

  // Only the first row of an asset carries its number, so each asset counts once however many
  // years it shows. The result is sorted: it tells which assets came, not in which order, and an
  // asset whose number is empty does not appear in it at all.
  static std::vector<std::string> Assets(const std::vector<KXDeprForecastRow>& rows) {
    std::vector<std::string> assets;
    for (const auto& row : rows)
      if (!row.AsstNum.empty()) assets.push_back(row.AsstNum);
    std::sort(assets.begin(), assets.end());
    return assets;
  }

  // The numbers of the assets the latest Forecast call could not compute; each call replaces them.
  std::vector<std::string> failed_;
};

TEST_F(DeprForecastTest, ThreeYearsOfAnAssetAcquiredOnTheFirstDay) {
  const std::string lathe = Acquired("AC1", "Lathe", CNQDateTime(2024, 1, 1), CNQCurrency(10000));
  const auto rows = Forecast(Selection(lathe, ""));
  ASSERT_EQ(rows.size(), 3u);
  // 10,000 less 2,000 a year: 8,000 after 2024, 6,000 after 2025, 4,000 after 2026.
  const char* nbv[] = {"8000", "6000", "4000"};
  // The engine marks a year beyond the host's calendar.
  const char* years[] = {"2024", "2025", "2026*"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].No, static_cast<long>(i) + 1);
    EXPECT_EQ(rows[i].FisYear, years[i]);
    EXPECT_EQ(rows[i].AsstNum, i == 0 ? lathe : "");
    EXPECT_EQ(rows[i].Desc, i == 0 ? "Lathe" : "");
    EXPECT_EQ(rows[i].DeprStart, i == 0 ? "20240101" : "");
    EXPECT_EQ(rows[i].APC, CNQCurrency(10000));
    EXPECT_EQ(rows[i].DeprPlan, CNQCurrency(2000));
    EXPECT_EQ(rows[i].NBV, CNQCurrency(nbv[i]));
    // The accumulated depreciation is that of the years before the row's own: 0, 2,000, 4,000. The
    // third row thus adds up as 10,000 - 4,000 - 2,000 = 4,000, its book value.
    EXPECT_EQ(rows[i].DeprAccum, CNQCurrency(2000) * CNQCurrency(static_cast<long>(i)));
  }
  // The first year is the plan the acquisition stored.
  EXPECT_EQ(CNQCurrency(Text("SELECT printf('%.2f', SUM(U_OrDpPlan)) FROM \"@KX_ODPV\" WHERE "
                             "U_AsstNum = '" +
                             lathe + "' AND U_DprArID = 100 AND U_FisYear = '2024'")),
            rows[0].DeprPlan);
}

// No fixed figures here: the rows must equal what the calculator gives when asked directly, so the
// test holds whatever rule the depreciation type applies to a year begun in March.
TEST_F(DeprForecastTest, AMidMonthAcquisitionShowsTheEnginesYears) {
  const std::string press =
      Acquired("AC1", "Press", CNQDateTime(2024, 3, 17), CNQCurrency("7777.77"));
  const auto rows = Forecast(Selection(press, ""));
  CKXBoFixedAssets asset(company_, nullptr);
  CKXDeprCalculator calculator(company_, asset, nullptr);
  CKXDeprValueSetByYear years;
  ASSERT_EQ(calculator.CalcDeprByArea(press, 100, CNQDateTime(2024, 1, 1),
                                      CNQDateTime(2026, 12, 31), years),
            S_OK);
  years.accumulateYearValues();
  // Asserted, not merely expected, because the loop below indexes rows by the calculator's count
  // of years.
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(years.GetCount()));
  for (int i = 0; i < years.GetCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].DeprPlan, years.GetItem(i, 0).DprPlan);
    EXPECT_EQ(rows[i].NBV, years.GetItem(i, 0).NBVEnd);
  }
  // Bought on 17 March, but the depreciation starts with the first day of that month.
  EXPECT_EQ(rows[0].DeprStart, "20240301");
}

TEST_F(DeprForecastTest, TheAssetComesBeforeTheAccountAndNeitherTakesAll) {
  const std::string lathe = Acquired("AC1", "Lathe", CNQDateTime(2024, 1, 1), CNQCurrency(1000));
  const std::string desk = Acquired("AC2", "Desk", CNQDateTime(2024, 1, 1), CNQCurrency(500));
  const std::string chair = NewAsset("AC3", "Chair");  // not acquired: every asset counts
  struct Case {
    std::string asset, account;
    std::vector<std::string> shown;
  };
  // The numbers are given out by the fixture, so the expected lists are sorted as Assets() sorts
  // its own instead of relying on the order of creation.
  std::vector<std::string> office = {desk, chair};
  std::sort(office.begin(), office.end());
  std::vector<std::string> all = {lathe, desk, chair};
  std::sort(all.begin(), all.end());
  // The first case pairs the lathe with 0400, the account of the desk and the chair: the lathe
  // alone shows, so the account is ignored once an asset is given. 9999 belongs to no asset and
  // must give an empty forecast, not fall back to all of them.
  const Case cases[] = {
      {lathe, "0400", {lathe}}, {"", "0400", office}, {"", "0210", {lathe}},
      {"", "9999", {}},         {"", "", all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asset + "/" + c.account);
    EXPECT_EQ(Assets(Forecast(Selection(c.asset, c.account, CNQDateTime(2024, 12, 31)))), c.shown);
  }
}

TEST_F(DeprForecastTest, EveryAssetComesInTheOrderOfNumbersWhateverOrderTheRegisterHolds) {
  const std::string lathe = Acquired("AC1", "Lathe", CNQDateTime(2024, 1, 1), CNQCurrency(1000));
  const std::string desk = Acquired("AC2", "Desk", CNQDateTime(2024, 1, 1), CNQCurrency(500));
  // The lathe's master data written again: the table now holds it after the desk.
  const std::string isLathe = " WHERE U_AsstNum = " + host::data::QuoteSqlText(lathe);
  // The row goes through a temporary table so that it comes back with all its columns unchanged;
  // only its place in the register differs.
  Exec("CREATE TEMP TABLE moved AS SELECT * FROM \"@KX_OAMD\"" + isLathe);
  Exec("DELETE FROM \"@KX_OAMD\"" + isLathe);
  Exec("INSERT INTO \"@KX_OAMD\" SELECT * FROM moved");
  // Collected by hand, since the sort in Assets() would hide a wrong order.
  std::vector<std::string> shown;
  for (const KXDeprForecastRow& row : Forecast(Selection("", "", CNQDateTime(2025, 12, 31))))
    if (!row.AsstNum.empty()) shown.push_back(row.AsstNum);
  std::vector<std::string> ordered = {lathe, desk};
  std::sort(ordered.begin(), ordered.end());
  EXPECT_EQ(shown, ordered);
}

TEST_F(DeprForecastTest, AccountsAndAssetsFullOfSqlSelectNothingMoreInAnyDialect) {
  const std::string lathe = Acquired("AC1", "Lathe", CNQDateTime(2024, 1, 1), CNQCurrency(1000));
  const std::string before = Text("SELECT COUNT(*) FROM \"@KX_OAMD\"");
  for (int type : {QELtvbsCOM::kServerTypeFetchFirst, QELtvbsCOM::kServerTypeRowCount,
                   QELtvbsCOM::kServerTypeQuoted, QELtvbsCOM::kDefaultServerType}) {
    // The server type decides in which dialect the statements are built, so each one has to quote
    // the texts correctly by itself.
    company_->SetDbServerType(type);
    for (const char* account :
         {"0210' OR '1'='1", "x'); DELETE FROM \"@KX_OAMD\"; --", "0210'' OR ''a''=''a"}) {
      SCOPED_TRACE(std::to_string(type) + " " + account);
      EXPECT_EQ(Assets(Forecast(Selection("", account, CNQDateTime(2024, 12, 31)))),
                std::vector<std::string>{});
      // The same text as an asset number. Such an asset does not exist, so the result of the run
      // is left unchecked and only the absence of rows counts.
      EXPECT_TRUE(Forecast(Selection(account, "", CNQDateTime(2024, 12, 31)), false).empty());
    }
    // A plain account still finds the lathe in this dialect; without this check a statement that
    // never finds anything would pass the cases above.
    EXPECT_EQ(Assets(Forecast(Selection("", "0210", CNQDateTime(2024, 12, 31)))),
              std::vector<std::string>{lathe});
  }
  company_->SetDbServerType(QELtvbsCOM::kDefaultServerType);
  // The second text carries a DELETE on the register; an unchanged count shows that it stayed
  // text.
  EXPECT_EQ(Text("SELECT COUNT(*) FROM \"@KX_OAMD\""), before);
}

TEST_F(DeprForecastTest, AnAssetThatCannotBeComputedIsRecordedAndTheOthersShow) {
  const std::string lathe = Acquired("AC1", "Lathe", CNQDateTime(2024, 1, 1), CNQCurrency(1000));
  // A register row with an empty asset number, which the calculation cannot handle.
  Exec("INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode) VALUES ('X', 'X', '', 'AC1')");
  const auto rows = Forecast(Selection("", "", CNQDateTime(2025, 12, 31)), false);
  EXPECT_EQ(Assets(rows), std::vector<std::string>{lathe});
  // The empty text is the number of the failed asset, not a sign of no failure: that would be an
  // empty list. Assets() skips empty numbers, so only this line proves that the row was tried and
  // recorded.
  EXPECT_EQ(failed_, std::vector<std::string>{""});
}

TEST_F(DeprForecastTest, ASinkThatFailsOnAnAssetFailsThatAssetAlone) {
  const std::string lathe = Acquired("AC1", "Lathe", CNQDateTime(2024, 1, 1), CNQCurrency(1000));
  const std::string desk = Acquired("AC2", "Desk", CNQDateTime(2024, 1, 1), CNQCurrency(500));
  CKXBoFixedAssets asset(company_, nullptr);
  CKXDeprCalculator calculator(company_, asset, nullptr);
  CKXDeprForecast forecast(company_, calculator);
  // Holds the asset's number once for each row accepted. Later rows carry no number, so they
  // repeat the last one; a first row always comes before them, which keeps back() valid.
  std::vector<std::string> taken;
  // The host refuses the lathe's second year.
  forecast.Run(Selection("", ""), [&](const KXDeprForecastRow& row) {
    if (row.No == 2 && taken.back() == lathe) throw _com_error(E_INVALIDARG, "refused");
    taken.push_back(row.No == 1 ? row.AsstNum : taken.back());
  });
  EXPECT_EQ(forecast.GetFailedAssets(), std::vector<std::string>{lathe});
  // The desk's rows for 2024, 2025 and 2026 all arrive, although the sink threw on another asset
  // in the same run.
  EXPECT_EQ(std::count(taken.begin(), taken.end(), desk), 3) << Log();
  EXPECT_NE(Log().find("The forecast of asset '" + lathe + "' could not be computed."),
            std::string::npos);
}

// The form on the same company: OK refuses a selection in the order of its checks and keeps
// it; a list's pattern finds what a user means; a failed asset gives a warning.
class DeprForecastFormTest : public DeprForecastTest {
 public:
  // The base comes first because application_ and company_ are used right after it. The sink gets
  // both before it is made the listener, so no event reaches it half set up.
  void SetUp() override {
    DeprForecastTest::SetUp();
    application_->SetLanguage(3);
    sink_.SetApplication(application_);
    sink_.SetCompany(company_);
    application_->SetEventListener(&sink_);
  }
  void TearDown() override {
    // The application was given the address of sink_, a member of this fixture, so it is withdrawn
    // before the base tears the rest down.
    application_->SetEventListener(nullptr);
    DeprForecastTest::TearDown();
  }

  std::shared_ptr<CFrmDeprForecast> Open() {
    auto form = std::make_shared<CFrmDeprForecast>(nullptr);
    EXPECT_EQ(form->CreateForm(application_, company_), 0) << Log();
    return form;
  }
  // A data source is named by its number as text. The reference lets a test read or set the value
  // without typing into a field, or put another source in its place.
  QELtvuiCOM::IUserDataSource& Source(const CNQAddOnForm& form, long number) {
    return *form.GetForm()->DataSources().UserDataSources().Item(std::to_string(number));
  }
  static int Rows(const CFrmDeprForecast& form) {
    std::shared_ptr<QELtvuiCOM::IMatrix> matrix;
    form.GetFormItemSpecific(2003, matrix);
    return matrix->RowCount();
  }
  // Clicks item "1", the OK button, as a user would: the event travels through the application and
  // sink_ to the form instead of calling a method of the form.
  void PressOk(const CFrmDeprForecast& form) {
    QELtvuiCOM::UserInput input(*application_);
    EXPECT_TRUE(input.Click(form.GetFormUID(), "1"));
  }

  CNQEventSink sink_{0};
};

TEST_F(DeprForecastFormTest, OkRefusesInTheOrderOfItsChecksAndKeepsTheSelection) {
  const std::string lathe = Acquired("AC1", "Lathe", CNQDateTime(2024, 1, 1), CNQCurrency(1000));
  auto form = Open();
  // What the form offers before anything is entered: the end of the current year and area 100.
  EXPECT_EQ(Source(*form, 2016).Value(), "31.12.2024");
  EXPECT_EQ(Source(*form, 2021).Value(), "100");
  struct Case {
    std::string asset, account, to, area, status;
  };
  // Several cases hold more than one fault, and the message shows which check comes first. NOPE is
  // reported although date and area are empty too; with the lathe, the empty area is reported
  // before the unknown account 9999, which gets its message only once the area is filled in.
  const Case cases[] = {
      {"NOPE", "0210", "", "", "20501: Asset NOPE does not exist"},
      {"x' OR '1'='1", "", "31.12.2024", "100", "20501: Asset x' OR '1'='1 does not exist"},
      {"", "0210' OR '1'='1", "31.12.2024", "100",
       "20204: G/L account 0210' OR '1'='1 does not exist"},
      {lathe, "9999", "", "", "25000: Depreciation area is empty"},
      {lathe, "9999", "31.12.2024", "100", "20204: G/L account 9999 does not exist"},
      {"", "", "", "100", "23501: Specify period for depreciation forecast"},
      {"", "", "31.12.2023", "100", "23502: From date must be prior to the to date"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const std::vector<std::pair<long, std::string>> entries = {
        {2001, c.asset}, {2019, c.account}, {2016, c.to}, {2021, c.area}};
    for (const auto& [source, value] : entries) Source(*form, source).SetValue(value);
    PressOk(*form);
    EXPECT_EQ(application_->GetStatusBar().Last().text, c.status);
    EXPECT_EQ(application_->GetStatusBar().Last().type, QELtvuiCOM::smt_Error);
    EXPECT_EQ(Rows(*form), 0);
    // A refused selection stays as entered, so that the user can correct one field and press OK
    // again.
    for (const auto& [source, value] : entries) EXPECT_EQ(Source(*form, source).Value(), value);
  }
  // Only three fields are set: the area is still 100 from the last case. The years 2024 and 2025
  // then give the two rows.
  Source(*form, 2001).SetValue(lathe);
  Source(*form, 2019).SetValue("");
  Source(*form, 2016).SetValue("31.12.2025");
  PressOk(*form);
  EXPECT_EQ(Rows(*form), 2) << Log();
  PressOk(*form);  // again: the same rows, not added to the old ones
  EXPECT_EQ(Rows(*form), 2);
}

TEST_F(DeprForecastFormTest, TheLinkArrowOpensTheAssetOfTheFieldWithTheFormsSettings) {
  auto form = Open();
  const auto settings = std::make_shared<CKXCompanySettings>(application_, company_, false, false);
  form->SetCompanySettings(settings);
  std::string opened;
  std::shared_ptr<CKXCompanySettings> handed;
  // Stands in for the asset form: it notes what it is given and reports success, so no second form
  // opens.
  form->SetAssetFormOpener([&](CNQAddOn*, const std::shared_ptr<QELtvuiCOM::IApplication>&,
                               const std::shared_ptr<QELtvbsCOM::ICompany>&,
                               const std::string& asset,
                               const std::shared_ptr<CKXCompanySettings>& given) {
    opened = asset;
    handed = given;
    return S_OK;
  });
  // No such asset is stored: the link arrow passes on the field's text as it is, without the
  // checks OK makes.
  Source(*form, 2001).SetValue("NEVER-CHECKED");
  QELtvuiCOM::UserInput input(*application_);
  input.Click(form->GetFormUID(), "2025");
  EXPECT_EQ(opened, "NEVER-CHECKED");
  // Compares the pointers: the opener must get the very settings object the form holds, not an
  // equal one.
  EXPECT_EQ(handed, settings);
}

TEST_F(DeprForecastFormTest, AFailedAssetGivesAWarningWhileTheOthersShow) {
  Acquired("AC1", "Lathe", CNQDateTime(2024, 1, 1), CNQCurrency(1000));
  Exec("INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode) VALUES ('X', 'X', '', 'AC1')");
  auto form = Open();
  PressOk(*form);
  // The dates are left as the form offers them, so the lathe shows one year only; the failed asset
  // adds no row.
  EXPECT_EQ(Rows(*form), 1);
  EXPECT_EQ(application_->GetStatusBar().Last().text,
            "25195: 1 assets could not be computed and show no values; the log names them");
  EXPECT_EQ(application_->GetStatusBar().Last().type, QELtvuiCOM::smt_Warning);
}

TEST_F(DeprForecastFormTest, AssetsWithoutAStartShowNAAndAnAssetTheHostRefusesIsLeftOut) {
  const std::string shelf = NewAsset("AC1", "Shelf");  // registered, not bought
  const std::string press = Acquired("AC1", "Press", CNQDateTime(2024, 1, 1), CNQCurrency(10000));
  const std::string lathe = Acquired("AC2", "Lathe", CNQDateTime(2024, 1, 1), CNQCurrency(1000));
  auto form = Open();
  // A host that takes six characters of the accumulated depreciation refuses the press's
  // second year ("2.000,00"), not the lathe's ("200,00").
  Source(*form, 2011) = QELtvuiCOM::IUserDataSource("2011", QELtvuiCOM::dt_SHORT_TEXT, 6);
  Source(*form, 2016).SetValue("31.12.2025");
  PressOk(*form);
  std::shared_ptr<QELtvuiCOM::IMatrix> matrix;
  form->GetFormItemSpecific(2003, matrix);
  std::vector<std::string> shown;
  for (int row = 1; row <= matrix->RowCount(); ++row) {
    shown.push_back(matrix->Columns().Item("2004")->CellValue(row) + "|" +
                    matrix->Columns().Item("2010")->CellValue(row) + "|" +
                    matrix->Columns().Item("2011")->CellValue(row));
  }
  // The press is missing altogether: its first year, with "0,00", fits the six characters, but the
  // refusal of its second year takes that row away too. The lathe's "200,00" fits exactly. The
  // shelf keeps its two rows, with N/A as the start in the first and nothing in the second.
  EXPECT_EQ(shown, (std::vector<std::string>{shelf + "|N/A|0,00", "||0,00",
                                             lathe + "|01.01.2024|0,00", "||200,00"}))
      << Log();
  EXPECT_EQ(application_->GetStatusBar().Last().text,
            "25195: 1 assets could not be computed and show no values; the log names them");
  EXPECT_NE(Log().find("The forecast of asset '" + press + "' could not be computed."),
            std::string::npos);
}

TEST_F(DeprForecastTest, ListPatternsFindWhatTheUserMeansInEveryDialect) {
  for (const char* number : {"A01", "AB", "B1", "O'Neil", "X"})
    Exec("INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_Desc) VALUES (" +
         host::data::QuoteSqlText(number) + ", 'n', " + host::data::QuoteSqlText(number) + ", " +
         host::data::QuoteSqlText(std::string(number) == "X" ? "Anvil" : "d") + ")");
  struct Case {
    const char* typed;
    std::vector<std::string> found;
  };
  // The pattern is held against number and description: "A*" finds X through "Anvil". "+" stands
  // for a character, so "A+1" finds A01 but not AB. Trailing blanks are dropped, and quotes are
  // ordinary characters, as O'Neil shows; the last text finds nothing because it is compared as a
  // whole.
  const Case cases[] = {{"A*", {"A01", "AB", "X"}},
                        {"A+1", {"A01"}},
                        {"O'N*", {"O'Neil"}},
                        {"AB  ", {"AB"}},
                        {"x' OR '1'='1", {}}};
  for (int type : {QELtvbsCOM::kServerTypeFetchFirst, QELtvbsCOM::kServerTypeRowCount,
                   QELtvbsCOM::kServerTypeQuoted, QELtvbsCOM::kDefaultServerType}) {
    // The company and the statement must agree on the dialect: the same type goes into the list's
    // SQL below.
    company_->SetDbServerType(type);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(type) + " " + c.typed);
      auto recordset =
          company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
      ASSERT_EQ(recordset->DoQuery(DeprForecastAssetListSQL(type, "Fixed Asset", "Description",
                                                            KXSearchPattern(c.typed))),
                S_OK);
      std::vector<std::string> found;
      for (recordset->MoveFirst(); !recordset->EoF(); recordset->MoveNext())
        found.push_back(recordset->FieldValue(0).ToString());
      std::sort(found.begin(), found.end());
      EXPECT_EQ(found, c.found);
    }
    // Accounts: the balance-sheet accounts of the determinations whose code starts so.
    for (const auto& [typed, found] :
         {std::pair<std::string, std::vector<std::string>>{"02", {"0210"}},
          {"0", {"0210", "0400"}},
          {"0' OR '1'='1", {}}}) {
      SCOPED_TRACE(std::to_string(type) + " account " + typed);
      auto recordset =
          company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
      // The added "%" turns the typed text into the beginning of an account: "02" finds 0210 only,
      // "0" finds 0400 as well.
      ASSERT_EQ(recordset->DoQuery(DeprForecastAccountListSQL(
                    type, "", "G/L Account", "Description", KXSearchPattern(typed) + "%")),
                S_OK);
      std::vector<std::string> listed;
      for (recordset->MoveFirst(); !recordset->EoF(); recordset->MoveNext())
        listed.push_back(recordset->FieldValue(0).ToString());
      std::sort(listed.begin(), listed.end());
      EXPECT_EQ(listed, found);
    }
  }
  company_->SetDbServerType(QELtvbsCOM::kDefaultServerType);
}

}  // namespace
