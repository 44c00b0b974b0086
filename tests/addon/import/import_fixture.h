// A German company of 2025 in transfer mode for the import engine: the base schema's areas 100
// (posting, derived 300), 200 and 300, the straight-line type LINP and a type SALV with a
// salvage value of 10 %, and the class Z (number range 10) with areas 100 and 300 active.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addon/config/config_company_fixture.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/import/import_test_files.h"
#include "addon/import/master_data_transfer.h"
#include "framework/persistent_collection_cache.h"
#include "host/ui/application.h"
#include "platform/windows.h"

namespace import_test {

// What an engine run reports. Import fills the lines read and the saved count, Undo the log and
// removed counts; a field that a run does not fill stays 0, which says nothing about that run.
struct ImportRun {
  HRESULT result = S_OK;
  int linesRead = 0;
  int processed = 0;
  int saved = 0;
  int logged = 0;
  int removed = 0;
};

class ImportCompanyTest : public config_test::ConfigCompanyTest {
 protected:
  int Year() const override { return 2025; }

  void SetUp() override {
    // The base class comes first because the company used below is created there.
    ConfigCompanyTest::SetUp();
    // This switch lies outside the fixture and would outlast the test, so TearDown turns it on
    // again.
    platform::SetSleepEnabled(false);
    application_ = QELtvuiCOM::IApplication::Create();
    application_->SetLanguage(3);
    // Each box is recorded by its text and answered with 1, so questions are confirmed and no test
    // waits for a user.
    application_->SetMessageBoxHandler([this](const QELtvuiCOM::MessageBoxRequest& request) {
      boxes_.push_back(request.text);
      return 1;
    });
    CKXFiscalYears years(company_);
    CKXFiscalYearsCntr year;
    year.SetFisYear("2025");
    year.SetDateFrom(CNQDateTime(2025, 1, 1));
    year.SetDateTo(CNQDateTime(2025, 12, 31));
    year.SetOpen(true);
    years.SetData(year);
    ASSERT_EQ(years.Add(false), S_OK) << Log();
    Exec(
        "INSERT INTO \"@KX_CDPT\" (Code, Name, U_DprTypID, U_DpMethID, U_DeprTo, U_SalvPerc) "
        "VALUES ('1', '1', 'LINP', 2, 0, 0), ('2', '2', 'SALV', 2, 0, 10)");
    ASSERT_EQ(
        config_test::AddAssetClass(company_, "Z", 1, {100, 300}, "LINP", [](int) { return 36; }),
        S_OK)
        << Log();
    // Mode 2 is the transfer mode that the form asks for; tests set another value to be refused.
    Exec("UPDATE \"@KX_SMOD\" SET U_SysMode = 2");
    // Rows were written with plain SQL above, so records cached earlier must not be used by the
    // test.
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  void TearDown() override {
    platform::SetSleepEnabled(true);
    ConfigCompanyTest::TearDown();
  }

  // Imports a file of the header and the lines as the import job does.
  ImportRun Import(const std::vector<std::string>& lines) {
    // Lines end with CR LF here, while the form tests write LF alone; the import reads both.
    std::string text = Header() + "\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return ImportBytes(text);
  }

  // Takes the file's content as it is, so a test can also pass a text that Header and Line would
  // not produce.
  ImportRun ImportBytes(const std::string& bytes) {
    // The file is declared before the engine, so it exists for the whole run.
    ScratchFile file(bytes);
    KXImportJobChoice choice;
    choice.file = file.Path();
    choice.transferDate = CNQDateTime(2025, 1, 1);
    choice.fisYear = "2025";
    CKXMasterDataTransfer engine(company_, application_, choice);
    ImportRun run;
    // The import runs inside a transaction, which lets a failed write undo the assets saved before
    // it.
    run.result = KXRunImportInTransaction(engine, company_);
    run.linesRead = engine.getLinesRead();
    run.saved = engine.getSavedCount();
    Persistence::CDBRecordCache::ClearAllCaches();
    return run;
  }

  // Takes back one import by its number; with import set to false the choice needs neither a file
  // nor a year.
  ImportRun Undo(int impId) {
    KXImportJobChoice choice;
    choice.import = false;
    choice.undoImportId = impId;
    CKXMasterDataTransfer engine(company_, application_, choice);
    ImportRun run;
    run.result = engine.startUndo();
    run.logged = engine.getLogCount();
    run.removed = engine.getRemovedCount();
    Persistence::CDBRecordCache::ClearAllCaches();
    return run;
  }

  // For statements that give one whole number; std::stoll throws if the text does not start with
  // one.
  long long Count(const std::string& sql) { return std::stoll(Text(sql)); }

  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::vector<std::string> boxes_;
};

}  // namespace import_test
