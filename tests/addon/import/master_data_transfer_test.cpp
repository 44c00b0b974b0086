// The import engine on a German company in transfer mode: good lines are saved with their
// plan and logged, every bad line is logged with its reason and writes nothing, file text never
// changes SQL; salvage values; the undo; a refused asset and a failed job.
#include "addon/import/master_data_transfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addon/import/import_fixture.h"
#include "addon/import/md_transfer_log.h"

namespace {

using import_test::FieldEdits;
using import_test::ImportCompanyTest;
using import_test::Line;

class MasterDataTransferTest : public ImportCompanyTest {
 protected:
  std::string Schema() { return Text("SELECT group_concat(sql, ';') FROM sqlite_master"); }
};

TEST_F(MasterDataTransferTest, SavesGoodLinesAndLogsEachBadLineWithoutWritingIt) {
  // A field never holds ";": the text "x'); DELETE FROM ..." fills the description and the
  // short description.
  const std::string injection = "x')";
  const std::string injectionShort = " DELETE FROM \"@KX_OAMD\" --";
  struct Bad {
    FieldEdits edits;
    std::vector<std::string> logged;  // in the order written, each before "...(line)"
  };
  const std::vector<Bad> bad = {
      {{{0, "Z-0003"}, {1, "Z' OR 'a'='a"}}, {"Asset Class unavailable: "}},
      {{{0, "Z-0004"}, {18, "40"}},
       {"Life Parameter is negativ or remaining life is greater than planned life: "}},
      {{{0, "Z-0005"}, {20, "4000.00"}}, {"Year Values: "}},
      {{{0, "Z-0006"}, {16, "2023-02-30"}}, {"Data Conversion Error: "}},
      {{{0, "Z-0007"}, {17, "-5"}},
       {"Invalid value of Useful life (Field Index = 17) in line data(Z-0007).",
        "Data Conversion Error: "}},
      {{{0, "Z-0008"}, {10, "abc"}},
       {"Invalid value of User field 3(Field Index = 10) in line data(Z-0008).",
        "Data Conversion Error: "}},
      {{{0, "Z-0009-123456"}}, {"Data Saving Error: "}},
  };
  const std::string schema = Schema();
  std::vector<std::string> lines = {Line(),
                                    Line({{0, "Z-0002"}, {2, injection}, {3, injectionShort}})};
  for (const Bad& line : bad) lines.push_back(Line(line.edits));

  const import_test::ImportRun run = Import(lines);

  ASSERT_EQ(run.result, S_OK) << Log();
  EXPECT_EQ(run.saved, 2);
  EXPECT_EQ(run.linesRead - 1, 9);
  EXPECT_EQ(Text("SELECT U_ImpID || '/' || U_Status || '/' || U_NumProc || '/' || U_NumSave "
                 "FROM \"@KX_CMDIM\""),
            "1/2/9/2");
  EXPECT_EQ(Text("SELECT group_concat(U_AsstNum || ':' || U_InvNum || ':' || U_Desc, '|') FROM "
                 "(SELECT * FROM \"@KX_MDIM2\" ORDER BY U_AsstNum)"),
            "100001:Z-0001:Press|100002:Z-0002:" + injection);
  EXPECT_EQ(Text("SELECT U_Desc || ';' || U_DescS FROM \"@KX_OAMD\" WHERE U_InvNum = 'Z-0002'"),
            injection + ";" + injectionShort);
  EXPECT_EQ(Schema(), schema);
  // Nothing of a bad line anywhere: two assets, two numbers drawn.
  EXPECT_EQ(Text("SELECT group_concat(U_AsstNum, ',') FROM \"@KX_OAMD\""), "100001,100002");
  EXPECT_EQ(Text("SELECT U_Next FROM \"@KX_CNUM\" WHERE U_Key = 1 AND U_ID = 10"), "100003");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD2\" WHERE U_AsstNum NOT IN ('100001', "
                  "'100002')"),
            0);
  // Area 300 copied from 100, and each saved asset's plan stored.
  for (const char* asset : {"100001", "100002"}) {
    EXPECT_EQ(Text(std::string("SELECT group_concat(U_DprArID || ':' || U_UseLife || ':' || "
                               "U_RemLife || ':' || U_DprTypID, ',') FROM (SELECT * FROM "
                               "\"@KX_OAMD2\" WHERE U_FisYear = '2025' AND U_AsstNum = '") +
                   asset + "' ORDER BY U_DprArID)"),
              "100:36:12:LINP,300:36:12:LINP");
    EXPECT_EQ(
        Text(std::string("SELECT printf('%.2f/%.2f', U_APC, U_OrDpAcc) FROM \"@KX_OAMD3\" WHERE "
                         "U_FisYear = '2025' AND U_DprArID = 300 AND U_AsstNum = '") +
             asset + "'"),
        "3600.00/2400.00");
    EXPECT_GT(Count(std::string("SELECT COUNT(*) FROM \"@KX_ODPV\" WHERE U_AsstNum = '") + asset +
                    "' AND U_DprArID = 100"),
              0)
        << asset;
  }
  // Each bad line's texts, in order, followed by the line.
  const std::string log = Log();
  for (std::size_t i = 0; i < bad.size(); ++i) {
    std::size_t at = 0;
    for (const std::string& text : bad[i].logged) {
      at = log.find(text, at);
      ASSERT_NE(at, std::string::npos) << text;
    }
    EXPECT_NE(log.find(bad[i].logged.back() + lines[i + 2]), std::string::npos)
        << bad[i].logged.back();
  }
}

TEST_F(MasterDataTransferTest, SalvageValueFromThePostingTypeInEveryArea) {
  const import_test::ImportRun run =
      Import({Line({{12, "1234.56"},
                    {19, "SALV"},
                    {20, "600"},
                    {28, "300"},
                    {29, "2023-01-01"},
                    {30, "36"},
                    {31, "12"},
                    {32, "LINP"},
                    {33, "600"}}),
              Line({{0, "Z-0002"}, {12, "1234.56"}, {19, "SALV"}, {20, "1200.00"}})});
  ASSERT_EQ(run.result, S_OK) << Log();
  EXPECT_EQ(run.saved, 1);
  EXPECT_EQ(Text("SELECT group_concat(U_DprArID || ':' || U_SalvageV, ',') FROM (SELECT * FROM "
                 "\"@KX_OAMD3\" WHERE U_FisYear = '2025' ORDER BY U_DprArID)"),
            "100:123.46,300:123.46");
  EXPECT_NE(Log().find("Salvage value 123.460000 could not be greater thatn NBV 34.560000"),
            std::string::npos)
      << Log();
}

TEST_F(MasterDataTransferTest, FormatErrorRefusesTheWholeFile) {
  const std::string cut = Line({{0, "Z-0002"}}).substr(0, Line({{0, "Z-0002"}}).rfind(';'));
  for (const std::vector<std::string>& lines :
       {std::vector<std::string>{Line(), cut}, std::vector<std::string>{Line(), "", Line()}}) {
    const import_test::ImportRun run = Import(lines);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.saved, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD\""), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_CMDIM\""), 0);
  }
  EXPECT_NE(Log().find("Format Error: " + cut), std::string::npos);
  // A file of its header alone: read, nothing saved, no log rows.
  const import_test::ImportRun headerOnly = Import({});
  EXPECT_EQ(headerOnly.result, S_OK);
  EXPECT_EQ(headerOnly.linesRead, 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_CMDIM\""), 0);
}

}  // namespace
